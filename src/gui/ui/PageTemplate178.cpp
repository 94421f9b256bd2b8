// Plot window: the chart fills the client area left of the controls: the level
// range (presets slider, "Max" / "Min" and "SET"), then what is shown: the view,
// the output channels, their sum, the input EQ, and the reference.
#include "ui/PageTemplates.h"
#include "ui/PlotIds.h"

#include <iterator>
#include <vector>

namespace templates {
namespace {

using K = ControlKind;
namespace s = style;

// The level range: "Max" and its edit over the presets slider, "Min" and its edit under it.
constexpr SliderColumn kLevelColumn{{0, 0, 30, 8}, 0, {8, 30, 14, 48}, s::Vertical, {0, 10, 30, 12}, K::Edit};

std::vector<ControlSpec> Controls() {
    std::vector<ControlSpec> out;
    AddSliderColumn(out, kLevelColumn, {PlotId::LevelSlider, PlotId::MaxEdit, "Max"}, 382, 10);
    const ControlSpec levels[] = {
        {kStaticId, K::Static, "Min", {382, 98, 30, 8}},
        {PlotId::MinEdit, K::Edit, "", {382, 108, 30, 12}},
        {PlotId::Set, K::PushButton, "SET", {382, 128, 30, 14}},
        {PlotId::View, K::ComboList, "", {418, 10, 84, 60}},
    };
    out.insert(out.end(), std::begin(levels), std::end(levels));
    // "Ch 1" to "Ch 8" in two columns, four rows.
    static const char* const kChannelLabels[] = {"Ch 1", "Ch 2", "Ch 3", "Ch 4",
                                                 "Ch 5", "Ch 6", "Ch 7", "Ch 8"};
    for (int i = 0; i < 8; ++i)
        out.push_back({PlotId::Channel1 + i,
                       K::CheckBox,
                       kChannelLabels[i],
                       {418 + 42 * (i % 2), 28 + 11 * (i / 2), 40, 10}});
    const ControlSpec rest[] = {
        {PlotId::Sum, K::CheckBox, "Sum", {418, 74, 40, 10}},
        {PlotId::InputEq, K::CheckBox, "Input EQ", {460, 74, 44, 10}},
        {PlotId::KeepReference, K::PushButton, "Keep as Reference", {418, 90, 84, 14}},
        {PlotId::ClearReference, K::PushButton, "Clear Reference", {418, 108, 84, 14}},
    };
    out.insert(out.end(), std::begin(rest), std::end(rest));
    return out;
}

} // namespace

const PageTemplate& Template178() {
    static const std::vector<ControlSpec> controls = Controls();
    static const PageTemplate tmpl{178, "Plot", 506, 260, controls};
    return tmpl;
}

} // namespace templates
