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

// measured / atMeasurement * now, point by point (atMeasurement empty: 1); where
// what played at the measurement is silent, nothing can be told and 0 comes out.
void PredictFromMeasured(std::span<const Complex> measured, std::span<const Complex> atMeasurement,
                         std::span<const Complex> now, std::span<Complex> out);

} // namespace sonalis
