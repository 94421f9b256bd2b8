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

} // namespace sonalis
