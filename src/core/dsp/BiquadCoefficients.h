#pragma once
#include <cstdint>

namespace sonalis {

// One second-order section as the amplifier takes it: Q31 words holding
// b0/8, b1/8, b2/8, a1/2, a2/2 of H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
struct BiquadCoefficients {
    std::int32_t words[5];
    bool operator==(const BiquadCoefficients&) const = default;
};
static_assert(sizeof(BiquadCoefficients) == 20);

// The section's own coefficients from its words: b = word / 2^28, a = word / 2^30.
struct BiquadValues {
    double b0, b1, b2, a1, a2;
};
constexpr BiquadValues ValuesOf(const BiquadCoefficients& c) {
    constexpr double kB = 0x1p-28;
    constexpr double kA = 0x1p-30;
    const std::int32_t* w = c.words;
    return {w[0] * kB, w[1] * kB, w[2] * kB, w[3] * kA, w[4] * kA};
}

} // namespace sonalis
