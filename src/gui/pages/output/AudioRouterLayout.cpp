// "Channel Config" page: routing of the signal sources to the eight outputs,
// the surround decoder and the long turn-off delay.
#include "pages/output/OutputLayouts.h"

namespace {

using K = ControlKind;
namespace s = style;

constexpr ControlSpec kControls[] = {
    // Source of each output channel
    {kStaticId, K::GroupBox, "Output", {6, 4, 230, 200}},
    {kStaticId, K::Static, "Channel 1", {14, 22, 40, 8}},
    {1165, K::ComboList, "", {60, 20, 110, 150}},
    {kStaticId, K::Static, "Channel 2", {14, 40, 40, 8}},
    {1160, K::ComboList, "", {60, 38, 110, 150}},
    {kStaticId, K::Static, "Channel 3", {14, 58, 40, 8}},
    {1166, K::ComboList, "", {60, 56, 110, 150}},
    {kStaticId, K::Static, "Channel 4", {14, 76, 40, 8}},
    {1159, K::ComboList, "", {60, 74, 110, 150}},
    {kStaticId, K::Static, "Channel 5", {14, 94, 40, 8}},
    {1158, K::ComboList, "", {60, 92, 110, 150}},
    {kStaticId, K::Static, "Channel 6", {14, 112, 40, 8}},
    {1164, K::ComboList, "", {60, 110, 110, 150}},
    {kStaticId, K::Static, "Channel 7", {14, 130, 40, 8}},
    {1157, K::ComboList, "", {60, 128, 110, 150}},
    {kStaticId, K::Static, "Channel 8", {14, 148, 40, 8}},
    {1163, K::ComboList, "", {60, 146, 110, 150}},
    {1363, K::CheckBox, "Deactivate Channel 7 and 8 (for Line-Out use)", {14, 172, 216, 10}},
    // Long turn-off delay
    {kStaticId, K::GroupBox, "Long Turn-Off Delay settings", {6, 210, 230, 76}},
    {1255, K::ComboList, "", {14, 226, 60, 60}},
    {1364, K::Slider, "", {14, 252, 52, 13}},
    {1398, K::ColorEdit, "", {74, 252, 30, 12}},
    {kStaticId, K::Static, "[ms]", {108, 254, 20, 8}},
    // Surround decoder
    {kStaticId, K::GroupBox, "Surround settings", {242, 4, 414, 282}},
    {1256, K::SkinPushButton, "Enable Surround", {250, 18, 85, 16}},
    {1436, K::Static, "Surround is OFF", {344, 22, 90, 8}},
    {kStaticId, K::Static, "Surround mode", {250, 46, 60, 8}},
    {1242, K::ColorEdit, "", {250, 56, 24, 12}},
    {1059, K::UpDown, "", {275, 56, 10, 12}},
    {kStaticId,
     K::Static,
     "0 - Music Club\r\n1 - Concert Hall\r\n2 - Stadium",
     {292, 54, 80, 26},
     s::Multiline},
    {kStaticId, K::Static, "Room size", {390, 46, 60, 8}},
    {1241, K::ColorEdit, "", {390, 56, 24, 12}},
    {1060, K::UpDown, "", {415, 56, 10, 12}},
    {kStaticId, K::Static, "0 - Small Room....4 - Large Room", {432, 58, 130, 8}},
    {1337, K::CheckBox, "Use rear channel for surround calculation", {250, 90, 190, 10}},
    {kStaticId, K::GroupBox, "Surround decoder gain setting", {250, 106, 300, 110}},
    {kStaticId, K::Static, "Center gain [dB]", {256, 120, 70, 16}, s::AlignCenter | s::Multiline},
    {1325, K::Slider, "", {284, 138, 14, 48}, s::Vertical},
    {1329, K::ColorEdit, "", {276, 190, 30, 12}},
    {kStaticId, K::Static, "Panorama gain [dB]", {329, 120, 70, 16}, s::AlignCenter | s::Multiline},
    {1326, K::Slider, "", {357, 138, 14, 48}, s::Vertical},
    {1330, K::ColorEdit, "", {349, 190, 30, 12}},
    {kStaticId, K::Static, "Hall effect gain [dB]", {402, 120, 70, 16}, s::AlignCenter | s::Multiline},
    {1327, K::Slider, "", {430, 138, 14, 48}, s::Vertical},
    {1331, K::ColorEdit, "", {422, 190, 30, 12}},
    {kStaticId, K::Static, "Rear to front mix gain [dB]", {475, 120, 70, 16}, s::AlignCenter | s::Multiline},
    {1328, K::Slider, "", {503, 138, 14, 48}, s::Vertical},
    {1332, K::ColorEdit, "", {495, 190, 30, 12}},
    {kStaticId, K::Static, "Delay size 1 [ms]", {250, 226, 70, 8}},
    {1333, K::Slider, "", {250, 238, 52, 13}},
    {1335, K::ColorEdit, "", {308, 238, 30, 12}},
    {kStaticId, K::Static, "Delay size 2 [ms]", {380, 226, 70, 8}, s::Hidden},
    {1334, K::Slider, "", {380, 238, 52, 13}, s::Hidden},
    {1336, K::ColorEdit, "", {438, 238, 30, 12}, s::Hidden},
};

} // namespace

const PageTemplate& AudioRouterLayout() {
    static const PageTemplate tmpl{108, "", 662, 290, kControls};
    return tmpl;
}
