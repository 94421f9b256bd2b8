#pragma once
// A measurement an output channel holds while the program runs (never saved
// with the sets), and what it predicts: the measurement moved by the change of
// the channel's response since it was loaded, so it follows every edit.
#include "app/SonalisApp.h"
#include "tune/Measurement.h"

#include <span>
#include <string>
#include <vector>

namespace sonalis {

struct ChannelMeasurement {
    std::string fileName;
    Measurement measured;
    std::vector<double> responseAtLoadDb; // the channel's response at the measured points, when loaded
    bool empty() const { return measured.empty(); }
};

// The response of record `record` as it plays in `app` (filters switched on,
// crossovers as often as they run) at `hz`, from the stored words.
std::vector<double> ChannelResponseAt(const CSonalisApp& app, int record, std::span<const double> hz);

// Ties `measured` to the record's response as it is now.
ChannelMeasurement HoldMeasurement(const CSonalisApp& app, int record, std::string fileName,
                                   Measurement measured);

// The measurement as the channel would measure now.
Measurement PredictedMeasurement(const CSonalisApp& app, int record, const ChannelMeasurement& held);

} // namespace sonalis
