// "Equalizing Input" page: tone controls, the ten-band graphic equaliser, the
// input gains and the dynamics section below them.
#include "res/templates/Templates.h"

namespace templates {
namespace {

using K = ControlKind;
namespace s = style;

constexpr ControlSpec kControls[] = {
    // Tone
    {kStaticId, K::GroupBox, "Tone", {6, 4, 112, 142}},
    {kStaticId, K::Static, "Bass", {12, 16, 30, 8}, s::AlignCenter},
    {1049, K::ColorEdit, "", {12, 28, 30, 12}},
    {1212, K::Slider, "", {20, 46, 14, 48}, s::Vertical},
    {kStaticId, K::Static, "Mid", {46, 16, 30, 8}, s::AlignCenter},
    {1236, K::ColorEdit, "", {46, 28, 30, 12}},
    {1218, K::Slider, "", {54, 46, 14, 48}, s::Vertical},
    {kStaticId, K::Static, "Treble", {80, 16, 30, 8}, s::AlignCenter},
    {1237, K::ColorEdit, "", {80, 28, 30, 12}},
    {1219, K::Slider, "", {88, 46, 14, 48}, s::Vertical},
    // Graphic equaliser
    {kStaticId, K::GroupBox, "Equalizer", {124, 4, 344, 142}},
    {kStaticId, K::Static, "60", {130, 16, 30, 8}, s::AlignCenter},
    {1226, K::ColorEdit, "", {130, 28, 30, 12}},
    {1209, K::Slider, "", {138, 46, 14, 48}, s::Vertical},
    {kStaticId, K::Static, "170", {163, 16, 30, 8}, s::AlignCenter},
    {1227, K::ColorEdit, "", {163, 28, 30, 12}},
    {1210, K::Slider, "", {171, 46, 14, 48}, s::Vertical},
    {kStaticId, K::Static, "310", {196, 16, 30, 8}, s::AlignCenter},
    {1228, K::ColorEdit, "", {196, 28, 30, 12}},
    {1211, K::Slider, "", {204, 46, 14, 48}, s::Vertical},
    {kStaticId, K::Static, "600", {229, 16, 30, 8}, s::AlignCenter},
    {1229, K::ColorEdit, "", {229, 28, 30, 12}},
    {1008, K::Slider, "", {237, 46, 14, 48}, s::Vertical},
    {kStaticId, K::Static, "1K", {262, 16, 30, 8}, s::AlignCenter},
    {1230, K::ColorEdit, "", {262, 28, 30, 12}},
    {1009, K::Slider, "", {270, 46, 14, 48}, s::Vertical},
    {kStaticId, K::Static, "3K", {295, 16, 30, 8}, s::AlignCenter},
    {1231, K::ColorEdit, "", {295, 28, 30, 12}},
    {1010, K::Slider, "", {303, 46, 14, 48}, s::Vertical},
    {kStaticId, K::Static, "6K", {328, 16, 30, 8}, s::AlignCenter},
    {1232, K::ColorEdit, "", {328, 28, 30, 12}},
    {1011, K::Slider, "", {336, 46, 14, 48}, s::Vertical},
    {kStaticId, K::Static, "12K", {361, 16, 30, 8}, s::AlignCenter},
    {1233, K::ColorEdit, "", {361, 28, 30, 12}},
    {1012, K::Slider, "", {369, 46, 14, 48}, s::Vertical},
    {kStaticId, K::Static, "14K", {394, 16, 30, 8}, s::AlignCenter},
    {1234, K::ColorEdit, "", {394, 28, 30, 12}},
    {1013, K::Slider, "", {402, 46, 14, 48}, s::Vertical},
    {kStaticId, K::Static, "16K", {427, 16, 30, 8}, s::AlignCenter},
    {1235, K::ColorEdit, "", {427, 28, 30, 12}},
    {1014, K::Slider, "", {435, 46, 14, 48}, s::Vertical},
    {1222, K::SkinPushButton, "EQ On", {132, 118, 85, 16}},
    {1223, K::SkinPushButton, "Reset", {226, 118, 85, 16}},
    // Gains
    {kStaticId, K::GroupBox, "Gain", {474, 4, 182, 142}},
    {kStaticId, K::Static, "Gain", {482, 16, 40, 8}, s::AlignCenter},
    {1064, K::ColorEdit, "", {482, 28, 30, 12}},
    {1225, K::Slider, "", {490, 46, 14, 48}, s::Vertical},
    {kStaticId, K::Static, "Preamp", {525, 16, 40, 8}, s::AlignCenter},
    {1065, K::ColorEdit, "", {525, 28, 30, 12}},
    {1238, K::Slider, "", {533, 46, 14, 48}, s::Vertical},
    {kStaticId, K::Static, "Poweramp", {568, 16, 40, 8}, s::AlignCenter},
    {1066, K::ColorEdit, "", {568, 28, 30, 12}},
    {1239, K::Slider, "", {576, 46, 14, 48}, s::Vertical},
    {kStaticId, K::Static, "Line-In Gain", {611, 16, 40, 8}, s::AlignCenter},
    {1067, K::ColorEdit, "", {611, 28, 30, 12}},
    {1240, K::Slider, "", {619, 46, 14, 48}, s::Vertical},
    // Compressor / expander
    {kStaticId, K::GroupBox, "Compressor", {6, 150, 462, 136}},
    {kStaticId, K::Static, "Crossover\n[Hz]", {10, 162, 46, 16}, s::AlignCenter | s::Multiline},
    {1339, K::ColorEdit, "", {16, 182, 34, 12}},
    {1338, K::Slider, "", {26, 200, 14, 48}, s::Vertical},
    {kStaticId, K::Static, "PONE\n[dB]", {58, 162, 46, 16}, s::AlignCenter | s::Multiline},
    {1341, K::ColorEdit, "", {64, 182, 34, 12}},
    {1340, K::Slider, "", {74, 200, 14, 48}, s::Vertical},
    {kStaticId, K::Static, "Lower Limit\n[dB]", {106, 162, 46, 16}, s::AlignCenter | s::Multiline},
    {1343, K::ColorEdit, "", {112, 182, 34, 12}},
    {1342, K::Slider, "", {122, 200, 14, 48}, s::Vertical},
    {kStaticId, K::Static, "Gain\n[dB]", {154, 162, 46, 16}, s::AlignCenter | s::Multiline},
    {1344, K::ColorEdit, "", {160, 182, 34, 12}},
    {1005, K::Slider, "", {170, 200, 14, 48}, s::Vertical},
    {kStaticId, K::Static, "Expander\nLimit [dB]", {202, 162, 46, 16}, s::AlignCenter | s::Multiline},
    {1041, K::ColorEdit, "", {208, 182, 34, 12}},
    {1015, K::Slider, "", {218, 200, 14, 48}, s::Vertical},
    {kStaticId, K::Static, "Expander\nFactor [dB]", {250, 162, 46, 16}, s::AlignCenter | s::Multiline},
    {1042, K::ColorEdit, "", {256, 182, 34, 12}},
    {1016, K::Slider, "", {266, 200, 14, 48}, s::Vertical},
    {kStaticId, K::Static, "Attacktime", {320, 184, 48, 8}},
    {1043, K::ColorEdit, "", {372, 182, 36, 12}},
    {kStaticId, K::Static, "ms", {412, 184, 14, 8}},
    {kStaticId, K::Static, "Releasetime", {320, 204, 48, 8}},
    {1044, K::ColorEdit, "", {372, 202, 36, 12}},
    {kStaticId, K::Static, "ms", {412, 204, 14, 8}},
    {1345, K::SkinCheckBox, "Disable", {320, 226, 60, 12}},
    // Suppression and gain detection
    {kStaticId, K::GroupBox, "Suppression", {474, 150, 88, 136}},
    {kStaticId, K::Static, "[dB]", {500, 166, 32, 8}, s::AlignCenter},
    {1068, K::ColorEdit, "", {500, 182, 32, 12}},
    {1241, K::Slider, "", {509, 200, 14, 48}, s::Vertical},
    {kStaticId, K::GroupBox, "Gain Detection", {568, 150, 88, 136}},
    {kStaticId, K::Static, "Level", {594, 166, 32, 8}, s::AlignCenter},
    {1069, K::ColorEdit, "", {594, 182, 32, 12}},
    {1242, K::Slider, "", {603, 200, 14, 48}, s::Vertical},
};

} // namespace

const PageTemplate& Template105() {
    static const PageTemplate tmpl{105, "", 662, 290, kControls};
    return tmpl;
}

} // namespace templates
