// "Channel Config" page: the source of each output on the left, in the order
// of the output EQ page's rows, with the long turn-off delay under it; the
// surround decoder on the right, its four gains side by side with each
// read-out under its slider.
#include "pages/output/AudioRouterIds.h"
#include "pages/output/OutputLayouts.h"

#include <vector>

namespace {

using K = ControlKind;
namespace s = style;

constexpr int kRowTop = 20;  // first routing row
constexpr int kRowStep = 18; // between routing rows
constexpr int kGainLeft = 250;
constexpr int kGainStep = 80; // between decoder gain columns

// Routing row k: its channel label and the combo (as tall as its open list).
void AddRoute(std::vector<ControlSpec>& out, const RouterId::Route& route, int k) {
    const int y = kRowTop + kRowStep * k;
    out.push_back({kStaticId, K::Static, route.label, {14, y + 2, 40, 8}});
    out.push_back({route.combo, K::ComboList, "", {60, y, 110, 150}});
}

// Decoder gain column: the legend over the slider, the read-out under it, from the column's left edge.
constexpr SliderColumn kGainColumn{
    {0, 132, 74, 18}, s::AlignCenter | s::Multiline, {30, 154, 14, 48}, s::Vertical, {20, 206, 34, 12}};

std::vector<ControlSpec> Controls() {
    using namespace RouterId;
    std::vector<ControlSpec> out;
    // Source of each output channel
    out.push_back({kStaticId, K::GroupBox, "Output", {6, 4, 230, 196}});
    for (int k = 0; k < sonalis::kOutputCount; ++k)
        AddRoute(out, kRoutes[k], k);
    out.push_back(
        {Channels78Off, K::CheckBox, "Deactivate Channel 7 and 8 (for Line-Out use)", {14, 172, 216, 10}});

    const ControlSpec turnOff[] = {
        {kStaticId, K::GroupBox, "Long Turn-Off Delay settings", {6, 206, 230, 80}},
        {kStaticId, K::Static, "Mode", {14, 224, 30, 8}},
        {TurnOffMode, K::ComboList, "", {60, 222, 60, 60}},
        {kStaticId, K::Static, "Delay", {14, 252, 30, 8}},
        {TurnOff, K::Slider, "", {60, 250, 52, 13}},
        {TurnOffEdit, K::ColorEdit, "", {118, 250, 30, 12}},
        {kStaticId, K::Static, "[ms]", {152, 252, 20, 8}},
    };
    out.insert(out.end(), std::begin(turnOff), std::end(turnOff));

    // Surround decoder
    const ControlSpec surround[] = {
        {kStaticId, K::GroupBox, "Surround settings", {242, 4, 414, 282}},
        {SurroundButton, K::SkinPushButton, kEnableSurround, {250, 18, 85, 16}},
        {SurroundState, K::Static, kSurroundIsOff, {344, 22, 90, 8}},
        {kStaticId, K::Static, "Surround mode", {250, 46, 60, 8}},
        {ModeEdit, K::ColorEdit, "", {250, 58, 24, 12}},
        {ModeSpin, K::UpDown, "", {275, 58, 10, 12}},
        {kStaticId, K::Static, kModeLegend, {292, 57, 90, 30}, s::Multiline},
        {kStaticId, K::Static, "Room size", {400, 46, 60, 8}},
        {RoomEdit, K::ColorEdit, "", {400, 58, 24, 12}},
        {RoomSpin, K::UpDown, "", {425, 58, 10, 12}},
        {kStaticId, K::Static, kRoomLegend, {442, 60, 140, 8}},
        {RearCheck, K::CheckBox, "Use rear channel for surround calculation", {250, 96, 200, 10}},
        {kStaticId, K::Static, "Surround decoder gain setting", {250, 118, 200, 8}},
    };
    out.insert(out.end(), std::begin(surround), std::end(surround));
    AddSliderRow(out, kGainColumn, kGains, kGainLeft, kGainStep);

    const ControlSpec delays[] = {
        {kStaticId, K::Static, "Delay size 1 [ms]", {250, 240, 70, 8}},
        {Delay1, K::Slider, "", {250, 252, 52, 13}},
        {Delay1Edit, K::ColorEdit, "", {308, 252, 30, 12}},
        // Delay size 2 is fixed at 1 ms; its controls exist but are never shown.
        {kStaticId, K::Static, "Delay size 2 [ms]", {460, 240, 70, 8}, s::Hidden},
        {Delay2, K::Slider, "", {460, 252, 52, 13}, s::Hidden},
        {Delay2Edit, K::ColorEdit, "", {518, 252, 30, 12}, s::Hidden},
    };
    out.insert(out.end(), std::begin(delays), std::end(delays));
    return out;
}

} // namespace

const PageTemplate& AudioRouterLayout() {
    static const std::vector<ControlSpec> controls = Controls();
    static const PageTemplate tmpl{108, "", 662, 290, controls};
    return tmpl;
}
