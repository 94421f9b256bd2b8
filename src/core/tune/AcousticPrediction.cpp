#include "tune/AcousticPrediction.h"

#include "app/BlockBuilder.h"

#include <algorithm>
#include <cassert>

namespace sonalis {

CAcousticPrediction::CAcousticPrediction(std::span<const double> hz)
    : grid_(hz), played_(hz.size()), playedTimes_(hz.size()), one_(hz.size()) {}

DriverBand PassBand(const OutputChannel& channel) {
    DriverBand band;
    for (const CrossoverParams& x : channel.crossovers) {
        if (x.enabled == 0 || x.frequency == 0)
            continue;
        const double hz = x.frequency;
        if (x.passMode == kHighPass)
            band.lowHz = std::max(band.lowHz, hz);
        else if (x.passMode == kLowPass)
            band.highHz = band.highHz > 0.0 ? std::min(band.highHz, hz) : hz;
    }
    return band;
}

void PredictFromMeasured(std::span<const Complex> measured, std::span<const Complex> atMeasurement,
                         std::span<const Complex> now, std::span<Complex> out) {
    const std::size_t n = std::min({measured.size(), now.size(), out.size()});
    for (std::size_t k = 0; k < n; ++k) {
        // Plain products: std::complex's operators check for infinities at every point.
        const Complex m = measured[k], p = now[k];
        Complex h{m.real() * p.real() - m.imag() * p.imag(), m.real() * p.imag() + m.imag() * p.real()};
        if (k < atMeasurement.size()) {
            const Complex a = atMeasurement[k];
            const double power = std::norm(a);
            h = power > 0.0 ? Complex{(h.real() * a.real() + h.imag() * a.imag()) / power,
                                      (h.imag() * a.real() - h.real() * a.imag()) / power}
                            : Complex{};
        }
        out[k] = h;
    }
}

void CAcousticPrediction::Channel(const TargetBlock& block, const ChannelImpulse& impulse,
                                  std::span<Complex> h) {
    const std::size_t n = grid_.size();
    assert(h.size() >= n && impulse.measured.size() == n);
    if (impulse.record < 0 || impulse.record >= kOutputCount || impulse.measured.size() != n) {
        std::fill_n(h.begin(), std::min(n, h.size()), Complex{});
        return;
    }
    PlayedResponse(grid_, block, impulse.record, played_, playedTimes_);
    PredictFromMeasured(impulse.measured, impulse.playedWhenMeasured, played_, h);
}

void CAcousticPrediction::Sum(const TargetBlock& block, std::span<const ChannelImpulse* const> channels,
                              std::span<Complex> h) {
    const std::size_t n = grid_.size();
    assert(h.size() >= n);
    std::fill_n(h.begin(), n, Complex{});
    for (const ChannelImpulse* c : channels) {
        Channel(block, *c, one_);
        for (std::size_t k = 0; k < n; ++k)
            h[k] += one_[k];
    }
}

} // namespace sonalis
