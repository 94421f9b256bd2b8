// Plot window: the chart fills the client area left of the controls: the level
// range (presets slider, "Max" / "Min" and "SET"), then what is shown: the view,
// the output channels, their sum, the input EQ, and the reference.
#include "ui/PageTemplates.h"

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
    AddSliderColumn(out, kLevelColumn, {1360, 1361, "Max"}, 382, 10);
    const ControlSpec rest[] = {
        {kStaticId, K::Static, "Min", {382, 98, 30, 8}},
        {1362, K::Edit, "", {382, 108, 30, 12}},
        {1258, K::PushButton, "SET", {382, 128, 30, 14}},
        {1363, K::ComboList, "", {418, 10, 84, 60}},
        {1364, K::CheckBox, "Ch 1", {418, 28, 40, 10}},
        {1365, K::CheckBox, "Ch 2", {460, 28, 40, 10}},
        {1366, K::CheckBox, "Ch 3", {418, 39, 40, 10}},
        {1367, K::CheckBox, "Ch 4", {460, 39, 40, 10}},
        {1368, K::CheckBox, "Ch 5", {418, 50, 40, 10}},
        {1369, K::CheckBox, "Ch 6", {460, 50, 40, 10}},
        {1370, K::CheckBox, "Ch 7", {418, 61, 40, 10}},
        {1371, K::CheckBox, "Ch 8", {460, 61, 40, 10}},
        {1372, K::CheckBox, "Sum", {418, 74, 40, 10}},
        {1373, K::CheckBox, "Input EQ", {460, 74, 44, 10}},
        {1374, K::PushButton, "Keep as Reference", {418, 90, 84, 14}},
        {1375, K::PushButton, "Clear Reference", {418, 108, 84, 14}},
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
