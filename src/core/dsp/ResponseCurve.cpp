#include "dsp/ResponseCurve.h"

#include "dsp/ChannelResponse.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sonalis {

namespace {

// |N|^2 and |D|^2 of each section are floored at 1e-30 (|N|, |D| of 1e-15). A stored record can
// be degenerate (a design that failed half way leaves zeroed words, a file can hold anything): an
// exact zero would otherwise give -inf, +inf or NaN (0/0), which the chart cannot scale. With
// the floor a vanishing numerator reads as a very deep notch, a vanishing denominator as a very
// high peak, and a zero sitting on a pole cancels to 0 dB. Q31 words never produce a non-zero
// magnitude anywhere near the floor on this grid, so real filters are unaffected.
constexpr double kFloor = 1e-30;
// Numerator and denominator are multiplied up over several sections so that one division and
// one logarithm serve them all. For Q31 words |N|^2 <= 24^2 and |D|^2 <= 5^2, so over 9 sections
// both products stay within [1e-270, 1e25] and their quotient within the double range.
constexpr std::size_t kSectionsPerLog = 9;
// Points evaluated together: enough for the compiler to keep them in vector registers.
constexpr std::size_t kBlock = 8;
static_assert(kCurvePoints % kBlock == 0);
// 10 log10(x) through the natural logarithm, which the C library computes several times faster.
constexpr double kDbPerNeper = 10.0 / std::numbers::ln10;

struct Grid {
    std::array<double, kCurvePoints> hz;
    // cos/sin of w and 2w with w = 2 pi f / 49500, for every grid point.
    std::array<double, kCurvePoints> c1, s1, c2, s2;
};

const Grid& TheGrid() {
    static const Grid grid = [] {
        Grid g{};
        const std::vector<double> hz = LogSpacedHz(kCurvePoints, kCurveMinHz, kCurveMaxHz);
        std::copy(hz.begin(), hz.end(), g.hz.begin());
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

    std::array<BiquadValues, kSectionsPerLog> batch;

    for (std::size_t first = 0; first == 0 || first < sections.size(); first += kSectionsPerLog) {
        const std::size_t count = std::min(kSectionsPerLog, sections.size() - first);
        for (std::size_t s = 0; s < count; ++s)
            batch[s] = ValuesOf(sections[first + s]);
        for (std::size_t base = 0; base < kCurvePoints; base += kBlock) {
            double num[kBlock];
            double den[kBlock];
            for (std::size_t j = 0; j < kBlock; ++j)
                num[j] = den[j] = 1.0;
            for (std::size_t s = 0; s < count; ++s) {
                const BiquadValues& c = batch[s];
                for (std::size_t j = 0; j < kBlock; ++j) {
                    const std::size_t k = base + j;
                    const double nr = c.b0 + c.b1 * g.c1[k] + c.b2 * g.c2[k];
                    const double ni = c.b1 * g.s1[k] + c.b2 * g.s2[k];
                    const double dr = 1.0 + c.a1 * g.c1[k] + c.a2 * g.c2[k];
                    const double di = c.a1 * g.s1[k] + c.a2 * g.s2[k];
                    const double n = nr * nr + ni * ni;
                    const double d = dr * dr + di * di;
                    num[j] *= n + kFloor;
                    den[j] *= d + kFloor;
                }
            }
            for (std::size_t j = 0; j < kBlock; ++j) {
                const double db = kDbPerNeper * std::log(num[j] / den[j]);
                out.gainDb[base + j] = first == 0 ? db : out.gainDb[base + j] + db;
            }
        }
    }
    for (double& db : out.gainDb)
        db = std::clamp(db, kCurveMinDb, kCurveMaxDb);
}

} // namespace sonalis
