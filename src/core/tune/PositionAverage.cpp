#include "tune/PositionAverage.h"

#include "tune/AutoEq.h"

namespace sonalis {

Measurement AveragePositions(std::span<const Measurement> positions) {
    if (positions.empty())
        return {};
    const Measurement& first = positions.front();
    for (const Measurement& m : positions)
        if (m.frequencyHz != first.frequencyHz || m.levelDb.size() != first.frequencyHz.size())
            return {};
    // The one power average the fit uses too; on a shared grid it takes each point as it is.
    Measurement out = first;
    out.levelDb = PowerAverageAt(positions, first.frequencyHz);
    return out;
}

} // namespace sonalis
