#include "tune/PositionAverage.h"

#include <cmath>

namespace sonalis {

Measurement AveragePositions(std::span<const Measurement> positions) {
    if (positions.empty())
        return {};
    const Measurement& first = positions.front();
    for (const Measurement& m : positions)
        if (m.frequencyHz != first.frequencyHz || m.levelDb.size() != first.frequencyHz.size())
            return {};
    Measurement out = first;
    for (std::size_t i = 0; i < out.levelDb.size(); ++i) {
        double power = 0.0;
        for (const Measurement& m : positions)
            power += std::pow(10.0, m.levelDb[i] / 10.0);
        out.levelDb[i] = 10.0 * std::log10(power / double(positions.size()));
    }
    return out;
}

} // namespace sonalis
