#include "tune/SectionResponse.h"

#include "dsp/ResponseCurve.h"

#include <algorithm>

namespace sonalis {

void SectionGrid::Response(const BiquadCoefficients& section, std::span<double> db) const {
    SectionsGainDb({&section, 1}, grid_.c1(), grid_.s1(), std::min(grid_.size(), db.size()), db.data());
}

void SectionGrid::AddResponse(const BiquadCoefficients& section, std::span<double> db) const {
    SectionsGainDb({&section, 1}, grid_.c1(), grid_.s1(), std::min(grid_.size(), db.size()), db.data(), true);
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
