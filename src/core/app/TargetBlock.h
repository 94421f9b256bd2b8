/*
 * Lays out one sound set as a single flat structure without pointers: a size word, two input
 * records, the output records, then the settings shared by the whole amplifier and the per-output
 * extras. No packing directive is used, so the layout rests on natural alignment plus the named
 * reserved members. The parameter and coefficient types are embedded directly, so resizing one of
 * them also moves what follows, and the assertions then stop the build.
 */
#pragma once
// Packed image of one sound set as the amplifier's firmware takes it. This is
// a wire format: every offset is fixed and checked at compile time.
#include "app/ParameterSet.h"
#include "dsp/BiquadCoefficients.h"

#include <cstddef>
#include <cstdint>

namespace sonalis {

// Written as a number rather than taken from sizeof, so that an accidental change of the structure
// fails the size assertion instead of silently changing the message length.
inline constexpr std::uint32_t kTargetBlockSize = 3384;
inline constexpr std::size_t kDigestSize = 16;
inline constexpr std::size_t kLiveMessageSize = kTargetBlockSize + kDigestSize; // 3400

struct InputBlock {
    std::int16_t inputGain;      // whole dB
    std::uint8_t eqBypass;       // 1 = input EQ off
    std::int8_t filterGains[13]; // bass, mid, treble, then bands 0..9, whole dB
};
static_assert(sizeof(InputBlock) == 16);

// Byte of input filter `index` (0..9 bands, 10..12 bass/mid/treble) in InputBlock::filterGains.
constexpr int InputGainPosition(int index) {
    // The tone filters come last by index but first in the bytes: index 10 gives 0, index 0 gives
    // 3 and index 9 gives 12. The index must be 0..12, as 13 would give 3, the byte of band 0.
    return index >= kInputEqBands ? index - kInputEqBands : index + kInputToneFilters;
}
static_assert(offsetof(InputBlock, filterGains) == 3);

// One output's record. Parameters and the coefficients designed from them travel together, so an
// edit of a filter or crossover has to update both.
struct OutputBlock {
    std::uint32_t reserved0;
    std::uint32_t gainCode;
    std::uint8_t mute;
    std::uint8_t invertPhase;
    std::uint8_t reserved1[2];
    std::uint32_t delaySamples;
    FilterParams filters[kFiltersPerOutput];
    CrossoverParams crossovers[2];
    BiquadCoefficients crossoverCoefficients[2];
    // Occupies bytes 196 to 199, between the crossover words (156 plus 2 times 20) and the filter
    // words at 200.
    std::uint32_t reserved2;
    BiquadCoefficients filterCoefficients[kFiltersPerOutput];
};
static_assert(sizeof(OutputBlock) == 360);
static_assert(offsetof(OutputBlock, gainCode) == 4 && offsetof(OutputBlock, mute) == 8);
static_assert(offsetof(OutputBlock, invertPhase) == 9 && offsetof(OutputBlock, delaySamples) == 12);
static_assert(offsetof(OutputBlock, filters) == 16 && offsetof(OutputBlock, crossovers) == 144);
static_assert(offsetof(OutputBlock, crossoverCoefficients) == 156);
static_assert(offsetof(OutputBlock, filterCoefficients) == 200);

// The seven 16-bit fields take 14 bytes and reserved0 rounds them up to 16, where the coefficients
// start. Named filler is carried by member copies, which compiler padding need not be.
struct CompressorBlock {
    std::int16_t pone;
    std::int16_t compressorGain;
    std::int16_t compressorLowerLimit;
    std::int16_t expanderFactor;
    std::int16_t expanderUpperLimit;
    std::uint16_t attackTime;
    std::uint16_t releaseTime;
    std::uint8_t reserved0[2];
    BiquadCoefficients highPass;
    BiquadCoefficients lowPass;
    std::uint8_t compressorEnabled;
    std::uint8_t reserved1[3];
};
static_assert(sizeof(CompressorBlock) == 60);
static_assert(offsetof(CompressorBlock, highPass) == 16 && offsetof(CompressorBlock, lowPass) == 36);
static_assert(offsetof(CompressorBlock, compressorEnabled) == 56);

struct TargetBlock {
    std::uint32_t blockSize;
    InputBlock input[2];
    OutputBlock outputs[kOutputCount];
    std::uint32_t routingCodes[kOutputCount];
    std::uint32_t roomSize;
    std::uint32_t surroundMode;
    // Whole dB up to 0, hence signed; powerampGain and suppressionStep are step numbers counted
    // from 0.
    std::int8_t preampGain;
    std::uint8_t powerampGain;
    std::int8_t lineInGain;
    std::uint8_t suppressionStep;
    std::int32_t gainDetectionLevel;
    std::uint8_t turnOffDelayMode;
    std::uint8_t reserved0;
    std::uint16_t turnOffDelaySamples;
    std::uint16_t turnOffDelayMs;
    // A single value, while a set keeps one for each surround mode and room size; changing either
    // choice means packing it again.
    std::uint16_t surroundDelay1;
    std::uint16_t surroundDelay2;
    // Holds only the gains of the surround mode in use, so the other modes cannot be recovered
    // from a block.
    std::int16_t decoderGains[kDecoderGainsPerMode];
    std::uint8_t useRearForSurround;
    std::uint8_t reserved1;
    // Both records receive the same value when a compressor field is edited.
    CompressorBlock compressor[2];
    std::uint16_t compressorCrossover[2];
    LimiterParams limiters[kOutputCount];
    std::uint8_t channels78Off;
    std::uint8_t reserved2[3];
    // Signed, in finer units than whole dB: -6.5 dB is stored as -65. Likewise a delay of 2.5 ms
    // is 25 in outputDelay.
    std::int32_t outputGain[kOutputCount];   // tenths of a dB
    std::uint32_t outputDelay[kOutputCount]; // tenths of a ms
    std::uint8_t outputGainGroup[kOutputCount];
    std::uint8_t outputDelayGroup[kOutputCount];
};
static_assert(sizeof(TargetBlock) == kTargetBlockSize);
static_assert(offsetof(TargetBlock, input) == 4);
static_assert(offsetof(TargetBlock, outputs) == 36);
// Follows from 36 plus eight output records of 360 bytes each, so a size change in OutputBlock
// shifts everything from here on eightfold.
static_assert(offsetof(TargetBlock, routingCodes) == 2916);
static_assert(offsetof(TargetBlock, roomSize) == 2948 && offsetof(TargetBlock, surroundMode) == 2952);
static_assert(offsetof(TargetBlock, preampGain) == 2956 && offsetof(TargetBlock, powerampGain) == 2957);
static_assert(offsetof(TargetBlock, lineInGain) == 2958 && offsetof(TargetBlock, suppressionStep) == 2959);
static_assert(offsetof(TargetBlock, gainDetectionLevel) == 2960);
static_assert(offsetof(TargetBlock, turnOffDelayMode) == 2964);
static_assert(offsetof(TargetBlock, turnOffDelaySamples) == 2966 &&
              offsetof(TargetBlock, turnOffDelayMs) == 2968);
static_assert(offsetof(TargetBlock, surroundDelay1) == 2970 && offsetof(TargetBlock, surroundDelay2) == 2972);
static_assert(offsetof(TargetBlock, decoderGains) == 2974);
static_assert(offsetof(TargetBlock, useRearForSurround) == 2982);
static_assert(offsetof(TargetBlock, compressor) == 2984);
static_assert(offsetof(TargetBlock, compressorCrossover) == 3104);
static_assert(offsetof(TargetBlock, limiters) == 3108);
static_assert(offsetof(TargetBlock, channels78Off) == 3300);
static_assert(offsetof(TargetBlock, outputGain) == 3304 && offsetof(TargetBlock, outputDelay) == 3336);
static_assert(offsetof(TargetBlock, outputGainGroup) == 3368 &&
              offsetof(TargetBlock, outputDelayGroup) == 3376);

} // namespace sonalis
