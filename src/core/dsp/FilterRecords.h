#pragma once
// The filter records the generators design from. They sit at the bottom of the
// core, so the DSP code needs nothing of the sets that hold them.
#include <cstddef>
#include <cstdint>

namespace sonalis {

enum FilterKind : std::uint8_t { kHighShelf = 0, kLowShelf = 1, kPeak = 2 };
enum PassMode : std::uint8_t { kHighPass = 0, kLowPass = 1 };

struct FilterParams {
    std::uint8_t kind;
    std::uint8_t reserved;
    std::uint16_t frequency;
    float gain;
    float quality;
    std::uint8_t bypass;
    std::uint8_t pad[3];
};
static_assert(sizeof(FilterParams) == 16);
static_assert(offsetof(FilterParams, frequency) == 2 && offsetof(FilterParams, gain) == 4);
static_assert(offsetof(FilterParams, quality) == 8 && offsetof(FilterParams, bypass) == 12);

struct CrossoverParams {
    std::uint8_t enabled;
    std::uint8_t passMode;
    std::uint16_t frequency;
    std::uint8_t order;
    std::uint8_t pad;
};
static_assert(sizeof(CrossoverParams) == 6);
static_assert(offsetof(CrossoverParams, frequency) == 2 && offsetof(CrossoverParams, order) == 4);

} // namespace sonalis
