#pragma once
// The acoustic response of a channel as it will play, from its measured
// impulse response: the measured complex response, divided by what played
// while it was measured (by default nothing but the driver) and multiplied by
// the channel as the block plays it now (filters, crossovers, gain, polarity,
// delay). Channels measured on one time base add as their sound does, so the
// sum of a junction shows its cancellations before anything is sent.
//
// Everything works on one grid; buffers are kept between calls, so a drag
// step recomputes eight channels without allocating.
#include "app/ParameterSet.h"
#include "app/TargetBlock.h"
#include "dsp/ChannelResponse.h"

#include <span>
#include <string>
#include <vector>

namespace sonalis {

// A channel's measured response on the prediction's grid.
struct ChannelImpulse {
    int record = -1;               // the output record it was measured on
    std::vector<Complex> measured; // one per grid point
    // What played while it was measured, per grid point; empty: the driver alone.
    std::vector<Complex> playedWhenMeasured;
};

class CAcousticPrediction {
public:
    explicit CAcousticPrediction(std::span<const double> hz);
    const CResponseGrid& grid() const { return grid_; }
    std::size_t size() const { return grid_.size(); }

    // The channel as it will play with `block` (h holds size() points).
    void Channel(const TargetBlock& block, const ChannelImpulse& impulse, std::span<Complex> h);
    // The complex sum of the channels.
    void Sum(const TargetBlock& block, std::span<const ChannelImpulse* const> channels, std::span<Complex> h);

private:
    CResponseGrid grid_;
    std::vector<Complex> played_, playedTimes_, one_;
};

// The band a channel's crossovers leave it: the highest high-pass and the
// lowest low-pass switched on; 0 where that side is open.
struct DriverBand {
    double lowHz = 0.0, highHz = 0.0;
};
DriverBand PassBand(const OutputChannel& channel);

// "Best delay and polarity" for the junction of two measured channels: the
// output delay of the second (on the delay column's 0.1 ms grid, within
// `searchMs` of its present one) and its polarity that make their predicted sum
// flattest and loudest over the band: one octave either side of the crossover
// frequency between them, or the band given. The score is the sum's mean level
// less its spread (standard deviation), both in dB over log-spaced points.
struct JunctionRequest {
    double fromHz = 0.0, toHz = 0.0; // 0: one octave either side of the crossover
    double searchMs = 2.0;
};
struct JunctionResult {
    bool ok = false;
    std::string error;
    double fromHz = 0.0, toHz = 0.0;
    float outputDelayMs = 0.0f; // the second channel's output delay
    bool inverted = false;      // the second channel's polarity
    double meanDb = 0.0, spreadDb = 0.0;
    double presentMeanDb = 0.0, presentSpreadDb = 0.0; // the sum as the channels play now
};
JunctionResult BestDelayAndPolarity(const ParameterSet& set, const TargetBlock& block,
                                    const ChannelImpulse& first, const ChannelImpulse& second,
                                    std::span<const double> impulseHz, const JunctionRequest& request);

// measured / atMeasurement * now, point by point (atMeasurement empty: 1); where
// what played at the measurement is silent, nothing can be told and 0 comes out.
void PredictFromMeasured(std::span<const Complex> measured, std::span<const Complex> atMeasurement,
                         std::span<const Complex> now, std::span<Complex> out);

} // namespace sonalis
