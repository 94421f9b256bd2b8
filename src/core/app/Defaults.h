#pragma once
// What the editor holds right after start-up, once every page has written its
// section's defaults: the reference for fresh settings files.
#include "app/ParameterSet.h"

#include <array>
#include <cstdint>
#include <string>

namespace sonalis {

inline constexpr std::uint16_t kInputBandFrequencies[kInputEqBands] = {60,   170,  310,   600,   1000,
                                                                       3000, 6000, 12000, 14000, 16000};
inline constexpr std::uint16_t kOutputFilterFrequencies[kFiltersPerOutput] = {60,   170,  500,   1000,
                                                                              2500, 6000, 12000, 16000};
// Start-up routing source of each routing list entry (list entry k addresses record kChannelMap[k]).
inline constexpr std::uint8_t kDefaultRouting[kOutputCount] = {6, 12, 10, 9, 6, 13, 9, 10};
// Surround decoder gains by mode (centre, panorama, hall, rear-to-front), dB.
inline constexpr double kDefaultDecoderGainsDb[kSurroundModes][kDecoderGainsPerMode] = {
    {-3, -30, -10, -10}, {-3, -10, -6, -6}, {-10, -3, 0, -3}};
inline constexpr std::uint16_t kDefaultSurroundDelay1[kSurroundModes][kRoomSizes] = {
    {5, 10, 15, 20, 25}, {10, 20, 30, 40, 50}, {40, 50, 60, 70, 80}};
inline constexpr int kStartupSurroundMode = 1; // "Concert Hall" shown at start-up
inline constexpr float kStartupInputGainDb = -12.0f;
inline constexpr std::int8_t kStartupPreampGain = -5;
inline constexpr std::uint8_t kStartupPowerampGain = 2;

// Decoder gain in dB -> stored tenths, -30 dB and below as minus infinity (32767).
std::int16_t DecoderGainToStored(double db);

// Output filter f (0..7) as it starts: a switched-off 0 dB peak, Q 1.0.
inline FilterParams DefaultOutputFilter(int f) {
    return FilterParams{kPeak, 0, kOutputFilterFrequencies[f], 0.0f, 1.0f, 1, {}};
}

// Section defaults, each for one set (what every slot receives).
void WriteInputDefaults(ParameterSet& set);
void WriteCompressorDefaults(ParameterSet& set);
// The input gains as the input page starts and resets them (-12 dB, -5 dB, step 2, the rest 0).
void WriteInputGainDefaults(ParameterSet& set);
void WriteOutputChannelDefaults(OutputChannel& channel, LimiterParams& limiter);
void WriteOutputDefaults(ParameterSet& set, int slot); // filters, channels, limiters, texts
void WriteGroupDefaults(ParameterSet& set);
void WriteRoutingDefaults(ParameterSet& set);
// What the channel configuration page's controls write into the set current
// at start-up: surround off, "Concert Hall", the smallest room, delay size 2
// of 1 ms, channels 7/8 on, turn-off delay "Auto" with 0 ms.
void WriteStartupSurround(ParameterSet& set);

// The five slots exactly as the editor holds them after start-up with slot
// `currentSlot` current.
std::array<ParameterSet, kSetCount> StartupSets(int currentSlot = 0);

// UTF-16 text helpers for description / versionText (always zero-terminated).
void SetText(char16_t (&field)[kTextLength], const std::u16string& text, int maxChars = kTextLength - 1);
std::string TextToUtf8(const char16_t (&field)[kTextLength]);

} // namespace sonalis
