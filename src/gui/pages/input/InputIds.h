#pragma once
// Every control of the "Equalizing Input" page, named once: the layout, the
// page and the tests all take the ids from here.
#include "ui/PageTemplate.h"

namespace InputId {
// Slider and read-out of each equaliser band, 60 Hz to 16 kHz (input filters 0..9).
using Band = SliderIds;
inline constexpr Band kBands[] = {
    {1209, 1226, "60"}, {1210, 1227, "170"}, {1211, 1228, "310"}, {1008, 1229, "600"}, {1009, 1230, "1K"},
    {1010, 1231, "3K"}, {1011, 1232, "6K"},  {1012, 1233, "12K"}, {1013, 1234, "14K"}, {1014, 1235, "16K"},
};
// Tone: bass, mid, treble (input filters 10..12).
inline constexpr Band kTone[] = {{1212, 1049, "Bass"}, {1218, 1236, "Mid"}, {1219, 1237, "Treble"}};

inline constexpr int EqButton = 1222;
inline constexpr int ResetButton = 1223;
inline constexpr int Gain = 1225, GainEdit = 1064;
inline constexpr int Preamp = 1238, PreampEdit = 1065;
inline constexpr int Poweramp = 1239, PowerampEdit = 1066;
inline constexpr int LineIn = 1240, LineInEdit = 1067;
inline constexpr int Suppression = 1241, SuppressionEdit = 1068;
inline constexpr int GainDetection = 1242, GainDetectionEdit = 1069;
inline constexpr int Crossover = 1338, CrossoverEdit = 1339;
inline constexpr int Pone = 1340, PoneEdit = 1341;
inline constexpr int LowerLimit = 1342, LowerLimitEdit = 1343;
inline constexpr int CompressorGain = 1005, CompressorGainEdit = 1344;
inline constexpr int ExpanderLimit = 1015, ExpanderLimitEdit = 1041;
inline constexpr int ExpanderFactor = 1016, ExpanderFactorEdit = 1042;
inline constexpr int AttackEdit = 1043;
inline constexpr int ReleaseEdit = 1044;
inline constexpr int DisableCheck = 1345;
} // namespace InputId

// The page's layout (template 105).
const PageTemplate& InputLayout();
