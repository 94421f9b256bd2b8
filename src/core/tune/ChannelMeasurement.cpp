/*
 * Stores a measurement with the channel's response at that moment, then shifts the stored levels
 * by how far that response has moved since. Both steps evaluate the sections at the measurement's
 * own frequencies, so the arrays match point by point.
 */
#include "tune/ChannelMeasurement.h"

#include "tune/SectionResponse.h"

#include <algorithm>

namespace sonalis {

ChannelMeasurement HoldMeasurement(const ChannelSections& playing, std::string fileName,
                                   Measurement measured) {
    ChannelMeasurement held;
    held.fileName = std::move(fileName);
    // Must come before `measured` is moved from on the next line, as it reads its frequencies.
    held.responseAtLoadDb = SectionsResponseAt(playing.span(), measured.frequencyHz);
    held.measured = std::move(measured);
    return held;
}

Measurement PredictedMeasurement(const ChannelSections& playing, const ChannelMeasurement& held) {
    Measurement now = held.measured;
    now.levelDb = PredictedLevels(now.levelDb, SectionsResponseAt(playing.span(), now.frequencyHz),
                                  held.responseAtLoadDb);
    return now;
}

std::vector<double> PredictedLevels(std::span<const double> levelDb, std::span<const double> nowDb,
                                    std::span<const double> atLoadDb, double offsetDb) {
    std::vector<double> out(levelDb.begin(), levelDb.end());
    // Points past the shortest input keep their measured level. Elsewhere 80 dB, with the response
    // going from 2 to 5 dB and no offset, becomes 83.
    const std::size_t n = std::min({out.size(), nowDb.size(), atLoadDb.size()});
    for (std::size_t k = 0; k < n; ++k)
        out[k] += nowDb[k] - atLoadDb[k] - offsetDb;
    return out;
}

double MeanLevelDb(std::span<const double> hz, std::span<const double> levelDb, double fromHz, double toHz) {
    double sum = 0.0;
    int count = 0;
    for (std::size_t k = 0; k < hz.size() && k < levelDb.size(); ++k)
        if (hz[k] >= fromHz && hz[k] <= toHz) {
            sum += levelDb[k];
            ++count;
        }
    return count > 0 ? sum / count : 0.0;
}

} // namespace sonalis
