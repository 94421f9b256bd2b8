/*
 * Computes an output channel's response from its stored coefficients and uses it to carry a loaded
 * measurement along with later edits. Holding samples the response at the measured points;
 * predicting samples it again there and adds the difference point by point.
 */
#include "tune/ChannelMeasurement.h"

#include "app/BlockBuilder.h"
#include "tune/SectionResponse.h"

namespace sonalis {

std::vector<double> ChannelResponseAt(const CSonalisApp& app, int record, std::span<const double> hz) {
    if (record < 0 || record >= kOutputCount)
        return std::vector<double>(hz.size(), 0.0);
    const ChannelSections chain = ActiveOutputSections(
        app.current().outputs[record], app.filterCoefficients(record), app.crossoverCoefficients(record));
    return SectionsResponseAt(chain.span(), hz);
}

ChannelMeasurement HoldMeasurement(const CSonalisApp& app, int record, std::string fileName,
                                   Measurement measured) {
    ChannelMeasurement held;
    held.fileName = std::move(fileName);
    // Must come before the move below, which may leave no frequencies to read.
    held.responseAtLoadDb = ChannelResponseAt(app, record, measured.frequencyHz);
    held.measured = std::move(measured);
    return held;
}

Measurement PredictedMeasurement(const CSonalisApp& app, int record, const ChannelMeasurement& held) {
    Measurement now = held.measured;
    const std::vector<double> response = ChannelResponseAt(app, record, now.frequencyHz);
    // 80 dB held at a response of -3 dB becomes 82 dB once the response is -1 dB.
    for (std::size_t k = 0; k < now.levelDb.size() && k < held.responseAtLoadDb.size(); ++k)
        now.levelDb[k] += response[k] - held.responseAtLoadDb[k];
    return now;
}

} // namespace sonalis
