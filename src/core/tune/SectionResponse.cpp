#include "tune/SectionResponse.h"

#include "dsp/CurveKernels.h"
#include "dsp/ResponseCurve.h"

#include <algorithm>
#include <cmath>

namespace sonalis {
namespace {

// The fit scores thousands of candidates and picks among near-equal ones, where the last bits
// of a score can turn its choice: it keeps plain scalar code, rather than the vector copies of
// the plot, whose last bits differ between instruction sets and optimisation levels. Floored as
// every magnitude of stored sections is.
template <bool Add>
void Evaluate(const CResponseGrid& grid, const BiquadCoefficients& section, std::span<double> db) {
    const BiquadValues v = ValuesOf(section);
    const double *c1 = grid.c1(), *s1 = grid.s1(), *c2 = grid.c2(), *s2 = grid.s2();
    const std::size_t n = std::min(grid.size(), db.size());
    for (std::size_t k = 0; k < n; ++k) {
        const double nr = v.b0 + v.b1 * c1[k] + v.b2 * c2[k];
        const double ni = v.b1 * s1[k] + v.b2 * s2[k];
        const double dr = 1.0 + v.a1 * c1[k] + v.a2 * c2[k];
        const double di = v.a1 * s1[k] + v.a2 * s2[k];
        const double g = kernels::kDbPerNeper * std::log((nr * nr + ni * ni + kSectionPowerFloor) /
                                                         (dr * dr + di * di + kSectionPowerFloor));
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
    std::vector<double> db(hz.size());
    SectionsGainDb(sections, grid.c1(), grid.s1(), db.size(), db.data());
    // Held as the plotted curves are.
    for (double& v : db)
        v = std::clamp(v, kCurveMinDb, kCurveMaxDb);
    return db;
}

} // namespace sonalis
