/*
 * Predicts the complex response of measured output channels under changed settings and searches
 * for the delay and polarity at which two of them add up best. A prediction scales the measured
 * response by what the block plays now over what was played during the measurement, point by point
 * on one frequency grid. The search resamples both measurements onto a grid across the junction
 * band, predicts the first channel once, then predicts the second for each candidate setting and
 * scores the complex sum. The prediction object reuses its scratch arrays from call to call, so
 * one object can serve only one call at a time.
 */
#include "tune/AcousticPrediction.h"

#include "app/BlockBuilder.h"
#include "app/Encoding.h"
#include "app/ValueRanges.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace sonalis {

CAcousticPrediction::CAcousticPrediction(std::span<const double> hz)
    : grid_(hz), played_(hz.size()), playedTimes_(hz.size()), one_(hz.size()) {}

// Enabled crossovers narrow the band: the highest high-pass and the lowest low-pass win, so
// low-passes at 3000 and 2000 Hz give highHz 2000. A highHz of 0 means no low-pass, hence the test
// before std::min, which would otherwise keep the 0.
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

// Gives out = measured * now / atMeasurement over the shortest of measured, now and out; later
// points of out are left alone. With 2 measured while 2 was played, playing 1 predicts 1. Points
// that atMeasurement does not reach, all of them when it is empty, get the plain product.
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
            // Division as multiplication by the conjugate over |a|^2. Where nothing was played the
            // measurement says nothing, so the point becomes 0 instead of an infinity or NaN.
            h = power > 0.0 ? Complex{(h.real() * a.real() + h.imag() * a.imag()) / power,
                                      (h.imag() * a.real() - h.real() * a.imag()) / power}
                            : Complex{};
        }
        out[k] = h;
    }
}

// Overwrites played_ and playedTimes_. Only the number of points is compared with the grid, so the
// caller must see that the frequencies match too.
void CAcousticPrediction::Channel(const TargetBlock& block, const ChannelImpulse& impulse,
                                  std::span<Complex> h) {
    const std::size_t n = grid_.size();
    assert(h.size() >= n);
    // A response on another grid or of no record predicts nothing.
    if (impulse.record < 0 || impulse.record >= kOutputCount || impulse.measured.size() != n) {
        std::fill_n(h.begin(), std::min(n, h.size()), Complex{});
        return;
    }
    PlayedResponse(grid_, block, impulse.record, played_, playedTimes_);
    PredictFromMeasured(impulse.measured, impulse.playedWhenMeasured, played_, h);
}

// Adds complex values, so channels in opposite phase cancel; a channel that cannot be predicted
// adds zeros. The result must not be one_, which each Channel call overwrites.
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

namespace sonalis {
namespace {

constexpr int kJunctionPointsPerOctave = 24;

// The measured response at `hz`, taken linearly between the grid's points (complex, so
// the phase between close points carries over).
std::vector<Complex> Resampled(std::span<const double> fromHz, std::span<const Complex> values,
                               std::span<const double> hz) {
    std::vector<Complex> out(hz.size());
    std::size_t j = 0;
    for (std::size_t k = 0; k < hz.size(); ++k) {
        // j only moves forward, so hz must rise; stopping at j + 2 keeps j + 1 a valid index,
        // which needs at least two source points.
        while (j + 2 < fromHz.size() && fromHz[j + 1] < hz[k])
            ++j;
        // Between 100 and 200 Hz, 125 Hz gives t = 0.25. The clamp holds the end values outside
        // the source grid.
        const double t = std::clamp((hz[k] - fromHz[j]) / (fromHz[j + 1] - fromHz[j]), 0.0, 1.0);
        out[k] = values[j] * (1.0 - t) + values[j + 1] * t;
    }
    return out;
}

// Mean and standard deviation of the levels in dB: 0 and 6 dB give 3 and 3. An empty h would
// divide by zero.
void LevelStatistics(std::span<const Complex> h, double& mean, double& spread) {
    std::vector<double> db(h.size());
    MagnitudeDb(h, db);
    mean = 0.0;
    for (double v : db)
        mean += v;
    mean /= static_cast<double>(db.size());
    double square = 0.0;
    for (double v : db)
        square += (v - mean) * (v - mean);
    spread = std::sqrt(square / static_cast<double>(db.size()));
}

} // namespace

JunctionResult BestDelayAndPolarity(const ParameterSet& set, const TargetBlock& block,
                                    const ChannelImpulse& first, const ChannelImpulse& second,
                                    std::span<const double> impulseHz, const JunctionRequest& request) {
    JunctionResult result;
    const bool records = first.record >= 0 && first.record < kOutputCount && second.record >= 0 &&
                         second.record < kOutputCount && first.record != second.record;
    if (!records || first.measured.size() != impulseHz.size() || second.measured.size() != impulseHz.size() ||
        impulseHz.size() < 2) {
        result.error = "two different channels with measured responses are needed";
        return result;
    }
    double from = request.fromHz, to = request.toHz;
    if (from > 0.0 && to > 0.0 && !(from < to)) {
        result.error = "the band must rise";
        return result;
    }
    // One missing edge is enough for both to be replaced by an octave either side of the
    // crossover.
    if (from <= 0.0 || to <= 0.0) {
        // The crossover between them: where one's low-pass meets the other's high-pass.
        const DriverBand a = PassBand(set.outputs[first.record]), b = PassBand(set.outputs[second.record]);
        // The geometric mean is the midpoint on a log scale; the pairing with the first channel as
        // the lower one is preferred if both exist.
        const double lowSide = a.highHz > 0.0 && b.lowHz > 0.0 ? std::sqrt(a.highHz * b.lowHz) : 0.0;
        const double highSide = b.highHz > 0.0 && a.lowHz > 0.0 ? std::sqrt(b.highHz * a.lowHz) : 0.0;
        const double crossover = lowSide > 0.0 ? lowSide : highSide;
        if (crossover <= 0.0) {
            result.error = "no crossover between the two channels: give the band";
            return result;
        }
        from = crossover / 2.0;
        to = crossover * 2.0;
    }
    from = std::max(from, impulseHz.front());
    to = std::min(to, impulseHz.back());
    if (!(from < to)) {
        result.error = "the band lies outside the measured responses";
        return result;
    }
    result.fromHz = from;
    result.toHz = to;
    // 1000 to 4000 Hz is two octaves: 48 steps, so 49 points with both ends.
    const auto points =
        static_cast<std::size_t>(std::ceil(std::log2(to / from) * kJunctionPointsPerOctave)) + 1;
    const std::vector<double> hz = LogSpacedHz(std::max<std::size_t>(points, 2), from, to);
    CAcousticPrediction prediction(hz);
    ChannelImpulse a = first, b = second;
    a.measured = Resampled(impulseHz, first.measured, hz);
    b.measured = Resampled(impulseHz, second.measured, hz);
    for (ChannelImpulse* c : {&a, &b})
        if (!c->playedWhenMeasured.empty())
            c->playedWhenMeasured = Resampled(impulseHz, c->playedWhenMeasured, hz);
    std::vector<Complex> fixed(hz.size()), moving(hz.size()), sum(hz.size());
    // Computed once, since the trials alter only the second channel's record, and the records were
    // checked to differ.
    prediction.Channel(block, a, fixed);

    const OutputChannel& channel = set.outputs[second.record];
    // Delays are stepped as whole tenths of a millisecond, so 1.2 ms is 12 and the comparison with
    // the present delay is exact.
    const int present = static_cast<int>(std::lround(channel.outputDelay * 10.0f));
    const int reach = static_cast<int>(std::lround(request.searchMs * 10.0));
    const int lowest = static_cast<int>(std::lround(kOutputDelayRange.minimum * 10.0));
    const int highest = static_cast<int>(std::lround(kOutputDelayRange.maximum * 10.0));
    TargetBlock trial = block;
    OutputBlock& record = trial.outputs[second.record];
    bool found = false;
    double bestScore = 0.0;
    int bestDistance = 0;
    for (int inverted = 0; inverted < 2; ++inverted) {
        for (int tenths = std::max(lowest, present - reach); tenths <= std::min(highest, present + reach);
             ++tenths) {
            const float ms = static_cast<float>(tenths) / 10.0f;
            // The search varies only the output delay; the channel's own delay is added on top and
            // stays as set.
            record.delaySamples = DelayToSamples(channel.delay + ms);
            record.invertPhase = static_cast<std::uint8_t>(inverted);
            prediction.Channel(trial, b, moving);
            for (std::size_t k = 0; k < hz.size(); ++k)
                sum[k] = fixed[k] + moving[k];
            double mean = 0.0, spread = 0.0;
            LevelStatistics(sum, mean, spread);
            // Rewards a loud and even sum: mean -3 with spread 1 scores -4 and beats mean -2 with
            // spread 3 at -5.
            const double score = mean - spread;
            const bool isPresent = tenths == present && (inverted != 0) == (channel.invertPhase != 0);
            if (isPresent) {
                result.presentMeanDb = mean;
                result.presentSpreadDb = spread;
            }
            // Ties keep the present polarity and the delay nearest the present one: no change for nothing.
            const int distance =
                std::abs(tenths - present) + ((inverted != 0) != (channel.invertPhase != 0) ? 1000 : 0);
            // Scores within 1e-9 count as ties. A polarity change adds 1000 to the distance, so a
            // delay 20 tenths away with the present polarity wins over a flip at the present
            // delay.
            if (!found || score > bestScore + 1e-9 || (score > bestScore - 1e-9 && distance < bestDistance)) {
                found = true;
                bestScore = score;
                bestDistance = distance;
                result.outputDelayMs = ms;
                result.inverted = inverted != 0;
                result.meanDb = mean;
                result.spreadDb = spread;
            }
        }
    }
    // Stays false when the search range holds no permitted delay.
    result.ok = found;
    return result;
}

} // namespace sonalis
