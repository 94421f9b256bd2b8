#pragma once
// Measurements for the auto EQ's tests and benchmark: what a microphone would
// record from a speaker in a car, played through a channel's filters.
#include "app/BlockBuilder.h"
#include "dsp/CoefficientGenerator.h"
#include "tune/Measurement.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

namespace sonalis::synthetic {

// 1/96-octave points 20 Hz .. 20 kHz: denser than the fit's grid and not on it.
inline std::vector<double> MeasurementPoints() {
    std::vector<double> hz;
    for (int k = 0; 20.0 * std::exp2(k / 96.0) < 19990.0; ++k)
        hz.push_back(20.0 * std::exp2(k / 96.0));
    hz.push_back(20000.0);
    return hz;
}

// Gain in dB of one section's words at `hz`, evaluated directly as a complex
// quotient: an independent reference for the fit's own evaluation.
inline double NaiveSectionDb(const BiquadCoefficients& c, double hz) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * hz / 49500.0);
    const std::complex<double> num =
        c.words[0] * 0x1p-28 + c.words[1] * 0x1p-28 * z1 + c.words[2] * 0x1p-28 * z1 * z1;
    const std::complex<double> den = 1.0 + c.words[3] * 0x1p-30 * z1 + c.words[4] * 0x1p-30 * z1 * z1;
    return 20.0 * std::log10(std::abs(num) / std::abs(den));
}

inline ICoefficientGenerator& Generator(Transform transform) {
    static BilinearGenerator bzt;
    static MatchedZGenerator mzt;
    static MixedGenerator mixed;
    ICoefficientGenerator* gens[3] = {&bzt, &mzt, &mixed};
    return *gens[static_cast<int>(transform)];
}

// Summed gain of the switched-on filters, designed by generator `transform`, at each of `hz`.
inline std::vector<double> FiltersDb(const FilterParams* filters, std::size_t count,
                                     const std::vector<double>& hz,
                                     Transform transform = Transform::Bilinear) {
    std::vector<double> db(hz.size(), 0.0);
    for (std::size_t i = 0; i < count; ++i) {
        if (filters[i].bypass)
            continue;
        BiquadCoefficients c{};
        DesignEqFilter(Generator(transform), filters[i], c);
        for (std::size_t k = 0; k < hz.size(); ++k)
            db[k] += NaiveSectionDb(c, hz[k]);
    }
    return db;
}

inline Measurement Measure(const std::vector<double>& hz, const std::vector<double>& speaker,
                           const FilterParams* filters, std::size_t count,
                           Transform transform = Transform::Bilinear) {
    const std::vector<double> eq = FiltersDb(filters, count, hz, transform);
    Measurement m;
    m.frequencyHz = hz;
    for (std::size_t k = 0; k < hz.size(); ++k)
        m.levelDb.push_back(speaker[k] + eq[k]);
    return m;
}

// A speaker in a cabin: a level, a gentle tilt, room modes of any frequency and
// Q (not on the amplifier's steps, analog peaks), and a little measurement ripple.
inline std::vector<double> CabinSpeaker(const std::vector<double>& hz, unsigned seed, int modes = 7) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> where(std::log(30.0), std::log(600.0));
    std::uniform_real_distribution<double> height(-9.0, 9.0), sharpness(0.8, 9.0), ripple(-0.3, 0.3);
    std::vector<double> db(hz.size(), 0.0);
    for (std::size_t k = 0; k < hz.size(); ++k)
        db[k] = 82.0 - 1.5 * std::log2(hz[k] / 100.0);
    for (int m = 0; m < modes; ++m) {
        const double f0 = std::exp(where(rng)), g = height(rng), q = sharpness(rng);
        const double v = std::pow(10.0, std::fabs(g) / 20.0);
        for (std::size_t k = 0; k < hz.size(); ++k) {
            // Analog peaking section |H(j w)| with w normalised to the centre.
            const double x = hz[k] / f0;
            const double re = 1.0 - x * x;
            const double boost = std::hypot(re, v * x / q) / std::hypot(re, x / q);
            db[k] += (g >= 0 ? 20.0 : -20.0) * std::log10(boost);
        }
    }
    for (double& d : db)
        d += ripple(rng);
    return db;
}

} // namespace sonalis::synthetic
