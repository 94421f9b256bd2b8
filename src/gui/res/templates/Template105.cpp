// "Equalizing Input" page, laid out the way it is read: tone and graphic
// equaliser from low to high frequencies with each read-out under its slider,
// the input gains together on the right, and the dynamics below in frames of
// their own.
#include "res/templates/Templates.h"

namespace templates {
namespace {

using K = ControlKind;
namespace s = style;

constexpr ControlSpec kControls[] = {
    // Tone: bass, mid, treble, each with its read-out under the slider
    {kStaticId, K::GroupBox, "Tone", {6, 4, 112, 116}},
    {kStaticId, K::Static, "Bass", {12, 15, 30, 8}, s::AlignCenter},
    {1212, K::Slider, "", {20, 26, 14, 48}, s::Vertical},
    {1049, K::ColorEdit, "", {12, 78, 30, 12}},
    {kStaticId, K::Static, "Mid", {46, 15, 30, 8}, s::AlignCenter},
    {1218, K::Slider, "", {54, 26, 14, 48}, s::Vertical},
    {1236, K::ColorEdit, "", {46, 78, 30, 12}},
    {kStaticId, K::Static, "Treble", {80, 15, 30, 8}, s::AlignCenter},
    {1219, K::Slider, "", {88, 26, 14, 48}, s::Vertical},
    {1237, K::ColorEdit, "", {80, 78, 30, 12}},
    // Graphic equaliser, 60 Hz to 16 kHz from left to right
    {kStaticId, K::GroupBox, "Equalizer", {124, 4, 344, 116}},
    {kStaticId, K::Static, "60", {130, 15, 30, 8}, s::AlignCenter},
    {1209, K::Slider, "", {138, 26, 14, 48}, s::Vertical},
    {1226, K::ColorEdit, "", {130, 78, 30, 12}},
    {kStaticId, K::Static, "170", {163, 15, 30, 8}, s::AlignCenter},
    {1210, K::Slider, "", {171, 26, 14, 48}, s::Vertical},
    {1227, K::ColorEdit, "", {163, 78, 30, 12}},
    {kStaticId, K::Static, "310", {196, 15, 30, 8}, s::AlignCenter},
    {1211, K::Slider, "", {204, 26, 14, 48}, s::Vertical},
    {1228, K::ColorEdit, "", {196, 78, 30, 12}},
    {kStaticId, K::Static, "600", {229, 15, 30, 8}, s::AlignCenter},
    {1008, K::Slider, "", {237, 26, 14, 48}, s::Vertical},
    {1229, K::ColorEdit, "", {229, 78, 30, 12}},
    {kStaticId, K::Static, "1K", {262, 15, 30, 8}, s::AlignCenter},
    {1009, K::Slider, "", {270, 26, 14, 48}, s::Vertical},
    {1230, K::ColorEdit, "", {262, 78, 30, 12}},
    {kStaticId, K::Static, "3K", {295, 15, 30, 8}, s::AlignCenter},
    {1010, K::Slider, "", {303, 26, 14, 48}, s::Vertical},
    {1231, K::ColorEdit, "", {295, 78, 30, 12}},
    {kStaticId, K::Static, "6K", {328, 15, 30, 8}, s::AlignCenter},
    {1011, K::Slider, "", {336, 26, 14, 48}, s::Vertical},
    {1232, K::ColorEdit, "", {328, 78, 30, 12}},
    {kStaticId, K::Static, "12K", {361, 15, 30, 8}, s::AlignCenter},
    {1012, K::Slider, "", {369, 26, 14, 48}, s::Vertical},
    {1233, K::ColorEdit, "", {361, 78, 30, 12}},
    {kStaticId, K::Static, "14K", {394, 15, 30, 8}, s::AlignCenter},
    {1013, K::Slider, "", {402, 26, 14, 48}, s::Vertical},
    {1234, K::ColorEdit, "", {394, 78, 30, 12}},
    {kStaticId, K::Static, "16K", {427, 15, 30, 8}, s::AlignCenter},
    {1014, K::Slider, "", {435, 26, 14, 48}, s::Vertical},
    {1235, K::ColorEdit, "", {427, 78, 30, 12}},
    // The switch on the left, Reset well away from it on the right
    {1222, K::SkinPushButton, "EQ On", {130, 98, 85, 16}},
    {1223, K::SkinPushButton, "Reset", {377, 98, 85, 16}},
    // Input gains together
    {kStaticId, K::GroupBox, "Gain", {474, 4, 182, 116}},
    {kStaticId, K::Static, "Gain", {480, 15, 40, 8}, s::AlignCenter},
    {1225, K::Slider, "", {493, 26, 14, 48}, s::Vertical},
    {1064, K::ColorEdit, "", {485, 78, 30, 12}},
    {kStaticId, K::Static, "Preamp", {523, 15, 40, 8}, s::AlignCenter},
    {1238, K::Slider, "", {536, 26, 14, 48}, s::Vertical},
    {1065, K::ColorEdit, "", {528, 78, 30, 12}},
    {kStaticId, K::Static, "Poweramp", {566, 15, 40, 8}, s::AlignCenter},
    {1239, K::Slider, "", {579, 26, 14, 48}, s::Vertical},
    {1066, K::ColorEdit, "", {571, 78, 30, 12}},
    {kStaticId, K::Static, "Line-In Gain", {609, 15, 40, 8}, s::AlignCenter},
    {1240, K::Slider, "", {622, 26, 14, 48}, s::Vertical},
    {1067, K::ColorEdit, "", {614, 78, 30, 12}},
    // Dynamics: the compressor / expander with its band split and times
    {kStaticId, K::GroupBox, "Compressor", {6, 126, 462, 112}},
    {kStaticId, K::Static, "Crossover\n[Hz]", {10, 137, 46, 16}, s::AlignCenter | s::Multiline},
    {1338, K::Slider, "", {26, 156, 14, 48}, s::Vertical},
    {1339, K::ColorEdit, "", {16, 208, 34, 12}},
    {kStaticId, K::Static, "PONE\n[dB]", {58, 137, 46, 16}, s::AlignCenter | s::Multiline},
    {1340, K::Slider, "", {74, 156, 14, 48}, s::Vertical},
    {1341, K::ColorEdit, "", {64, 208, 34, 12}},
    {kStaticId, K::Static, "Lower Limit\n[dB]", {106, 137, 46, 16}, s::AlignCenter | s::Multiline},
    {1342, K::Slider, "", {122, 156, 14, 48}, s::Vertical},
    {1343, K::ColorEdit, "", {112, 208, 34, 12}},
    {kStaticId, K::Static, "Gain\n[dB]", {154, 137, 46, 16}, s::AlignCenter | s::Multiline},
    {1005, K::Slider, "", {170, 156, 14, 48}, s::Vertical},
    {1344, K::ColorEdit, "", {160, 208, 34, 12}},
    {kStaticId, K::Static, "Expander\nLimit [dB]", {202, 137, 46, 16}, s::AlignCenter | s::Multiline},
    {1015, K::Slider, "", {218, 156, 14, 48}, s::Vertical},
    {1041, K::ColorEdit, "", {208, 208, 34, 12}},
    {kStaticId, K::Static, "Expander\nFactor [dB]", {250, 137, 46, 16}, s::AlignCenter | s::Multiline},
    {1016, K::Slider, "", {266, 156, 14, 48}, s::Vertical},
    {1042, K::ColorEdit, "", {256, 208, 34, 12}},
    {kStaticId, K::Static, "Attacktime", {320, 160, 48, 8}},
    {1043, K::ColorEdit, "", {372, 158, 36, 12}},
    {kStaticId, K::Static, "ms", {412, 160, 14, 8}},
    {kStaticId, K::Static, "Releasetime", {320, 180, 48, 8}},
    {1044, K::ColorEdit, "", {372, 178, 36, 12}},
    {kStaticId, K::Static, "ms", {412, 180, 14, 8}},
    {1345, K::SkinCheckBox, "Disable", {320, 202, 60, 14}},
    // Suppression and gain detection, each in its own frame
    {kStaticId, K::GroupBox, "Suppression", {474, 126, 88, 112}},
    {kStaticId, K::Static, "[dB]", {500, 141, 32, 8}, s::AlignCenter},
    {1241, K::Slider, "", {509, 156, 14, 48}, s::Vertical},
    {1068, K::ColorEdit, "", {500, 208, 32, 12}},
    {kStaticId, K::GroupBox, "Gain Detection", {568, 126, 88, 112}},
    {kStaticId, K::Static, "Level", {594, 141, 32, 8}, s::AlignCenter},
    {1242, K::Slider, "", {603, 156, 14, 48}, s::Vertical},
    {1069, K::ColorEdit, "", {594, 208, 32, 12}},
};

} // namespace

const PageTemplate& Template105() {
    static const PageTemplate tmpl{105, "", 662, 244, kControls};
    return tmpl;
}

} // namespace templates
