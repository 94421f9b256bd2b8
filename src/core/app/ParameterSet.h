/*
 * Plain data that travels as raw bytes: the settings reader and writer copy whole records at once,
 * and the undo history compares and patches them byte by byte. The app's setters change single
 * fields and bring a TargetBlock into step with them. Nothing here limits a value; the routing and
 * surround setters do that before they store. The compile-time checks pin the layouts, and
 * InputFilter gives the two input filter arrays one common index.
 */
#pragma once
// Editing record of one sound set. Its raw bytes are also the settings-file
// layout, so every offset below is fixed and checked at compile time.
#include "dsp/FilterRecords.h"

#include <bit>
#include <cstddef>
#include <cstdint>

// No field is byte-swapped on its way to or from a file. The record size 2120 (0x0848) lies there
// as 48 08 00 00, which a big-endian machine would read as another number.
static_assert(std::endian::native == std::endian::little, "the file and wire layouts are little-endian");

namespace sonalis {

inline constexpr std::uint32_t kParameterSetSize = 2120;
inline constexpr int kSetCount = 5;
inline constexpr int kOutputCount = 8;
inline constexpr int kFiltersPerOutput = 8;
inline constexpr int kInputEqBands = 10;
inline constexpr int kInputToneFilters = 3;
inline constexpr int kInputFilterCount = kInputEqBands + kInputToneFilters; // 13

// Eight of these fill bytes 224 to 1567 of the set (8 * 168 = 1344), so one added member would
// move routing and everything behind it.
struct OutputChannel {
    FilterParams filters[kFiltersPerOutput];
    CrossoverParams crossovers[2];
    float volume;
    float outputGain;
    std::uint32_t outputGainGroup;
    std::uint8_t mute;
    std::uint8_t invertPhase;
    std::uint8_t pad[2];
    float delay;
    float outputDelay;
    std::uint32_t outputDelayGroup;
};
static_assert(sizeof(OutputChannel) == 168);
static_assert(offsetof(OutputChannel, crossovers) == 128 && offsetof(OutputChannel, volume) == 140);
static_assert(offsetof(OutputChannel, outputGain) == 144 && offsetof(OutputChannel, outputGainGroup) == 148);
static_assert(offsetof(OutputChannel, mute) == 152 && offsetof(OutputChannel, invertPhase) == 153);
static_assert(offsetof(OutputChannel, delay) == 156 && offsetof(OutputChannel, outputDelay) == 160);
static_assert(offsetof(OutputChannel, outputDelayGroup) == 164);

// It has only 16-bit and 8-bit members, so it may start at 1906, which is not a multiple of four.
// Its 18 bytes end at 1924, where the 32-bit limiter fields find their alignment without a gap.
struct Compressor {
    std::int16_t pone;
    std::int16_t compressorGain;
    std::int16_t compressorLowerLimit;
    std::int16_t expanderFactor;
    std::int16_t expanderUpperLimit;
    std::uint16_t attackTime;
    std::uint16_t releaseTime;
    std::uint16_t compressorCrossover;
    std::uint8_t compressorEnabled;
    std::uint8_t pad;
};
static_assert(sizeof(Compressor) == 18);
static_assert(offsetof(Compressor, attackTime) == 10 && offsetof(Compressor, compressorCrossover) == 14);
static_assert(offsetof(Compressor, compressorEnabled) == 16);

struct LimiterParams {
    std::int32_t attackTime;
    std::int32_t releaseTime;
    std::int32_t gain;
    std::int32_t activateLevel;
    std::int32_t deactivateLevel;
    std::uint8_t enabled;
    std::uint8_t pad[3];
};
static_assert(sizeof(LimiterParams) == 24);
static_assert(offsetof(LimiterParams, gain) == 8 && offsetof(LimiterParams, enabled) == 20);

inline constexpr int kSurroundModes = 3;
inline constexpr int kRoomSizes = 5;
inline constexpr int kDecoderGainsPerMode = 4;
inline constexpr int kTextLength = 64;
inline constexpr int kDescriptionMaxChars = 31;
// LimitDecoderGain stores this for -300 tenths and below and caps the rest at 0, so it returns
// either -299 to 0 or this marker. As the largest 16-bit value it would pass for the loudest gain
// in a plain comparison; test for it first.
inline constexpr std::int16_t kDecoderGainMinusInfinity = 32767;

struct ParameterSet {
    // ParseSettingsImage looks for 2120 here in the current set, or in the first set when the file
    // is too short to contain the current one.
    std::uint32_t recordSize;
    std::uint8_t inputEqEnabled;
    std::uint8_t pad0[3];
    FilterParams inputExtraFilters[kInputToneFilters];
    FilterParams inputEqBands[kInputEqBands];
    float inputGain;
    std::uint8_t powerampGain;
    std::int8_t preampGain;
    std::uint8_t pad1[2];
    OutputChannel outputs[kOutputCount];
    // Indexed by record, not by the channel number the user sees; SetRouting clamps the source
    // before it is stored.
    std::uint8_t routing[kOutputCount];
    std::uint8_t surroundOff;
    std::uint8_t roomSize;
    std::uint8_t surroundMode;
    std::uint8_t pad2;
    char16_t description[kTextLength];
    char16_t versionText[kTextLength];
    std::int8_t lineInGain;
    std::uint8_t suppressionStep;
    std::uint8_t pad3[2];
    std::int32_t gainDetectionLevel;
    std::uint8_t turnOffDelayMode;
    std::uint8_t pad4;
    std::uint16_t turnOffDelay;
    std::uint16_t surroundDelay1[kSurroundModes][kRoomSizes];
    std::uint16_t surroundDelay2;
    std::int16_t decoderGains[kSurroundModes][kDecoderGainsPerMode];
    std::uint8_t useRearForSurround;
    std::uint8_t pad5;
    Compressor compressor;
    LimiterParams limiters[kOutputCount];
    std::uint8_t channels78Off;
    std::uint8_t pad6[3];
};
// The size alone would not notice two fields of equal size changing places, so the offsets are
// checked too.
static_assert(sizeof(ParameterSet) == kParameterSetSize);
static_assert(offsetof(ParameterSet, inputEqEnabled) == 4);
static_assert(offsetof(ParameterSet, inputExtraFilters) == 8);
static_assert(offsetof(ParameterSet, inputEqBands) == 56);
static_assert(offsetof(ParameterSet, inputGain) == 216);
static_assert(offsetof(ParameterSet, powerampGain) == 220 && offsetof(ParameterSet, preampGain) == 221);
static_assert(offsetof(ParameterSet, outputs) == 224);
static_assert(offsetof(ParameterSet, routing) == 1568);
static_assert(offsetof(ParameterSet, surroundOff) == 1576 && offsetof(ParameterSet, roomSize) == 1577);
static_assert(offsetof(ParameterSet, surroundMode) == 1578);
static_assert(offsetof(ParameterSet, description) == 1580 && offsetof(ParameterSet, versionText) == 1708);
static_assert(offsetof(ParameterSet, lineInGain) == 1836 && offsetof(ParameterSet, suppressionStep) == 1837);
static_assert(offsetof(ParameterSet, gainDetectionLevel) == 1840);
static_assert(offsetof(ParameterSet, turnOffDelayMode) == 1844 &&
              offsetof(ParameterSet, turnOffDelay) == 1846);
static_assert(offsetof(ParameterSet, surroundDelay1) == 1848 &&
              offsetof(ParameterSet, surroundDelay2) == 1878);
static_assert(offsetof(ParameterSet, decoderGains) == 1880);
static_assert(offsetof(ParameterSet, useRearForSurround) == 1904);
static_assert(offsetof(ParameterSet, compressor) == 1906);
static_assert(offsetof(ParameterSet, limiters) == 1924);
static_assert(offsetof(ParameterSet, channels78Off) == 2116);

// Channel n (1..8) as the user sees it lives in record channelToRecord[n-1].
inline constexpr std::uint8_t channelToRecord[kOutputCount] = {2, 4, 6, 0, 3, 5, 7, 1};
// Record r is shown as channel recordToChannel[r].
inline constexpr std::uint8_t recordToChannel[kOutputCount] = {4, 8, 1, 5, 2, 6, 3, 7};
// Output EQ / routing list order: list entry k addresses record kChannelMap[k].
inline constexpr std::uint8_t kChannelMap[kOutputCount] = {7, 3, 0, 4, 1, 5, 2, 6};

// Input filter index i (0..12) -> record inside the set: 0..9 EQ bands, 10..12 bass/mid/treble.
inline FilterParams& InputFilter(ParameterSet& set, int index) {
    // The caller keeps the index within 0..12. Index 11 gives inputExtraFilters[1] at byte 24 of
    // the set, index 3 gives inputEqBands[3] at byte 104.
    return index >= kInputEqBands ? set.inputExtraFilters[index - kInputEqBands] : set.inputEqBands[index];
}
inline const FilterParams& InputFilter(const ParameterSet& set, int index) {
    return index >= kInputEqBands ? set.inputExtraFilters[index - kInputEqBands] : set.inputEqBands[index];
}

} // namespace sonalis
