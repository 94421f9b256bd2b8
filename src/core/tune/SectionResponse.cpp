#include "tune/SectionResponse.h"

#include "dsp/ResponseCurve.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sonalis {
namespace {

// As the plot: |N|^2 and |D|^2 floored so that a degenerate record (zero words)
// reads as a deep notch or a high peak instead of an infinity.
constexpr double kFloor = 1e-30;
constexpr double kDbPerNeper = 10.0 / std::numbers::ln10;

template <bool Add>
void Evaluate(const SectionGrid& grid, const std::vector<double>& c1, const std::vector<double>& s1,
              const std::vector<double>& c2, const std::vector<double>& s2, const BiquadCoefficients& section,
              std::span<double> db) {
    const double b0 = section.words[0] * 0x1p-28, b1 = section.words[1] * 0x1p-28,
                 b2 = section.words[2] * 0x1p-28;
    const double a1 = section.words[3] * 0x1p-30, a2 = section.words[4] * 0x1p-30;
    const std::size_t n = std::min(grid.size(), db.size());
    for (std::size_t k = 0; k < n; ++k) {
        const double nr = b0 + b1 * c1[k] + b2 * c2[k];
        const double ni = b1 * s1[k] + b2 * s2[k];
        const double dr = 1.0 + a1 * c1[k] + a2 * c2[k];
        const double di = a1 * s1[k] + a2 * s2[k];
        const double g = kDbPerNeper * std::log((nr * nr + ni * ni + kFloor) / (dr * dr + di * di + kFloor));
        if constexpr (Add)
            db[k] += g;
        else
            db[k] = g;
    }
}

} // namespace

SectionGrid::SectionGrid(std::span<const double> hz) {
    c1_.reserve(hz.size());
    s1_.reserve(hz.size());
    c2_.reserve(hz.size());
    s2_.reserve(hz.size());
    for (double f : hz) {
        const double w = 2.0 * std::numbers::pi * f / kCurveSampleRate;
        c1_.push_back(std::cos(w));
        s1_.push_back(std::sin(w));
        c2_.push_back(std::cos(2.0 * w));
        s2_.push_back(std::sin(2.0 * w));
    }
}

void SectionGrid::Response(const BiquadCoefficients& section, std::span<double> db) const {
    Evaluate<false>(*this, c1_, s1_, c2_, s2_, section, db);
}

void SectionGrid::AddResponse(const BiquadCoefficients& section, std::span<double> db) const {
    Evaluate<true>(*this, c1_, s1_, c2_, s2_, section, db);
}

std::vector<double> SectionsResponseAt(std::span<const BiquadCoefficients> sections,
                                       std::span<const double> hz) {
    const SectionGrid grid(hz);
    std::vector<double> db(hz.size(), 0.0);
    for (const BiquadCoefficients& s : sections)
        grid.AddResponse(s, db);
    return db;
}

} // namespace sonalis
