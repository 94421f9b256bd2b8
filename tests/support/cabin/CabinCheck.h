#pragma once
// How near a measured impulse response comes to the virtual cabin's formula.
#include "CabinModel.h"
#include "tune/SweepMeasurement.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <utility>
#include <vector>

namespace sonalis::test {

// The response the impulse holds at `hz`, phase measured from its time zero:
// a direct transform from 240 ms before (the band edges ring that early) to
// 500 ms after it.
inline std::complex<double> ResponseAt(const SweepResult& r, double t0, double hz) {
    const double w = 2.0 * std::numbers::pi * hz / r.sampleRateHz;
    const std::ptrdiff_t from = std::ptrdiff_t(t0 - 0.24 * r.sampleRateHz);
    const std::ptrdiff_t to = std::ptrdiff_t(t0 + 0.5 * r.sampleRateHz);
    std::complex<double> sum = 0.0;
    for (std::ptrdiff_t n = std::max<std::ptrdiff_t>(from, 0); n < to; ++n)
        sum += r.impulse[std::size_t(n)] * std::polar(1.0, -w * (double(n) - t0));
    return sum;
}

inline std::vector<double> CheckFrequencies() {
    std::vector<double> hz;
    for (double f = 20.0; f <= 20000.0 * 1.0001; f *= std::pow(2.0, 1.0 / 3.0))
        hz.push_back(std::min(f, 20000.0));
    return hz;
}

// Largest level (dB) and phase (degrees) error of the measurement against the cabin's formula.
inline std::pair<double, double> CabinErrors(const SweepResult& r, const CabinModel& cabin, bool phase = true) {
    double worstDb = 0.0, worstDeg = 0.0;
    for (double hz : CheckFrequencies()) {
        const std::complex<double> ratio = ResponseAt(r, r.timeZero.value_or(0.0), hz) / cabin.Response(hz);
        worstDb = std::max(worstDb, std::fabs(20.0 * std::log10(std::abs(ratio))));
        if (phase)
            worstDeg = std::max(worstDeg, std::fabs(std::arg(ratio)) * 180.0 / std::numbers::pi);
    }
    return {worstDb, worstDeg};
}

} // namespace sonalis::test
