// "Equalizing Input" page, laid out the way it is read: tone and graphic
// equaliser from low to high frequencies with each read-out under its slider,
// the input gains together on the right, and the dynamics below in frames of
// their own.
#include "res/templates/Templates.h"

namespace templates {
namespace {

using K = ControlKind;
namespace s = style;

// Rows hold id, kind, text, a rectangle as x, y, width and height, and optional style flags. An
// equaliser band is three rows on a pitch of 32: label and read-out at the same x, slider at x +
// 8, which centres its width of 14 under the label's 30, (30 - 14) / 2 = 8. The tenth band so
// starts at 126 + 9 * 32 = 414. Tone columns have a pitch of 34; gain and compressor columns have
// 48 with labels 46 wide, so their sliders sit at x + 16. Move the rows of a column together, or
// the read-out no longer lines up with its slider.
constexpr ControlSpec kControls[] = {
    // Tone: bass, mid, treble, each with its read-out under the slider
    {kStaticId, K::GroupBox, "Tone", {6, 4, 108, 116}},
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
    {kStaticId, K::GroupBox, "Equalizer", {120, 4, 330, 116}},
    {kStaticId, K::Static, "60", {126, 15, 30, 8}, s::AlignCenter},
    {1209, K::Slider, "", {134, 26, 14, 48}, s::Vertical},
    {1226, K::ColorEdit, "", {126, 78, 30, 12}},
    {kStaticId, K::Static, "170", {158, 15, 30, 8}, s::AlignCenter},
    {1210, K::Slider, "", {166, 26, 14, 48}, s::Vertical},
    {1227, K::ColorEdit, "", {158, 78, 30, 12}},
    {kStaticId, K::Static, "310", {190, 15, 30, 8}, s::AlignCenter},
    {1211, K::Slider, "", {198, 26, 14, 48}, s::Vertical},
    {1228, K::ColorEdit, "", {190, 78, 30, 12}},
    {kStaticId, K::Static, "600", {222, 15, 30, 8}, s::AlignCenter},
    {1008, K::Slider, "", {230, 26, 14, 48}, s::Vertical},
    {1229, K::ColorEdit, "", {222, 78, 30, 12}},
    {kStaticId, K::Static, "1K", {254, 15, 30, 8}, s::AlignCenter},
    {1009, K::Slider, "", {262, 26, 14, 48}, s::Vertical},
    {1230, K::ColorEdit, "", {254, 78, 30, 12}},
    {kStaticId, K::Static, "3K", {286, 15, 30, 8}, s::AlignCenter},
    {1010, K::Slider, "", {294, 26, 14, 48}, s::Vertical},
    {1231, K::ColorEdit, "", {286, 78, 30, 12}},
    {kStaticId, K::Static, "6K", {318, 15, 30, 8}, s::AlignCenter},
    {1011, K::Slider, "", {326, 26, 14, 48}, s::Vertical},
    {1232, K::ColorEdit, "", {318, 78, 30, 12}},
    {kStaticId, K::Static, "12K", {350, 15, 30, 8}, s::AlignCenter},
    {1012, K::Slider, "", {358, 26, 14, 48}, s::Vertical},
    {1233, K::ColorEdit, "", {350, 78, 30, 12}},
    {kStaticId, K::Static, "14K", {382, 15, 30, 8}, s::AlignCenter},
    {1013, K::Slider, "", {390, 26, 14, 48}, s::Vertical},
    {1234, K::ColorEdit, "", {382, 78, 30, 12}},
    {kStaticId, K::Static, "16K", {414, 15, 30, 8}, s::AlignCenter},
    {1014, K::Slider, "", {422, 26, 14, 48}, s::Vertical},
    {1235, K::ColorEdit, "", {414, 78, 30, 12}},
    // The switch on the left, Reset well away from it on the right
    {1222, K::SkinPushButton, "EQ On", {126, 98, 85, 16}},
    {1223, K::SkinPushButton, "Reset", {359, 98, 85, 16}},
    // Input gains together
    {kStaticId, K::GroupBox, "Gain", {456, 4, 200, 116}},
    {kStaticId, K::Static, "Gain", {462, 15, 46, 8}, s::AlignCenter},
    {1225, K::Slider, "", {478, 26, 14, 48}, s::Vertical},
    {1064, K::ColorEdit, "", {470, 78, 30, 12}},
    {kStaticId, K::Static, "Preamp", {510, 15, 46, 8}, s::AlignCenter},
    {1238, K::Slider, "", {526, 26, 14, 48}, s::Vertical},
    {1065, K::ColorEdit, "", {518, 78, 30, 12}},
    {kStaticId, K::Static, "Poweramp", {558, 15, 46, 8}, s::AlignCenter},
    {1239, K::Slider, "", {574, 26, 14, 48}, s::Vertical},
    {1066, K::ColorEdit, "", {566, 78, 30, 12}},
    {kStaticId, K::Static, "Line-In Gain", {606, 15, 46, 8}, s::AlignCenter},
    {1240, K::Slider, "", {622, 26, 14, 48}, s::Vertical},
    {1067, K::ColorEdit, "", {614, 78, 30, 12}},
    // Dynamics: the compressor / expander with its band split and times
    {kStaticId, K::GroupBox, "Compressor", {6, 126, 444, 112}},
    {kStaticId, K::Static, "Crossover\n[Hz]", {10, 135, 46, 20}, s::AlignCenter | s::Multiline},
    {1338, K::Slider, "", {26, 158, 14, 48}, s::Vertical},
    {1339, K::ColorEdit, "", {16, 210, 34, 12}},
    {kStaticId, K::Static, "PONE\n[dB]", {58, 135, 46, 20}, s::AlignCenter | s::Multiline},
    {1340, K::Slider, "", {74, 158, 14, 48}, s::Vertical},
    {1341, K::ColorEdit, "", {64, 210, 34, 12}},
    {kStaticId, K::Static, "Lower\nLimit [dB]", {106, 135, 46, 20}, s::AlignCenter | s::Multiline},
    {1342, K::Slider, "", {122, 158, 14, 48}, s::Vertical},
    {1343, K::ColorEdit, "", {112, 210, 34, 12}},
    {kStaticId, K::Static, "Gain\n[dB]", {154, 135, 46, 20}, s::AlignCenter | s::Multiline},
    {1005, K::Slider, "", {170, 158, 14, 48}, s::Vertical},
    {1344, K::ColorEdit, "", {160, 210, 34, 12}},
    {kStaticId, K::Static, "Expander\nLimit [dB]", {202, 135, 46, 20}, s::AlignCenter | s::Multiline},
    {1015, K::Slider, "", {218, 158, 14, 48}, s::Vertical},
    {1041, K::ColorEdit, "", {208, 210, 34, 12}},
    {kStaticId, K::Static, "Expander\nFactor [dB]", {250, 135, 46, 20}, s::AlignCenter | s::Multiline},
    {1016, K::Slider, "", {266, 158, 14, 48}, s::Vertical},
    {1042, K::ColorEdit, "", {256, 210, 34, 12}},
    {kStaticId, K::Static, "Attacktime", {304, 160, 48, 8}},
    {1043, K::ColorEdit, "", {356, 158, 36, 12}},
    {kStaticId, K::Static, "ms", {396, 160, 14, 8}},
    {kStaticId, K::Static, "Releasetime", {304, 180, 48, 8}},
    {1044, K::ColorEdit, "", {356, 178, 36, 12}},
    {kStaticId, K::Static, "ms", {396, 180, 14, 8}},
    {1345, K::SkinCheckBox, "Disable", {304, 202, 60, 14}},
    // Suppression and gain detection, each in its own frame
    {kStaticId, K::GroupBox, "Suppression", {456, 126, 97, 112}},
    {kStaticId, K::Static, "[dB]", {486, 141, 32, 8}, s::AlignCenter},
    {1241, K::Slider, "", {495, 158, 14, 48}, s::Vertical},
    {1068, K::ColorEdit, "", {486, 210, 32, 12}},
    {kStaticId, K::GroupBox, "Gain Detection", {559, 126, 97, 112}},
    {kStaticId, K::Static, "Level", {589, 141, 32, 8}, s::AlignCenter},
    {1242, K::Slider, "", {598, 158, 14, 48}, s::Vertical},
    {1069, K::ColorEdit, "", {589, 210, 32, 12}},
};

} // namespace

// Slider ids cannot be worked out from a band's position: the equaliser read-outs run on from 1226
// to 1235, but the sliders go 1209, 1210, 1211 and then 1008 to 1014. The compressor columns jump
// in the same way, from slider 1342 to 1005 and then 1015. Ids are distinct within this table but
// not across layouts: 1345 is the "Disable" box here and the "Channel 1" mute in Template101, so a
// control has to be looked up in its own page. Frames and fixed labels share kStaticId, which
// cannot single one of them out.
const PageTemplate& Template105() {
    // The size leaves a margin of 6 outside the frames: the right-hand ones end at 456 + 200 = 656
    // of 662, the lower ones at 126 + 112 = 238 of 244. A frame that grows to the right or
    // downwards needs these two numbers raised with it. The object is built on the first call, and
    // C++ guarantees that this happens once even when several threads make that call together.
    static const PageTemplate tmpl{105, "", 662, 244, kControls};
    // The reference points to the static object, so it stays valid after the return, and all
    // callers share one layout. It is const because a change made through it would reach each
    // later user of the page.
    return tmpl;
}

} // namespace templates
