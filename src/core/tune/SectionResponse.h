#pragma once
// The response of stored biquads at any frequencies: a measurement's own
// points or a fit's grid, where the plot's fixed grid does not serve. Evaluated
// at the plot's sample rate, from the words themselves, as the plot does.
#include "dsp/BiquadCoefficients.h"

#include <span>
#include <vector>

namespace sonalis {

class SectionGrid {
public:
    explicit SectionGrid(std::span<const double> hz);
    std::size_t size() const { return c1_.size(); }
    // Gain of one section in dB at every grid point, written to / added onto `db`.
    void Response(const BiquadCoefficients& section, std::span<double> db) const;
    void AddResponse(const BiquadCoefficients& section, std::span<double> db) const;

private:
    std::vector<double> c1_, s1_, c2_, s2_;
};

// The summed gain of `sections` at `hz`.
std::vector<double> SectionsResponseAt(std::span<const BiquadCoefficients> sections,
                                       std::span<const double> hz);

} // namespace sonalis
