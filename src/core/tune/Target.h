#pragma once
// What the channel should measure like. Only the shape counts: its level
// follows the measurement (the mean of both over the band is the same), since
// a level difference is the volume's job, not the filters'.
#include "tune/Measurement.h"

#include <span>
#include <vector>

namespace sonalis {

struct TargetCurve {
    enum class Kind { Flat, House, File } kind = Kind::Flat;
    // House curve: the low end rises by lowRiseDb below lowCornerHz (half of it
    // at the corner, nearly all of it an octave and more below), the top tilts by
    // highTiltDbPerDecade above highCornerHz.
    double lowRiseDb = 6.0;
    double lowCornerHz = 80.0;
    double highTiltDbPerDecade = -1.0;
    double highCornerHz = 1000.0;
    // Target file: its levels, interpolated over log-frequency and held past its ends.
    Measurement file;
};

// House-curve limits the dialog and the command line offer.
inline constexpr double kHouseMaxAbsRiseDb = 24.0;
inline constexpr double kHouseMaxAbsTiltDbPerDecade = 12.0;

// The target's shape at each frequency (any level).
std::vector<double> TargetShape(const TargetCurve& target, std::span<const double> hz);

// The 1/48-octave grid of a band: from `fromHz` up in 1/48-octave steps, ending at `toHz`.
std::vector<double> BandGrid(double fromHz, double toHz);

// The target placed for display at the frequencies `hz`: its shape moved to the
// measurement's mean level over the band's grid.
std::vector<double> PlacedTarget(const TargetCurve& target, const Measurement& measurement, double fromHz,
                                 double toHz, std::span<const double> hz);

} // namespace sonalis
