#pragma once
// Magnitudes of stored biquads at any frequencies (a measurement's own points,
// a fit's grid), from the words themselves at the plot's 49500 Hz. The fit
// scores thousands of single sections, so one section's gain in dB is worked
// out on its own, without the phase and delay of a channel's full response.
#include "dsp/BiquadCoefficients.h"
#include "dsp/ChannelResponse.h"

#include <span>
#include <vector>

namespace sonalis {

class SectionGrid {
public:
    explicit SectionGrid(std::span<const double> hz) : grid_(hz) {}
    std::size_t size() const { return grid_.size(); }
    // Gain of one section in dB at every grid point, written to / added onto `db`.
    void Response(const BiquadCoefficients& section, std::span<double> db) const;
    void AddResponse(const BiquadCoefficients& section, std::span<double> db) const;

private:
    CResponseGrid grid_;
};

// The summed gain of `sections` at `hz`, in dB.
std::vector<double> SectionsResponseAt(std::span<const BiquadCoefficients> sections,
                                       std::span<const double> hz);

} // namespace sonalis
