// "Clip Detection" page: the on/off switch and one red/green indicator pair
// per amplifier, stage and channel (the green one shown, the red one hidden).
#include "res/templates/Templates.h"

namespace templates {
namespace {

using K = ControlKind;
namespace s = style;

// Each indicator is two pictures with the same rectangle: the one with 12003 starts visible, the
// one with 12002 starts with s::Hidden. Exchanging which of the two is hidden changes the colour
// without moving anything, so a pair must keep equal rectangles. The plain 0 stands in the style
// position, needed to reach the picture number behind it. The four frames start at x = 10, 170,
// 330 and 490; labels sit 10 and pictures 120 to the right of their frame's edge. Rows are 17
// apart, so the eighth label is at 91 + 7 * 17 = 210 and its pictures are at 209.
constexpr ControlSpec kControls[] = {
    {1369, K::SkinPushButton, "On/Off", {10, 8, 85, 16}},
    {1379, K::Static, "Clip Detection is OFF", {104, 12, 120, 8}},
    {kStaticId, K::Static, "Amplifier 1 Clipping Status", {10, 37, 110, 8}},
    {1377, K::Picture, "", {124, 36, 11, 10}, 0, 12003},
    {1376, K::Picture, "", {124, 36, 11, 10}, s::Hidden, 12002},
    {kStaticId, K::Static, "Amplifier 2 Clipping Status", {10, 53, 110, 8}},
    {1378, K::Picture, "", {124, 52, 11, 10}, 0, 12003},
    {1375, K::Picture, "", {124, 52, 11, 10}, s::Hidden, 12002},
    // "ADC" column
    {kStaticId, K::GroupBox, "ADC", {10, 74, 150, 160}},
    {kStaticId, K::Static, "Vorne Links", {20, 91, 90, 8}},
    {1392, K::Picture, "", {130, 90, 11, 10}, 0, 12003},
    {1386, K::Picture, "", {130, 90, 11, 10}, s::Hidden, 12002},
    {kStaticId, K::Static, "Vorne Rechts", {20, 108, 90, 8}},
    {1393, K::Picture, "", {130, 107, 11, 10}, 0, 12003},
    {1387, K::Picture, "", {130, 107, 11, 10}, s::Hidden, 12002},
    {kStaticId, K::Static, "Hinten Links", {20, 125, 90, 8}},
    {1394, K::Picture, "", {130, 124, 11, 10}, 0, 12003},
    {1388, K::Picture, "", {130, 124, 11, 10}, s::Hidden, 12002},
    {kStaticId, K::Static, "Hinten Rechts", {20, 142, 90, 8}},
    {1395, K::Picture, "", {130, 141, 11, 10}, 0, 12003},
    {1389, K::Picture, "", {130, 141, 11, 10}, s::Hidden, 12002},
    {kStaticId, K::Static, "Line-In Links", {20, 159, 90, 8}},
    {1396, K::Picture, "", {130, 158, 11, 10}, 0, 12003},
    {1390, K::Picture, "", {130, 158, 11, 10}, s::Hidden, 12002},
    {kStaticId, K::Static, "Line-In Rechts", {20, 176, 90, 8}},
    {1397, K::Picture, "", {130, 175, 11, 10}, 0, 12003},
    {1391, K::Picture, "", {130, 175, 11, 10}, s::Hidden, 12002},
    // "Input EQ" column
    {kStaticId, K::GroupBox, "Input EQ", {170, 74, 150, 160}},
    {kStaticId, K::Static, "Vorne Links", {180, 91, 90, 8}},
    {1398, K::Picture, "", {290, 90, 11, 10}, 0, 12003},
    {1380, K::Picture, "", {290, 90, 11, 10}, s::Hidden, 12002},
    {kStaticId, K::Static, "Vorne Rechts", {180, 108, 90, 8}},
    {1399, K::Picture, "", {290, 107, 11, 10}, 0, 12003},
    {1381, K::Picture, "", {290, 107, 11, 10}, s::Hidden, 12002},
    {kStaticId, K::Static, "Hinten Links", {180, 125, 90, 8}},
    {1400, K::Picture, "", {290, 124, 11, 10}, 0, 12003},
    {1382, K::Picture, "", {290, 124, 11, 10}, s::Hidden, 12002},
    {kStaticId, K::Static, "Hinten Rechts", {180, 142, 90, 8}},
    {1401, K::Picture, "", {290, 141, 11, 10}, 0, 12003},
    {1383, K::Picture, "", {290, 141, 11, 10}, s::Hidden, 12002},
    {kStaticId, K::Static, "Line-In Links", {180, 159, 90, 8}},
    {1402, K::Picture, "", {290, 158, 11, 10}, 0, 12003},
    {1384, K::Picture, "", {290, 158, 11, 10}, s::Hidden, 12002},
    {kStaticId, K::Static, "Line-In Rechts", {180, 176, 90, 8}},
    {1403, K::Picture, "", {290, 175, 11, 10}, 0, 12003},
    {1385, K::Picture, "", {290, 175, 11, 10}, s::Hidden, 12002},
    // "Signal Processing" column
    {kStaticId, K::GroupBox, "Signal Processing", {330, 74, 150, 160}},
    {kStaticId, K::Static, "Kanal 1", {340, 91, 90, 8}},
    {1412, K::Picture, "", {450, 90, 11, 10}, 0, 12003},
    {1404, K::Picture, "", {450, 90, 11, 10}, s::Hidden, 12002},
    {kStaticId, K::Static, "Kanal 2", {340, 108, 90, 8}},
    {1413, K::Picture, "", {450, 107, 11, 10}, 0, 12003},
    {1405, K::Picture, "", {450, 107, 11, 10}, s::Hidden, 12002},
    {kStaticId, K::Static, "Kanal 3", {340, 125, 90, 8}},
    {1414, K::Picture, "", {450, 124, 11, 10}, 0, 12003},
    {1406, K::Picture, "", {450, 124, 11, 10}, s::Hidden, 12002},
    {kStaticId, K::Static, "Kanal 4", {340, 142, 90, 8}},
    {1415, K::Picture, "", {450, 141, 11, 10}, 0, 12003},
    {1407, K::Picture, "", {450, 141, 11, 10}, s::Hidden, 12002},
    {kStaticId, K::Static, "Kanal 5", {340, 159, 90, 8}},
    {1416, K::Picture, "", {450, 158, 11, 10}, 0, 12003},
    {1408, K::Picture, "", {450, 158, 11, 10}, s::Hidden, 12002},
    {kStaticId, K::Static, "Kanal 6", {340, 176, 90, 8}},
    {1417, K::Picture, "", {450, 175, 11, 10}, 0, 12003},
    {1409, K::Picture, "", {450, 175, 11, 10}, s::Hidden, 12002},
    {kStaticId, K::Static, "Kanal 7", {340, 193, 90, 8}},
    {1418, K::Picture, "", {450, 192, 11, 10}, 0, 12003},
    {1410, K::Picture, "", {450, 192, 11, 10}, s::Hidden, 12002},
    {kStaticId, K::Static, "Kanal 8", {340, 210, 90, 8}},
    {1419, K::Picture, "", {450, 209, 11, 10}, 0, 12003},
    {1411, K::Picture, "", {450, 209, 11, 10}, s::Hidden, 12002},
    // "Output EQ" column
    {kStaticId, K::GroupBox, "Output EQ", {490, 74, 150, 160}},
    {kStaticId, K::Static, "Kanal 1", {500, 91, 90, 8}},
    {1428, K::Picture, "", {610, 90, 11, 10}, 0, 12003},
    {1420, K::Picture, "", {610, 90, 11, 10}, s::Hidden, 12002},
    {kStaticId, K::Static, "Kanal 2", {500, 108, 90, 8}},
    {1429, K::Picture, "", {610, 107, 11, 10}, 0, 12003},
    {1421, K::Picture, "", {610, 107, 11, 10}, s::Hidden, 12002},
    {kStaticId, K::Static, "Kanal 3", {500, 125, 90, 8}},
    {1430, K::Picture, "", {610, 124, 11, 10}, 0, 12003},
    {1422, K::Picture, "", {610, 124, 11, 10}, s::Hidden, 12002},
    {kStaticId, K::Static, "Kanal 4", {500, 142, 90, 8}},
    {1431, K::Picture, "", {610, 141, 11, 10}, 0, 12003},
    {1423, K::Picture, "", {610, 141, 11, 10}, s::Hidden, 12002},
    {kStaticId, K::Static, "Kanal 5", {500, 159, 90, 8}},
    {1432, K::Picture, "", {610, 158, 11, 10}, 0, 12003},
    {1424, K::Picture, "", {610, 158, 11, 10}, s::Hidden, 12002},
    {kStaticId, K::Static, "Kanal 6", {500, 176, 90, 8}},
    {1433, K::Picture, "", {610, 175, 11, 10}, 0, 12003},
    {1425, K::Picture, "", {610, 175, 11, 10}, s::Hidden, 12002},
    {kStaticId, K::Static, "Kanal 7", {500, 193, 90, 8}},
    {1434, K::Picture, "", {610, 192, 11, 10}, 0, 12003},
    {1426, K::Picture, "", {610, 192, 11, 10}, s::Hidden, 12002},
    {kStaticId, K::Static, "Kanal 8", {500, 210, 90, 8}},
    {1435, K::Picture, "", {610, 209, 11, 10}, 0, 12003},
    {1427, K::Picture, "", {610, 209, 11, 10}, s::Hidden, 12002},
};

} // namespace

// The step from a hidden picture's id to its visible partner differs by block: 6 under "ADC" (1386
// and 1392), 18 under "Input EQ" (1380 and 1398), 8 under "Signal Processing" (1404 and 1412) and
// "Output EQ" (1420 and 1428). The amplifier rows follow no common step, with 1376 and 1377 for
// the first and 1375 and 1378 for the second. Code that switches indicators in a loop needs the
// step of its own block. The first two frames have six rows, the last two eight, so the loop
// length differs as well.
const PageTemplate& Template180() {
    // The frames end at 490 + 150 = 640 and 74 + 160 = 234, well inside 662 by 290. The width
    // equals that of Template105. Ids are local to this layout: 1369 is the on/off switch here but
    // the "Ch 6" box of the plot window in Template178, and 1375 also occurs in both. The status
    // text has an id of its own, 1379, unlike the other labels, so it can be found and reworded
    // while the program runs.
    static const PageTemplate tmpl{180, "", 662, 290, kControls};
    // The same object is returned on each call. Pictures start from the visibility given in the
    // table, so a new page shows no clipping until its indicators are switched.
    return tmpl;
}

} // namespace templates
