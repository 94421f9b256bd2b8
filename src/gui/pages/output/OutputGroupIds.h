#pragma once
// Every control of the "Output Group" page, named once: the layout, the page
// and the tests take the ids from here. Column e is "Channel e+1" and
// addresses output record channelToRecord[e].
#include "pages/output/OutputLayouts.h"

namespace OutputGroupId {

inline constexpr int kColumns = 8;

struct GainColumn {
    int slider;
    int edit; // dB
    int group;
};
struct DelayColumn {
    int slider;
    int msEdit;
    int cmEdit; // read-only, ms * 34.3
    int group;
};

inline constexpr GainColumn kGain[kColumns] = {
    {1364, 1398, 1157}, {1365, 1399, 1158}, {1366, 1397, 1159}, {1367, 1396, 1160},
    {1368, 1400, 1161}, {1369, 1395, 1162}, {1370, 1401, 1163}, {1371, 1404, 1164},
};
inline constexpr DelayColumn kDelay[kColumns] = {
    {1372, 1394, 1393, 1165}, {1373, 1392, 1391, 1166}, {1374, 1390, 1389, 1167}, {1375, 1388, 1387, 1168},
    {1376, 1386, 1385, 1169}, {1377, 1384, 1383, 1170}, {1378, 1381, 1380, 1171}, {1379, 1382, 1405, 1172},
};
inline constexpr const char* kChannelNames[kColumns] = {"Channel 1", "Channel 2", "Channel 3", "Channel 4",
                                                        "Channel 5", "Channel 6", "Channel 7", "Channel 8"};

// "Time Alignment...": the output delays from the speakers' distances.
inline constexpr int kTimeAlignment = 1406;

} // namespace OutputGroupId
