// Plot window: the chart fills the client area left of the controls: the level
// range (presets slider, "Max" / "Min" and "SET"), then what is shown: the view,
// the output channels, their sum, the input EQ, and the reference.
#include "res/templates/Templates.h"

namespace templates {
namespace {

using K = ControlKind;
namespace s = style;

constexpr ControlSpec kControls[] = {
    {kStaticId, K::Static, "Max", {382, 10, 30, 8}},
    {1361, K::Edit, "25", {382, 20, 30, 12}},
    {1360, K::Slider, "", {390, 40, 14, 48}, s::Vertical},
    {kStaticId, K::Static, "Min", {382, 98, 30, 8}},
    {1362, K::Edit, "-40", {382, 108, 30, 12}},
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

} // namespace

const PageTemplate& Template178() {
    static const PageTemplate tmpl{178, "Plot", 506, 260, kControls};
    return tmpl;
}

} // namespace templates
