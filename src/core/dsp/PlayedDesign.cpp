#include "dsp/PlayedDesign.h"

#include <algorithm>
#include <cmath>
#include <complex>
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

// |N(e^jw)|^2 and |D(e^jw)|^2 of a section, evaluated directly (no cancellation near 0 Hz).
double PowerGain(const BiquadValues& v, double w) {
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2.0 * w);
    const double num = std::norm(v.b0 + v.b1 * z1 + v.b2 * z2);
    const double den = std::norm(1.0 + v.a1 * z1 + v.a2 * z2);
    if (!(den > 0.0))
        return std::numeric_limits<double>::infinity();
    return num / den;
}

// The coefficients of |x0 + x1 z^-1 + x2 z^-2|^2 on the unit circle as p0 + p1 c + p2 c^2, c = cos w.
struct Quadratic {
    double p0, p1, p2;
};
Quadratic PowerInCos(double x0, double x1, double x2) {
    // |.|^2 = x0^2 + x1^2 + x2^2 + 2 (x0 x1 + x1 x2) cos w + 2 x0 x2 cos 2w, and cos 2w = 2c^2 - 1.
    return {x0 * x0 + x1 * x1 + x2 * x2 - 2.0 * x0 * x2, 2.0 * (x0 * x1 + x1 * x2), 4.0 * x0 * x2};
}

} // namespace

double PeakGainDb(const BiquadCoefficients& section, double fromHz, double toHz) {
    const BiquadValues v = ValuesOf(section);
    const double wFrom = 2.0 * std::numbers::pi * fromHz / kPlayRate;
    const double wTo = 2.0 * std::numbers::pi * toHz / kPlayRate;
    double peak = std::max(PowerGain(v, wFrom), PowerGain(v, wTo));
    // Inside the band the ratio P(c) / Q(c) is stationary where P'Q - PQ' = 0, a quadratic in c
    // (the cubic terms cancel); a pole on the circle is a zero of Q and one of these points too.
    const Quadratic p = PowerInCos(v.b0, v.b1, v.b2);
    const Quadratic q = PowerInCos(1.0, v.a1, v.a2);
    const double a = p.p2 * q.p1 - p.p1 * q.p2;
    const double b = 2.0 * (p.p2 * q.p0 - p.p0 * q.p2);
    const double c = p.p1 * q.p0 - p.p0 * q.p1;
    const double cLow = std::cos(wTo), cHigh = std::cos(wFrom);
    const auto consider = [&](double root) {
        if (root > cLow && root < cHigh)
            peak = std::max(peak, PowerGain(v, std::acos(root)));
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
