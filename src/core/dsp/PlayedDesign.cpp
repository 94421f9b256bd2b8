#include "dsp/PlayedDesign.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace sonalis {

std::uint16_t StoredHzForPlayed(double playedHz, Transform transform, DesignUse use, double minHz,
                                double maxHz) {
    const double stored = std::round(playedHz * DesignRate(transform, use) / kPlayRate);
    if (!(stored >= minHz)) // also NaN
        return static_cast<std::uint16_t>(minHz);
    return static_cast<std::uint16_t>(std::min(stored, maxHz));
}

namespace {

// |x0 + x1 z^-1 + x2 z^-2|^2 on the unit circle as p0 + p1 u + p2 u^2 in u = sin^2(w/2): the
// constant term is |x0 + x1 + x2|^2 itself, so low frequencies lose no digits to cancellation.
struct Quadratic {
    double p0, p1, p2;
    double At(double u) const { return p0 + u * (p1 + u * p2); }
};
Quadratic PowerInHalfSine(double x0, double x1, double x2) {
    const double sum = x0 + x1 + x2;
    return {sum * sum, -4.0 * (x1 * (x0 + x2) + 4.0 * x0 * x2), 16.0 * x0 * x2};
}

double HalfSine2(double hz) {
    const double half = std::sin(std::numbers::pi * hz / kPlayRate);
    return half * half;
}

} // namespace

double PeakGainDb(const BiquadCoefficients& section, double fromHz, double toHz) {
    const BiquadValues v = ValuesOf(section);
    const Quadratic p = PowerInHalfSine(v.b0, v.b1, v.b2);
    const Quadratic q = PowerInHalfSine(1.0, v.a1, v.a2);
    const auto ratio = [&](double u) {
        const double den = q.At(u);
        return den > 0.0 ? p.At(u) / den : std::numeric_limits<double>::infinity();
    };
    const double uFrom = HalfSine2(fromHz), uTo = HalfSine2(toHz);
    double peak = std::max(ratio(uFrom), ratio(uTo));
    // Inside the band P/Q is stationary where P'Q - PQ' = 0, a quadratic in u (the cubic terms
    // cancel); a pole on the circle is a zero of Q and one of these points too.
    const double a = p.p2 * q.p1 - p.p1 * q.p2;
    const double b = 2.0 * (p.p2 * q.p0 - p.p0 * q.p2);
    const double c = p.p1 * q.p0 - p.p0 * q.p1;
    const auto consider = [&](double root) {
        if (root > uFrom && root < uTo)
            peak = std::max(peak, ratio(root));
    };
    const double scale = std::max({std::fabs(a), std::fabs(b), std::fabs(c)});
    if (scale > 0.0) {
        if (std::fabs(a) <= 1e-12 * scale) {
            if (b != 0.0)
                consider(-c / b);
        } else {
            const double disc = b * b - 4.0 * a * c;
            if (disc >= 0.0) {
                // The form that does not subtract nearly equal numbers, for both roots.
                const double t = -0.5 * (b + std::copysign(std::sqrt(disc), b));
                consider(t / a);
                if (t != 0.0)
                    consider(c / t);
            }
        }
    }
    if (std::isnan(peak) || std::isinf(peak))
        return std::numeric_limits<double>::infinity();
    if (!(peak > 0.0))
        return -std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(peak);
}

bool PlaysTooLoud(const BiquadCoefficients& section) {
    constexpr double kSlackDb = 1e-3;
    return PeakGainDb(section, kGuardFromHz, kGuardToHz) > kMaxDesignGainDb + kSlackDb;
}

} // namespace sonalis
