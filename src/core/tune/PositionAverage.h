#pragma once
// One channel measured at several microphone positions, as one measurement:
// the levels averaged as power point by point (all on one grid), the phase
// of the first position, whose time base the channel keeps.
#include "tune/Measurement.h"

#include <span>

namespace sonalis {

// Empty when the measurements are not on one grid.
Measurement AveragePositions(std::span<const Measurement> positions);

} // namespace sonalis
