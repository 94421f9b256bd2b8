#pragma once
// A design as the amplifier plays it. The amplifier runs every section at
// 49500 Hz, while the crossovers of every transform and the matched-z and mixed
// equalisers place their frequencies for 44100 Hz: those play 49500 / 44100
// (about 12 %) higher than their stored frequency. The stored words and
// frequencies stay as they are (files and the amplifier rely on them); these
// helpers say where a design plays, which stored frequency plays where the
// user wants, and whether a design would play far too loud.
#include "dsp/BiquadCoefficients.h"
#include "dsp/CoefficientGenerator.h"

#include <cstdint>

namespace sonalis {

inline constexpr double kPlayRate = 49500.0;    // what the amplifier runs every section at
inline constexpr double kNominalRate = 44100.0; // what most designs are worked out for

enum class DesignUse : std::uint8_t { Crossover, Equaliser };

// The sample rate `transform` designs a filter of `use` for.
constexpr double DesignRate(Transform transform, DesignUse use) {
    // Only the bilinear equaliser is prewarped for the rate it plays at.
    return transform == Transform::Bilinear && use == DesignUse::Equaliser ? kPlayRate : kNominalRate;
}

// Where a stored (design) frequency plays, in Hz.
constexpr double PlayedHz(double storedHz, Transform transform, DesignUse use) {
    return storedHz * kPlayRate / DesignRate(transform, use);
}

// Where a stored frequency plays, to the nearest whole Hz (as read-outs show it).
constexpr double PlayedWholeHz(double storedHz, Transform transform, DesignUse use) {
    const double played = PlayedHz(storedHz, transform, use);
    const auto whole = static_cast<long long>(played < 0.0 ? played - 0.5 : played + 0.5);
    return static_cast<double>(whole);
}

// The whole stored frequency, from `minHz` to `maxHz`, that plays nearest to `playedHz`.
std::uint16_t StoredHzForPlayed(double playedHz, Transform transform, DesignUse use, double minHz,
                                double maxHz);

// A section louder than this anywhere from kGuardFromHz to kGuardToHz (as played) is refused like
// one that leaves the number range: nothing any set asks for comes near it (boosts end at +18 dB),
// while an unnormalised design (a matched-z low-pass) reaches +90 dB.
inline constexpr double kMaxDesignGainDb = 30.0;
inline constexpr double kGuardFromHz = 10.0;
inline constexpr double kGuardToHz = 24000.0;

// The largest gain of `section` from `fromHz` to `toHz` at kPlayRate, in dB: exact, not sampled
// (|H|^2 is a ratio of two quadratics in sin^2(w/2), so its extremes are at the ends or where a
// quadratic vanishes). +infinity when a pole lies on the band or the words describe no number.
double PeakGainDb(const BiquadCoefficients& section, double fromHz, double toHz);

// True when the section plays louder than kMaxDesignGainDb in the guarded band. A boost of
// exactly +30 dB passes: the slack covers its single-precision gain and truncated words.
bool PlaysTooLoud(const BiquadCoefficients& section);

} // namespace sonalis
