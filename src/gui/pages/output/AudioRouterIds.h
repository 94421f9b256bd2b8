#pragma once
// Every control of the "Channel Config" page, named once: the layout, the page
// and the tests all take the ids and texts from here.
#include "app/ParameterSet.h"
#include "ui/PageTemplate.h"

namespace RouterId {

// The routing combos in list order k = 0..7 (the order of the output EQ
// page's rows): entry k addresses record sonalis::kChannelMap[k].
struct Route {
    int combo;
    const char* label;
};
inline constexpr Route kRoutes[sonalis::kOutputCount] = {
    {1157, "Channel 7"}, {1158, "Channel 5"}, {1159, "Channel 4"}, {1160, "Channel 2"},
    {1163, "Channel 8"}, {1164, "Channel 6"}, {1165, "Channel 1"}, {1166, "Channel 3"},
};
// Each label names the channel of the record its entry addresses.
constexpr bool LabelsMatchRecords() {
    for (int k = 0; k < sonalis::kOutputCount; ++k)
        if (kRoutes[k].label[8] - '0' != sonalis::recordToChannel[sonalis::kChannelMap[k]])
            return false;
    return true;
}
static_assert(LabelsMatchRecords());

// The sources every routing combo holds; the item index is the source number.
inline constexpr const char* kSources[] = {
    "Silenced",   "FrontLeft",      "FrontRight",      "Center",           "RearLeft",
    "RearRight",  "Subwoofer",      "FrontLeftCenter", "FrontRightCenter", "LeftTotal",
    "RightTotal", "LeftRightTotal", "RearLeftTotal",   "RearRightTotal",
};
inline constexpr int kSourceCount = static_cast<int>(sizeof kSources / sizeof kSources[0]);
static_assert(kSourceCount == 14);

// The surround decoder gains in the order of the set's gains: centre, panorama, hall effect, rear to front.
using Gain = SliderIds;
inline constexpr Gain kGains[sonalis::kDecoderGainsPerMode] = {
    {1325, 1329, "Center gain [dB]"},
    {1326, 1330, "Panorama gain [dB]"},
    {1327, 1331, "Hall effect gain [dB]"},
    {1328, 1332, "Rear to front mix gain [dB]"},
};

inline constexpr int Channels78Off = 1363;
inline constexpr int SurroundButton = 1256;
inline constexpr int SurroundState = 1436;
inline constexpr int ModeEdit = 1242, ModeSpin = 1059;
inline constexpr int RoomEdit = 1241, RoomSpin = 1060;
inline constexpr int RearCheck = 1337;
inline constexpr int Delay1 = 1333, Delay1Edit = 1335;
inline constexpr int Delay2 = 1334, Delay2Edit = 1336; // hidden, always 1 ms
inline constexpr int TurnOffMode = 1255;
inline constexpr int TurnOff = 1364, TurnOffEdit = 1398;

inline constexpr const char* kEnableSurround = "Enable Surround";
inline constexpr const char* kDisableSurround = "Disable Surround";
inline constexpr const char* kSurroundIsOff = "Surround is OFF";
inline constexpr const char* kSurroundIsOn = "Surround is ON";
inline constexpr const char* kModeLegend = "0 - Music Club\r\n1 - Concert Hall\r\n2 - Stadium";
inline constexpr const char* kRoomLegend = "0 - Small Room....4 - Large Room";
inline constexpr const char* kMinusInfinity = "-Inf.";
inline constexpr const char* kTurnOffModes[] = {"Auto", "On", "Off"};

} // namespace RouterId
