// Main form view: the tab control above a strip of global controls (live
// mode, plot, channel mutes). The set, name and design controls are hidden;
// the service option shows them.
#include "ui/PageTemplates.h"

namespace templates {
namespace {

using K = ControlKind;
namespace s = style;

constexpr ControlSpec kControls[] = {
    {1000, K::TabControl, "", {5, 4, 665, 312}},

    {kStaticId, K::GroupBox, "Live Mode", {5, 328, 104, 76}},
    {1102, K::SkinPushButton, "Switch Mode", {12, 342, 88, 16}},
    {1101, K::ColorEdit, "", {12, 363, 88, 13}, s::ReadOnly | s::AlignCenter},
    {1258, K::PushButton, "Show Plot", {12, 383, 88, 15}},

    {kStaticId, K::Static, "Set", {118, 334, 40, 8}, s::Hidden},
    {1156, K::ComboList, "", {118, 344, 96, 80}, s::Hidden},
    {kStaticId, K::Static, "Description", {118, 360, 50, 8}, s::Hidden},
    {1142, K::Edit, "", {118, 370, 96, 13}, s::Hidden},
    {kStaticId, K::Static, "Filter Design", {222, 334, 50, 8}, s::Hidden},
    {1159, K::ComboList, "", {222, 344, 60, 60}, s::Hidden},

    {kStaticId, K::GroupBox, "Output Channel Mute", {290, 328, 380, 76}},
    {1345, K::CheckBox, "Channel 1", {304, 346, 80, 12}},
    {1349, K::CheckBox, "Channel 2", {394, 346, 80, 12}},
    {1350, K::CheckBox, "Channel 3", {484, 346, 80, 12}},
    {1351, K::CheckBox, "Channel 4", {574, 346, 80, 12}},
    {1347, K::CheckBox, "Channel 5", {304, 374, 80, 12}},
    {1346, K::CheckBox, "Channel 6", {394, 374, 80, 12}},
    {1348, K::CheckBox, "Channel 7", {484, 374, 80, 12}},
    {1352, K::CheckBox, "Channel 8", {574, 374, 80, 12}},
};

} // namespace

const PageTemplate& Template101() {
    static const PageTemplate tmpl{101, "", 675, 409, kControls};
    return tmpl;
}

} // namespace templates
