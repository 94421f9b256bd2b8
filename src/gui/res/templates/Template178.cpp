// Plot window: the chart fills the client area left of the level controls
// (range presets slider, "Max" / "Min" and "SET").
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
};

} // namespace

const PageTemplate& Template178() {
    static const PageTemplate tmpl{178, "Plot", 420, 260, kControls};
    return tmpl;
}

} // namespace templates
