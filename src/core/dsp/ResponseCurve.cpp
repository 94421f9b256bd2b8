#include "dsp/ResponseCurve.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sonalis {

namespace {

// Per-section magnitude ratios are held inside [1e-20, 1e20] (+-200 dB). A stored record can be
// degenerate (a design that failed half way leaves zeroed words, a file can hold anything): a
// numerator or denominator of exactly 0 would otherwise give -inf, +inf or NaN, which the chart
// cannot scale. Real filters in Q31 never come near these limits.
constexpr double kMinRatio = 1e-20;
constexpr double kMaxRatio = 1e20;
// Floor for |N|^2 and |D|^2 before dividing: no division by zero, and 0/0 (a zero sitting on
// a pole) cancels to 0 dB. |N|^2 <= 24^2 and |D|^2 <= 5^2 for Q31 words, so n / kTiny is finite.
constexpr double kTiny = 1e-300;
// With ratios held within 1e+-20, a product of 15 sections stays inside the double range
// (1e+-300), so one logarithm serves up to 15 sections per point.
constexpr std::size_t kSectionsPerLog = 15;
// Each plotted point is held in the same range the chart is set up for.
constexpr double kMinDb = -200.0;
constexpr double kMaxDb = 200.0;

struct Grid {
    std::array<double, kCurvePoints> hz;
    // cos/sin of w and 2w with w = 2 pi f / 49500, for every grid point.
    std::array<double, kCurvePoints> c1, s1, c2, s2;
};

const Grid& TheGrid() {
    static const Grid grid = [] {
        Grid g{};
        const double last = static_cast<double>(kCurvePoints - 1);
        for (std::size_t k = 0; k < kCurvePoints; ++k)
            g.hz[k] = kCurveMinHz * std::pow(kCurveMaxHz / kCurveMinHz, static_cast<double>(k) / last);
        g.hz.front() = kCurveMinHz;
        g.hz.back() = kCurveMaxHz;
        for (std::size_t k = 0; k < kCurvePoints; ++k) {
            const double w = 2.0 * std::numbers::pi * g.hz[k] / kCurveSampleRate;
            g.c1[k] = std::cos(w);
            g.s1[k] = std::sin(w);
            g.c2[k] = std::cos(2.0 * w);
            g.s2[k] = std::sin(2.0 * w);
        }
        return g;
    }();
    return grid;
}

} // namespace

const std::array<double, kCurvePoints>& CurveFrequencies() {
    return TheGrid().hz;
}

void ComputeResponse(std::span<const BiquadCoefficients> sections, ResponseCurve& out) {
    const Grid& g = TheGrid();
    out.frequencyHz = g.hz;
    std::array<double, kCurvePoints>& sum = out.gainDb;
    sum.fill(0.0);

    std::array<double, kCurvePoints> product;
    for (std::size_t first = 0; first < sections.size(); first += kSectionsPerLog) {
        product.fill(1.0);
        const std::size_t end = std::min(sections.size(), first + kSectionsPerLog);
        for (std::size_t s = first; s < end; ++s) {
            const std::int32_t* w = sections[s].words;
            // Exact powers of two: b = word / 2^28, a = word / 2^30.
            const double b0 = std::ldexp(static_cast<double>(w[0]), -28);
            const double b1 = std::ldexp(static_cast<double>(w[1]), -28);
            const double b2 = std::ldexp(static_cast<double>(w[2]), -28);
            const double a1 = std::ldexp(static_cast<double>(w[3]), -30);
            const double a2 = std::ldexp(static_cast<double>(w[4]), -30);
            for (std::size_t k = 0; k < kCurvePoints; ++k) {
                const double nr = b0 + b1 * g.c1[k] + b2 * g.c2[k];
                const double ni = b1 * g.s1[k] + b2 * g.s2[k];
                const double dr = 1.0 + a1 * g.c1[k] + a2 * g.c2[k];
                const double di = a1 * g.s1[k] + a2 * g.s2[k];
                const double n = std::max(nr * nr + ni * ni, kTiny);
                const double d = std::max(dr * dr + di * di, kTiny);
                product[k] *= std::clamp(n / d, kMinRatio, kMaxRatio);
            }
        }
        for (std::size_t k = 0; k < kCurvePoints; ++k)
            sum[k] += 10.0 * std::log10(product[k]);
    }
    for (double& db : sum)
        db = std::clamp(db, kMinDb, kMaxDb);
}

} // namespace sonalis
