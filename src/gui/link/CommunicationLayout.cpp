// "Communication" page: target RAM slots, software update, the log, the port
// and the version read-outs.
#include "link/Communication.h"

namespace {

using K = ControlKind;
namespace s = style;

// Each row gives id, kind, caption, rectangle and, where needed, a style. The rectangle is x, y,
// width, height: "Set 1" starts at 12 and is 30 wide, so it ends at 42, and "Set 2" follows at 48
// after a gap of 6. Coordinates are the page's own, not relative to the group box drawn round
// them, so moving a box means moving its rows too. Group boxes and captions share kStaticId, so
// that id cannot single out one of them.
constexpr ControlSpec kControls[] = {
    {kStaticId, K::GroupBox, "Save Set In RAM To", {6, 6, 234, 36}},
    {1089, K::SkinPushButton, "Set 1", {12, 18, 30, 18}},
    {1090, K::SkinPushButton, "Set 2", {48, 18, 30, 18}},
    {1091, K::SkinPushButton, "Set 3", {84, 18, 30, 18}},
    {1092, K::SkinPushButton, "Set 4", {120, 18, 30, 18}},
    {1093, K::SkinPushButton, "Set 5", {156, 18, 30, 18}},
    {1094, K::SkinPushButton, "Default Set", {192, 18, 42, 18}},

    {kStaticId, K::GroupBox, "Load Set from RAM", {258, 6, 234, 36}},
    {1095, K::SkinPushButton, "Set 1", {264, 18, 30, 18}},
    {1096, K::SkinPushButton, "Set 2", {300, 18, 30, 18}},
    {1097, K::SkinPushButton, "Set 3", {336, 18, 30, 18}},
    {1098, K::SkinPushButton, "Set 4", {372, 18, 30, 18}},
    {1099, K::SkinPushButton, "Set 5", {408, 18, 30, 18}},
    {1100, K::SkinPushButton, "Default Set", {444, 18, 42, 18}},

    {kStaticId, K::GroupBox, "Software Update", {6, 48, 486, 36}},
    {1239, K::ColorEdit, "", {18, 60, 268, 18}, s::ReadOnly},
    {1238, K::SkinPushButton, "Select Image File", {293, 60, 60, 18}},
    {1088, K::SkinPushButton, "Flash File", {391, 60, 60, 18}},
    // The share of the image sent, in the path field's place while an image is being flashed.
    {1240, K::Progress, "", {18, 60, 268, 18}, s::Hidden},

    {kStaticId, K::GroupBox, "Communication Log", {6, 90, 486, 126}},
    {1246, K::ListBox, "", {12, 102, 474, 90}, s::VScroll},
    {1249, K::SkinCheckBox, "Show Status Message", {10, 196, 94, 12}},
    {1250, K::SkinCheckBox, "Show Error Message", {104, 196, 94, 12}},
    {1251, K::SkinCheckBox, "Show TX Message", {198, 196, 94, 12}},
    {1252, K::SkinCheckBox, "Show RX Message", {292, 196, 94, 12}},
    {1248, K::SkinPushButton, "Clear Communication Log", {382, 196, 105, 15}},

    {kStaticId, K::GroupBox, "Communication Interface", {510, 6, 126, 78}},
    {kStaticId, K::Static, "COM Port", {519, 25, 35, 8}},
    {1253, K::ComboDropDown, "", {557, 23, 72, 12}, s::Sorted},
    {1258, K::SkinPushButton, "Refresh", {520, 60, 109, 18}},

    {kStaticId, K::GroupBox, "Version Information", {510, 90, 126, 127}},
    {kStaticId, K::Static, "Hardware Version", {520, 104, 57, 8}},
    {1079, K::ColorEdit, "", {520, 119, 110, 14}, s::ReadOnly},
    {kStaticId, K::Static, "Software Version", {520, 149, 54, 8}},
    {1046, K::ColorEdit, "", {522, 162, 108, 14}, s::ReadOnly},
    {1259, K::SkinPushButton, "Update", {519, 191, 109, 18}},
};

} // namespace

// The template is built on the first call and lives until the program ends, so the returned
// reference stays valid and every call yields the same object.
const PageTemplate& CommunicationLayout() {
    // The rows must stay inside 662 by 290: the furthest right edge is 510 + 126 = 636, the lowest
    // 90 + 127 = 217.
    static const PageTemplate tmpl{106, "", 662, 290, kControls};
    return tmpl;
}
