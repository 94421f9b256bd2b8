#pragma once
// A measurement an output channel holds while the program runs (never saved
// with the sets), and what it predicts: the measurement moved by the change of
// the channel's response since it was loaded, so it follows every edit. The
// channel comes in as the sections it runs (`CSonalisApp::playingSections`).
#include "app/BlockBuilder.h"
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

// Ties `measured` to the response of `playing`, the channel as it runs now.
ChannelMeasurement HoldMeasurement(const ChannelSections& playing, std::string fileName,
                                   Measurement measured);

// The measurement as the channel would measure now, running `playing`.
Measurement PredictedMeasurement(const ChannelSections& playing, const ChannelMeasurement& held);

// `levelDb` moved by the change of the channel's response (`nowDb` against `atLoadDb`),
// less `offsetDb`, point by point over the shortest of the three.
std::vector<double> PredictedLevels(std::span<const double> levelDb, std::span<const double> nowDb,
                                    std::span<const double> atLoadDb, double offsetDb = 0.0);

// The mean of `levelDb` at the points of `hz` within [fromHz, toHz]; 0 when none lies there.
double MeanLevelDb(std::span<const double> hz, std::span<const double> levelDb, double fromHz, double toHz);

} // namespace sonalis
