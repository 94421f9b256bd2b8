/*
 * Describes the wanted response as a shape and moves it to a measurement's level. BandGrid spaces
 * points evenly in log-frequency, so each octave of the band weighs about the same in the means
 * that PlacedTarget takes of measurement and shape. The difference of the means is then added to
 * the shape at the caller's own frequencies.
 */
#include "tune/Target.h"

#include <cmath>
#include <numeric>

namespace sonalis {

std::vector<double> TargetShape(const TargetCurve& target, std::span<const double> hz) {
    switch (target.kind) {
    case TargetCurve::Kind::Flat:
        return std::vector<double>(hz.size(), 0.0);
    case TargetCurve::Kind::File:
        return LevelsAt(target.file, hz);
    case TargetCurve::Kind::House:
        break;
    }
    std::vector<double> out(hz.size(), 0.0);
    for (std::size_t i = 0; i < hz.size(); ++i) {
        // With 6 dB at 80 Hz this adds 4.8 dB at 40 Hz, 3 dB at 80 Hz and 1.2 dB at 160 Hz.
        const double below = hz[i] / target.lowCornerHz;
        out[i] = target.lowRiseDb / (1.0 + below * below);
        if (hz[i] > target.highCornerHz)
            out[i] += target.highTiltDbPerDecade * std::log10(hz[i] / target.highCornerHz);
    }
    return out;
}

std::vector<double> BandGrid(double fromHz, double toHz) {
    std::vector<double> grid;
    // The negated comparisons also turn away NaN; equal bounds pass and give the single point
    // toHz.
    if (!(fromHz > 0) || !(toHz >= fromHz))
        return grid;
    const double steps = 48.0 * std::log2(toHz / fromHz);
    // The last step closer than a tenth of a step to the top is the top itself.
    const int whole = static_cast<int>(std::floor(steps + 0.9));
    // 10.05 steps give whole = 10, so the last gap is 1.05 steps; 10.2 steps give 11 and a last
    // gap of 0.2.
    for (int k = 0; k < whole; ++k)
        grid.push_back(fromHz * std::exp2(k / 48.0));
    grid.push_back(toHz);
    return grid;
}

std::vector<double> PlacedTarget(const TargetCurve& target, const Measurement& measurement, double fromHz,
                                 double toHz, std::span<const double> hz) {
    std::vector<double> out = TargetShape(target, hz);
    const std::vector<double> grid = BandGrid(fromHz, toHz);
    // An empty grid would make the mean below divide by zero.
    if (grid.empty() || measurement.empty())
        return out;
    const std::vector<double> levels = LevelsAt(measurement, grid);
    const std::vector<double> shape = TargetShape(target, grid);
    const double offset = (std::accumulate(levels.begin(), levels.end(), 0.0) -
                           std::accumulate(shape.begin(), shape.end(), 0.0)) /
                          static_cast<double>(grid.size());
    for (double& v : out)
        v += offset;
    return out;
}

} // namespace sonalis
