#pragma once
// Every control of the "Equalizing Output" page, named once: the layout, the
// page and the tests all take the ids from here.
#include "pages/output/OutputLayouts.h"

namespace OutputEQId {

// A channel row, in list order k (record channelMap[k]); `label` is the
// channel number the row shows ("Ch 7" first), which also fixes its place on screen.
struct ChannelRow {
    int label;
    int radio;
    int check;
    int source; // routing source of the channel
};
inline constexpr ChannelRow kRows[] = {
    {7, 1097, 1053, 1267}, {5, 1083, 1054, 1268}, {4, 1084, 1055, 1265}, {2, 1085, 1056, 1264},
    {8, 1086, 1057, 1263}, {6, 1087, 1058, 1262}, {1, 1078, 1072, 1261}, {3, 1079, 1073, 1260},
};

// A parametric filter column ("Filter n Properties", filter n - 1).
struct FilterColumn {
    int enabled;
    int type;
    int frequency, frequencyEdit;
    int gain, gainEdit;
    int quality, qualityEdit;
};
inline constexpr FilterColumn kFilters[] = {
    {1098, 1269, 2000, 1111, 1112, 1116, 1117, 1121}, {1099, 1270, 1107, 1110, 1010, 1115, 1009, 1120},
    {1034, 1271, 1014, 1109, 1016, 1114, 1015, 1119}, {1035, 1272, 1020, 1108, 1022, 1113, 1021, 1118},
    {1036, 1161, 1026, 1049, 1028, 1050, 1027, 1051}, {1100, 1162, 2001, 1123, 1126, 1124, 1127, 1125},
    {1101, 1163, 1128, 1129, 1011, 1130, 1012, 1131}, {1037, 1164, 1017, 1132, 1018, 1133, 1019, 1134},
};

// "Crossover Filter 1" and "Crossover Filter 2".
struct CrossoverGroup {
    int enabled;
    int frequency, frequencyEdit; // the frequency stored (the design's)
    int order;
    int filter;     // "HP" / "LP"
    int playedEdit; // "plays at": where the stored frequency plays, and typed, the one to be played
};
inline constexpr CrossoverGroup kCrossovers[] = {{1438, 1063, 1064, 1165, 1167, 1443},
                                                 {1437, 1069, 1070, 1166, 1168, 1444}};

inline constexpr int AssignMultiple = 1077;
inline constexpr int ResetChannel = 1258;
inline constexpr int DisableAll = 1122;
// The filters of the selected channels from and to a measurement program's text file.
inline constexpr int ImportFilters = 1440;
inline constexpr int ExportFilters = 1441;
// The channel's measurement, target and automatic EQ.
inline constexpr int AutoEq = 1442;
// A sweep measurement of the channels through the sound card.
inline constexpr int Measure = 1445;

inline constexpr int Volume = 1076, VolumeEdit = 1081;
inline constexpr int InvertPhase = 1088;
// The channel delay: carried by the page, never shown.
inline constexpr int Delay = 1243, DelayEdit = 1244, DelayCmEdit = 1041;

inline constexpr int LimiterGain = 1346, LimiterGainEdit = 1347;
inline constexpr int ActivateLevel = 1355, ActivateLevelEdit = 1356;
inline constexpr int DeactivateLevel = 1353, DeactivateLevelEdit = 1354;
inline constexpr int AttackEdit = 1358;
inline constexpr int ReleaseEdit = 1359;
inline constexpr int LimiterDisabled = 1357;

} // namespace OutputEQId
