/*
 * Turns gains, delays and routing sources into the integer words of the block, and gain words back
 * into dB. Gains go through one table, sorted from loud to silent, which EncodeGain and DecodeGain
 * both scan for the first entry not above their input. The other conversions are plain arithmetic
 * that ends in SaturatingTrunc, so NaN and oversized values still give a defined result.
 */
#include "app/Encoding.h"

#include <array>
#include <cmath>
#include <limits>

namespace sonalis {
namespace {

std::array<GainTableEntry, kGainTableSize> MakeGainTable() {
    std::array<GainTableEntry, kGainTableSize> table{};
    for (int i = 0; i < kGainTableSize - 1; ++i) {
        // Entries fall by 0.5 dB from 42 dB, as factors with 24 fractional bits: i = 84 is 0 dB
        // and gives 16777216.
        const double factor = std::round(std::pow(10.0, (42.0 - 0.5 * i) / 20.0) * 16777216.0);
        // The dB value is recomputed from the rounded factor, so it describes the integer word
        // itself, to a tenth.
        const double db = std::round(20.0 * std::log10(factor / 16777216.0) * 10.0) / 10.0;
        table[i] = {static_cast<float>(db), static_cast<std::uint32_t>(factor)};
    }
    table[kGainTableSize - 1] = {-120.0f, 0};
    return table;
}

// Filled during static initialization, so static initializers in other source files must not rely
// on it.
const std::array<GainTableEntry, kGainTableSize> kGainTable = MakeGainTable();

// Totals built from tenths (for example -0.3 + 2.3) miss the 0.5 dB grid by a
// few float ulps; without this tolerance they would drop a whole grid step.
constexpr float kGridTolerance = 1e-3f;

// Float to integer without undefined behaviour on NaN or out-of-range values.
template <typename Int> Int SaturatingTrunc(double value) {
    if (std::isnan(value))
        return 0;
    const double t = std::trunc(value);
    // Comparing before the cast matters, since casting an out-of-range double is undefined. For
    // int8, 200 gives 127; for unsigned types, negatives give 0.
    if (t <= static_cast<double>(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    if (t >= static_cast<double>(std::numeric_limits<Int>::max()))
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(t);
}

} // namespace

const GainTableEntry* GainTable() {
    return kGainTable.data();
}

std::uint32_t EncodeGain(float totalDb) {
    float gain = std::isnan(totalDb) ? 0.0f : totalDb;
    if (gain < kMinTotalGainDb)
        gain = kMinTotalGainDb;
    if (gain > kMaxTotalGainDb)
        gain = kMaxTotalGainDb;
    // Picks the grid step at or below the gain: -3.3 dB skips -3.0 and takes -3.5.
    for (const auto& entry : kGainTable)
        if (entry.db <= gain + kGridTolerance)
            return entry.factor;
    return kGainTable.back().factor;
}

float DecodeGain(std::uint32_t code) {
    // Compared as signed, a word with its top bit set is negative, lies below every factor and
    // decodes as the silent last entry.
    const auto signedCode = static_cast<std::int32_t>(code);
    for (int i = 1; i < kGainTableSize; ++i)
        if (static_cast<std::int32_t>(kGainTable[i].factor) <= signedCode)
            return kGainTable[i].db;
    return kGainTable.back().db;
}

std::uint32_t DelayToSamples(float totalMs) {
    // Adding 0.5 before truncation rounds to the nearest sample at 49500 Hz: 1 ms is 49.5 samples
    // and gives 50.
    const double samples = static_cast<double>(totalMs) * 49500.0 / 1000.0 + 0.5;
    if (!(samples > 0.0))
        return 0; // negative, zero or NaN
    return SaturatingTrunc<std::uint32_t>(samples);
}

std::uint16_t TurnOffDelaySamples(std::uint16_t ms) {
    const float product = static_cast<float>(ms * 49500.0 / 1000.0);
    // The 16-bit result saturates: 1323 ms gives 65489, while 1324 ms and more give 65535.
    return SaturatingTrunc<std::uint16_t>(static_cast<double>(product) + 0.5);
}

// Fractions drop toward zero, so -3.5 becomes -3 and 3.5 becomes 3.
std::int8_t WholeDb8(float db) {
    return SaturatingTrunc<std::int8_t>(db);
}
std::int16_t WholeDb16(float db) {
    return SaturatingTrunc<std::int16_t>(db);
}

// With surround off, several sources share one code (6 and 3 both give 11), so the source cannot
// be recovered from the code.
std::uint32_t RoutingCode(std::uint8_t source, bool surroundOff) {
    if (!surroundOff)
        return source;
    switch (source) {
    case 1:
    case 4:
        return 9;
    case 2:
    case 5:
        return 10;
    case 3:
    case 6:
    case 7:
    case 8:
        return 11;
    default:
        return source;
    }
}

} // namespace sonalis
