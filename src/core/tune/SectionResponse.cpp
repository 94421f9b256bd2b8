/*
 * Evaluates stored biquads in dB at the frequencies of a prepared grid. A single section goes
 * straight from its words to a power ratio and its logarithm, using the grid's c1, s1, c2 and s2
 * tables, and either replaces or adds to the caller's buffer. A whole chain goes through
 * ChainResponse as complex values and is turned into dB once at the end.
 */
#include "tune/SectionResponse.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sonalis {
namespace {

// As the plot: |N|^2 and |D|^2 floored so that a degenerate record (zero words)
// reads as a deep notch or a high peak instead of an infinity.
constexpr double kFloor = 1e-30;
// Lets the natural logarithm of a power ratio give dB: a ratio of 2 is 4.343 * 0.693 = 3.01 dB.
constexpr double kDbPerNeper = 10.0 / std::numbers::ln10;

template <bool Add>
void Evaluate(const CResponseGrid& grid, const BiquadCoefficients& section, std::span<double> db) {
    const BiquadValues v = ValuesOf(section);
    const double *c1 = grid.c1(), *s1 = grid.s1(), *c2 = grid.c2(), *s2 = grid.s2();
    // The shorter length counts, so surplus entries of db stay untouched.
    const std::size_t n = std::min(grid.size(), db.size());
    for (std::size_t k = 0; k < n; ++k) {
        const double nr = v.b0 + v.b1 * c1[k] + v.b2 * c2[k];
        const double ni = v.b1 * s1[k] + v.b2 * s2[k];
        const double dr = 1.0 + v.a1 * c1[k] + v.a2 * c2[k];
        const double di = v.a1 * s1[k] + v.a2 * s2[k];
        // With all b words zero and a denominator of 1 this gives -300 dB.
        const double g = kDbPerNeper * std::log((nr * nr + ni * ni + kFloor) / (dr * dr + di * di + kFloor));
        if constexpr (Add)
            db[k] += g;
        else
            db[k] = g;
    }
}

} // namespace

void SectionGrid::Response(const BiquadCoefficients& section, std::span<double> db) const {
    Evaluate<false>(grid_, section, db);
}

void SectionGrid::AddResponse(const BiquadCoefficients& section, std::span<double> db) const {
    Evaluate<true>(grid_, section, db);
}

std::vector<double> SectionsResponseAt(std::span<const BiquadCoefficients> sections,
                                       std::span<const double> hz) {
    const CResponseGrid grid(hz);
    std::vector<Complex> h(hz.size()), ht(hz.size());
    ChainResponse(grid, sections, h, ht);
    std::vector<double> db(hz.size());
    MagnitudeDb(h, db);
    return db;
}

} // namespace sonalis
