#pragma once
// Unit conversions shared by the conversions, the block packer and the loader.
#include <cstdint>

namespace sonalis {

inline constexpr int kGainTableSize = 326;
inline constexpr float kMinTotalGainDb = -6.0f;
inline constexpr float kMaxTotalGainDb = 18.0f;
inline constexpr double kSamplesPerMs = 49.5;

struct GainTableEntry {
    float db;
    std::uint32_t factor; // unsigned Q8.24
};
// 326 entries in falling order: 42.0 dB down to -119.9 dB, then -120 dB with factor 0.
const GainTableEntry* GainTable();

// Total gain (dB) -> Q8.24 code, clamped to -6..18 dB, rounded down to the 0.5 dB grid.
std::uint32_t EncodeGain(float totalDb);
// Q8.24 code -> dB, searching from entry 1 on, the code compared as signed.
float DecodeGain(std::uint32_t code);
// (delay + group delay) in ms -> samples at 49.5 per ms, rounded to nearest.
std::uint32_t DelayToSamples(float totalMs);
// Turn-off delay in ms -> samples (product rounded to single precision first).
std::uint16_t TurnOffDelaySamples(std::uint16_t ms);
// Float dB -> whole dB truncated toward zero, saturated to the byte/word range.
std::int8_t WholeDb8(float db);
std::int16_t WholeDb16(float db);
// Routing source -> code sent to the target (remapped while surround is off).
std::uint32_t RoutingCode(std::uint8_t source, bool surroundOff);

} // namespace sonalis
