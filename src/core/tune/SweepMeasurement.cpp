/*
 * Builds an exponential sweep, has it played and recorded, and turns the recording into an impulse
 * response. MeasureSweep checks the setup, lays out a SweepPlan, fills the play buffer and passes
 * what came back to ProcessSweepRecording. That function refuses a bad recording first, then sums
 * the repeats, divides the microphone's spectrum by the reference's and transforms back. The
 * plan's lead, sweep and tail are shared by playing and processing, so both must use the same
 * plan. UsedChannels decides whether the loopback counts, and the stream, the buffers and the
 * processing have to agree on that.
 */
#include "tune/SweepMeasurement.h"

#include "app/ValueRanges.h"

#include <unsupported/Eigen/FFT>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>

namespace sonalis {
namespace {

using Complex = std::complex<double>;

// Half an octave each side of the band the user asked for.
constexpr double kExtension = std::numbers::sqrt2;
// The sweep stops short of half the rate, where converters' filters cut.
constexpr double kTopOfNyquist = 0.96;
// A sample this close to full scale was clipped (or would have been).
constexpr float kClipLevel = 0.999f;
// A loopback that returns less than this much of what was played carries nothing.
constexpr double kLoopbackMinRatio = 0.01; // -40 dB
constexpr int kMaxChannel = 64;

double Db(double ratio) {
    // Digital silence gives -300 dB rather than minus infinity, so the value stays finite for
    // messages and results.
    return ratio > 0.0 ? 20.0 * std::log10(ratio) : -300.0;
}

double TopHz(const SweepSettings& s) {
    // For a band up to 20000 Hz at 48000 Hz, half an octave more would be 28284 Hz, so the limit
    // of 23040 Hz applies.
    return std::min(s.toHz * kExtension, kTopOfNyquist * s.rateHz / 2.0);
}
double BottomHz(const SweepSettings& s) {
    return s.fromHz / kExtension;
}

// 1 from `from` to `to`, raised-cosine shoulders (on a log axis) out to `low` and `high`, 0 beyond.
double BandWeight(double hz, double low, double from, double to, double high) {
    if (hz < low || hz > high)
        return 0.0;
    // At `low` the logarithm is 0 and the weight 0; at `from` the quotient is 1 and the weight 1.
    // If `low` equals `from`, the test above has already returned, so the division by log(1) is
    // not reached.
    if (hz < from)
        return 0.5 * (1.0 - std::cos(std::numbers::pi * std::log(hz / low) / std::log(from / low)));
    if (hz > to)
        return 0.5 * (1.0 - std::cos(std::numbers::pi * std::log(high / hz) / std::log(high / to)));
    return 1.0;
}

std::size_t NextPowerOfTwo(std::size_t n) {
    std::size_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

SweepResult Refuse(SweepRefusal why, std::string error) {
    // Starts from an empty result, so peaks and signal-to-noise ratio worked out before a refusal
    // reach the caller only through the error text.
    SweepResult r;
    r.refusal = why;
    r.error = std::move(error);
    return r;
}

std::string DbText(double db) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", db);
    return text;
}

std::string ChannelsError(const SweepChannels& c) {
    if (c.play < 1 || c.play > kMaxChannel || c.mic < 1 || c.mic > kMaxChannel || c.loopback < 0 ||
        c.loopback > kMaxChannel)
        return "channels are counted from 1 to " + std::to_string(kMaxChannel);
    // One number names the loopback on both the output and the input side, so it must differ from
    // both other channels. Play and mic may share a number, being on opposite sides.
    if (c.loopback != 0 && (c.loopback == c.play || c.loopback == c.mic))
        return "the loopback needs a channel of its own (output and input " + std::to_string(c.loopback) +
               ")";
    return "";
}

} // namespace

std::string CheckSweepSettings(const SweepSettings& s) {
    if (std::find(std::begin(kSweepRatesHz), std::end(kSweepRatesHz), s.rateHz) == std::end(kSweepRatesHz))
        return "the sample rate must be 44100, 48000 or 96000 Hz";
    // A power of two has a single bit set, so n & (n - 1) is 0, as in 8 & 7. Zero would pass that
    // test too and is excluded separately.
    const bool powerOfTwo = s.length != 0 && (s.length & (s.length - 1)) == 0;
    const std::size_t shortest = std::size_t{1} << int(kSweepLengthExponentRange.minimum);
    const std::size_t longest = std::size_t{1} << int(kSweepLengthExponentRange.maximum);
    if (!powerOfTwo || s.length < shortest || s.length > longest)
        return "the sweep length must be a power of two from " + std::to_string(shortest) + " to " +
               std::to_string(longest) + " samples";
    if (!std::isfinite(s.levelDbfs) || !kSweepLevelRange.Contains(s.levelDbfs))
        return "the level must be " + DbText(kSweepLevelRange.minimum) + " to " +
               DbText(kSweepLevelRange.maximum) + " dBFS";
    if (s.repeats < int(kSweepRepeatsRange.minimum) || s.repeats > int(kSweepRepeatsRange.maximum))
        return "1 to 8 repeats";
    // Written as negated comparisons so that a NaN fails as well. The band must span more than an
    // octave. Keeping toHz under 0.96 of half the rate keeps TopHz above it, which leaves the
    // fade-out and the upper shoulder a width greater than zero.
    if (!(s.fromHz > 0.0) || !(s.toHz > s.fromHz * 2.0) || !(s.toHz < kTopOfNyquist * s.rateHz / 2.0))
        return "the band must lie below half the sample rate";
    return "";
}

// Expects settings that passed CheckSweepSettings, since the rate and the logarithms of the band's
// ends are divided by or multiplied in without a test.
std::vector<double> MakeSweep(const SweepSettings& s) {
    const double low = BottomHz(s), high = TopHz(s);
    const double seconds = double(s.length) / s.rateHz;
    // The frequency at time t is low * exp(t * k / seconds), so it reaches a frequency f at
    // seconds * log(f / low) / k. Both fade lengths follow from that. With the default settings
    // the sweep lasts 5.46 s, the fade-in 0.256 s and the fade-out 0.104 s.
    const double k = std::log(high / low);
    const double amplitude = std::pow(10.0, s.levelDbfs / 20.0);
    // The fades cover the extensions, so the band itself plays at full level.
    const double fadeIn = seconds * std::log(s.fromHz / low) / k;
    // With toHz just under the top the extension shrinks to almost nothing; a fade of at least 1
    // ms still ends the sweep without a click.
    const double fadeOut = std::max(seconds * std::log(high / s.toHz) / k, 0.001);
    std::vector<double> sweep(s.length);
    for (std::size_t n = 0; n < s.length; ++n) {
        const double t = double(n) / s.rateHz;
        // The phase is the integral of the rising frequency. Using the momentary frequency times t
        // instead would sweep too far.
        double x = std::sin(2.0 * std::numbers::pi * low * seconds / k * (std::exp(t * k / seconds) - 1.0));
        if (t < fadeIn)
            x *= 0.5 * (1.0 - std::cos(std::numbers::pi * t / fadeIn));
        const double left = seconds - t;
        if (left < fadeOut)
            x *= 0.5 * (1.0 - std::cos(std::numbers::pi * left / fadeOut));
        sweep[n] = amplitude * x;
    }
    return sweep;
}

SweepPlan PlanSweep(const SweepSettings& settings) {
    SweepPlan plan;
    plan.settings = settings;
    plan.sweep = MakeSweep(settings);
    // At 48000 Hz the lead is 14400 samples and the tail 48000, so a default block has 324544
    // frames.
    plan.lead = std::size_t(std::lround(kSweepLeadSeconds * settings.rateHz));
    plan.tail = std::size_t(std::lround(kSweepTailSeconds * settings.rateHz));
    return plan;
}

std::vector<float> PlayBuffer(const SweepPlan& plan, int outputChannels, const SweepChannels& channels) {
    // outputChannels must cover both the play and the loopback channel, since their numbers index
    // the frame directly.
    const std::size_t width = std::size_t(outputChannels);
    std::vector<float> buffer(plan.frames() * width, 0.0f);
    for (int r = 0; r < plan.settings.repeats; ++r) {
        const std::size_t start = std::size_t(r) * plan.block() + plan.lead;
        for (std::size_t n = 0; n < plan.sweep.size(); ++n) {
            const float x = float(plan.sweep[n]);
            float* frame = &buffer[(start + n) * width];
            frame[channels.play - 1] = x;
            if (channels.loopback > 0)
                frame[channels.loopback - 1] = x;
        }
    }
    return buffer;
}

SweepResult ProcessSweepRecording(const SweepPlan& plan, std::span<const float> recorded, int inputChannels,
                                  const SweepChannels& channels, std::size_t droppedBuffers,
                                  const MicCalibration* calibration) {
    const SweepSettings& s = plan.settings;
    if (std::string e = CheckSweepSettings(s); !e.empty())
        return Refuse(SweepRefusal::Settings, e);
    if (std::string e = ChannelsError(channels); !e.empty())
        return Refuse(SweepRefusal::Settings, e);
    const std::size_t width = std::size_t(inputChannels);
    // Must come before the sample loops, which index the recording by frame and channel from the
    // plan alone.
    if (channels.mic > inputChannels || channels.loopback > inputChannels ||
        recorded.size() != plan.frames() * width)
        return Refuse(SweepRefusal::Device, "the recording does not match the sweep played");
    if (droppedBuffers > 0)
        return Refuse(SweepRefusal::Dropped, "the sound card dropped " + std::to_string(droppedBuffers) +
                                                 (droppedBuffers == 1 ? " buffer" : " buffers") +
                                                 " (an xrun): measure again");

    const std::size_t mic = std::size_t(channels.mic - 1);
    const bool loop = channels.loopback > 0;
    const std::size_t lb = loop ? std::size_t(channels.loopback - 1) : 0;
    const std::size_t frames = plan.frames();
    float micPeak = 0.0f, loopPeak = 0.0f;
    for (std::size_t f = 0; f < frames; ++f) {
        // The peak is taken over the whole recording, the settling time included, so a click there
        // can also count as clipping.
        micPeak = std::max(micPeak, std::fabs(recorded[f * width + mic]));
        if (loop)
            loopPeak = std::max(loopPeak, std::fabs(recorded[f * width + lb]));
    }
    SweepResult result;
    result.micPeakDbfs = Db(micPeak);
    result.loopbackPeakDbfs = Db(loopPeak);
    if (micPeak >= kClipLevel)
        return Refuse(SweepRefusal::Clipping, "the microphone input " + std::to_string(channels.mic) +
                                                  " clips (peak " + DbText(result.micPeakDbfs) +
                                                  " dBFS): lower the level or the microphone gain");
    if (loop && loopPeak >= kClipLevel)
        return Refuse(SweepRefusal::Clipping, "the loopback input " + std::to_string(channels.loopback) +
                                                  " clips (peak " + DbText(result.loopbackPeakDbfs) +
                                                  " dBFS): lower the input gain of input " +
                                                  std::to_string(channels.loopback));
    const double played = std::pow(10.0, s.levelDbfs / 20.0);
    // The limit follows the level played: at -12 dBFS the amplitude is 0.251, so a loopback peak
    // under 0.0025, or -52 dBFS, is refused.
    if (loop && loopPeak < kLoopbackMinRatio * played) {
        const std::string n = std::to_string(channels.loopback);
        return Refuse(SweepRefusal::NoLoopback,
                      "no loopback signal on input " + n + ": connect output " + n + " to input " + n);
    }

    // Signal against the noise of the silence before the first sweep.
    double noise = 0.0, signal = 0.0;
    // The first third of the lead is left out because devices settle there. At 48000 Hz the noise
    // is the mean power of frames 4800 to 14399.
    for (std::size_t f = plan.settle(); f < plan.lead; ++f)
        noise += double(recorded[f * width + mic]) * recorded[f * width + mic];
    noise /= double(plan.lead - plan.settle());
    for (std::size_t f = plan.lead; f < plan.lead + plan.sweep.size(); ++f)
        signal += double(recorded[f * width + mic]) * recorded[f * width + mic];
    signal /= double(plan.sweep.size());
    // These are mean powers, hence 10 and not 20 times the logarithm. A lead of pure zeros would
    // divide by zero and is given 300 dB instead.
    result.snrDb = noise > 0.0 ? 10.0 * std::log10(signal / noise) : 300.0;
    if (result.snrDb < kSweepMinSnrDb)
        return Refuse(SweepRefusal::TooQuiet, "the signal is " + DbText(result.snrDb) +
                                                  " dB above the noise, at least 40 dB are needed: raise the "
                                                  "level or the microphone gain, or quieten the room");

    // The repeats averaged, block by block, on one clock.
    const std::size_t block = plan.block();
    // The transform length is rounded up and the rest stays zero: a default block of 324544 frames
    // becomes 524288.
    const std::size_t n = NextPowerOfTwo(block);
    std::vector<double> micSum(n, 0.0), refSum(n, 0.0);
    for (int r = 0; r < s.repeats; ++r)
        for (std::size_t f = 0; f < block; ++f) {
            // The blocks are summed and not divided by their number. The reference is summed the
            // same way, so the factor cancels in the division.
            const std::size_t at = (std::size_t(r) * block + f) * width;
            micSum[f] += recorded[at + mic];
            if (loop)
                refSum[f] += recorded[at + lb];
        }
    // Without a loopback the reference is the sweep itself, placed after the lead as in a played
    // block and scaled by the repeats to match the microphone's sum. The interface's latency is
    // then still in the response, which is why no time zero is set below.
    if (!loop)
        for (std::size_t i = 0; i < plan.sweep.size(); ++i)
            refSum[plan.lead + i] = plan.sweep[i] * s.repeats;

    Eigen::FFT<double> fft;
    // Real input has a mirrored spectrum, so n / 2 + 1 bins are enough. The inverse transform
    // below relies on the same flag.
    fft.SetFlag(Eigen::FFT<double>::HalfSpectrum);
    std::vector<Complex> micSpectrum, refSpectrum;
    fft.fwd(micSpectrum, micSum);
    fft.fwd(refSpectrum, refSum);

    const std::size_t bins = micSpectrum.size();
    const double binHz = s.rateHz / double(n);
    std::vector<double> hz(bins);
    // Bin 0 gets half a bin's frequency, so no entry is 0 Hz, which has no place on a logarithmic
    // axis.
    for (std::size_t k = 0; k < bins; ++k)
        hz[k] = std::max(double(k), 0.5) * binHz;
    std::vector<double> calDb, calDeg;
    // A calibration without a curve leaves calDb empty and the response uncorrected; its
    // sensitivity is still applied at the end.
    if (calibration != nullptr && !calibration->curve.empty()) {
        calDb = LevelsAt(calibration->curve, hz);
        if (!calibration->curve.phaseDeg.empty()) {
            Measurement phase = calibration->curve;
            phase.levelDb = phase.phaseDeg; // interpolated as the levels are
            calDeg = LevelsAt(phase, hz);
        }
    }
    // The division is regularised 70 dB below the loopback's strongest bin,
    // far under its weakest bin in the band: where the sweep carries nothing
    // the response fades to zero instead of dividing noise by noise.
    double refPower = 0.0;
    for (const Complex& r : refSpectrum)
        refPower = std::max(refPower, std::norm(r));
    const double floor = refPower * 1e-7;
    // Full weight well past the band's ends: the analysis window smooths the
    // response by a few hertz, and a shoulder near 20 Hz would pull it down.
    // At the bottom the sweep's own faded start and the regularisation end
    // the band; the shoulder only stops what lies far below.
    const double lowZero = s.fromHz / 4.0, lowFull = s.fromHz / 2.0;
    // The upper shoulder begins at the geometric mean of toHz and the sweep's top. For 20 to 20000
    // Hz at 48000 Hz the weight rises from 5 to 10 Hz, is 1 up to about 21466 Hz and falls to 0 at
    // 23040 Hz.
    const double high = TopHz(s), highFull = std::sqrt(high * s.toHz);
    std::vector<Complex> h(bins);
    for (std::size_t k = 0; k < bins; ++k) {
        const double w = BandWeight(hz[k], lowZero, lowFull, highFull, high);
        // Skipped bins keep the zero they were created with.
        if (w == 0.0)
            continue;
        // Multiplying by the conjugate and dividing by the power equals dividing by the reference,
        // but leaves a real denominator to which the floor can be added.
        Complex value = micSpectrum[k] * std::conj(refSpectrum[k]) / (std::norm(refSpectrum[k]) + floor) * w;
        // The curve is what the microphone adds, so it is divided out: +20 dB at a bin divides the
        // value by 10. Without phase data the phase is left alone.
        if (!calDb.empty())
            value /= std::polar(std::pow(10.0, calDb[k] / 20.0),
                                calDeg.empty() ? 0.0 : calDeg[k] * std::numbers::pi / 180.0);
        h[k] = value;
    }
    std::vector<double> impulse;
    fft.inv(impulse, h, n);

    // Time zero a little way in, so what comes just before it (and the window's
    // opening) is kept; the circular response wraps there.
    const std::size_t pre = std::size_t(std::lround(kImpulsePreSeconds * s.rateHz));
    const std::size_t length = n / 2;
    ImpulseResponse& out = result.response;
    out.samples.resize(length);
    // Reads the circular response from `pre` samples before its start. At 48000 Hz pre is 12000,
    // so sample 12000 of the output is impulse[0]. Adding n before subtracting keeps the unsigned
    // index from wrapping below zero.
    for (std::size_t i = 0; i < length; ++i)
        out.samples[i] = impulse[(i + n - pre) % n];
    out.sampleRateHz = s.rateHz;
    if (loop)
        out.timeZero = double(pre);
    // The sign is turned because the offset takes the sensitivity off: -38.6 dB becomes an offset
    // of +38.6 dB.
    if (calibration != nullptr && calibration->sensitivityDb)
        out.levelOffsetDb = -*calibration->sensitivityDb;
    result.ok = true;
    return result;
}

namespace {

bool SeparateInput(const AudioStreamSpec& s) {
    // An empty input device, or one with the output's name, means that one device does both.
    return !s.inputDevice.empty() && s.inputDevice != s.device;
}

// Another clock records: the loopback would not line up.
SweepChannels UsedChannels(const SweepSetup& setup) {
    // Works on a copy, so the setup keeps the loopback the user chose.
    SweepChannels channels = setup.channels;
    if (SeparateInput(setup.stream))
        channels.loopback = 0;
    return channels;
}

} // namespace

AudioStreamSpec StreamFor(const SweepSetup& setup) {
    const SweepChannels channels = UsedChannels(setup);
    AudioStreamSpec stream = setup.stream;
    stream.rateHz = setup.settings.rateHz;
    // The highest channel number used is the width needed: play 1 with loopback 2 opens two
    // outputs. A dropped loopback is 0 and does not widen the stream.
    stream.outputChannels = std::max(channels.play, channels.loopback);
    stream.inputChannels = std::max(channels.mic, channels.loopback);
    return stream;
}

std::vector<float> ToneBuffer(const SweepSetup& setup, double hz, double seconds) {
    const SweepChannels channels = UsedChannels(setup);
    // Takes the width from StreamFor so that the buffer's layout matches the stream it will be
    // played on.
    const std::size_t width = std::size_t(StreamFor(setup).outputChannels);
    const double rate = setup.settings.rateHz;
    const double amplitude = std::pow(10.0, setup.settings.levelDbfs / 20.0);
    const std::size_t frames = std::size_t(std::lround(seconds * rate));
    std::vector<float> buffer(frames * width, 0.0f);
    for (std::size_t f = 0; f < frames; ++f) {
        const float x = float(amplitude * std::sin(2.0 * std::numbers::pi * hz * double(f) / rate));
        buffer[f * width + std::size_t(channels.play - 1)] = x;
        if (channels.loopback > 0)
            buffer[f * width + std::size_t(channels.loopback - 1)] = x;
    }
    return buffer;
}

SweepResult MeasureSweep(IAudioIo& audio, const SweepSetup& setup, const std::atomic<bool>& cancel,
                         const std::function<void(const AudioProgress&)>& onProgress) {
    // Comes before the plan, whose sweep is allocated and computed straight from these settings.
    if (std::string e = CheckSweepSettings(setup.settings); !e.empty())
        return Refuse(SweepRefusal::Settings, e);
    SweepChannels channels = UsedChannels(setup);
    if (std::string e = ChannelsError(channels); !e.empty())
        return Refuse(SweepRefusal::Settings, e);
    AudioStreamSpec stream = StreamFor(setup);
    const SweepPlan plan = PlanSweep(setup.settings);
    // Tells the audio side how many frames at the start belong to settling, the same span the
    // noise measurement leaves out.
    stream.settleFrames = plan.settle();
    const std::vector<float> play = PlayBuffer(plan, stream.outputChannels, channels);
    const AudioRun run = audio.PlayAndRecord(stream, play, cancel, onProgress);
    // Tested before `ok`, so a cancelled run is reported as cancelled whatever its other state.
    if (run.cancelled)
        return Refuse(SweepRefusal::Cancelled, "cancelled");
    if (!run.ok)
        return Refuse(SweepRefusal::Device, run.error);
    // The device names can match while the run still reports two clocks. The loopback is then
    // dropped for the processing, but stream.inputChannels stays as opened, because the recording
    // is interleaved at that width.
    if (!run.sameClock)
        channels.loopback = 0;
    return ProcessSweepRecording(plan, run.recorded, stream.inputChannels, channels, run.droppedBuffers,
                                 setup.calibration ? &*setup.calibration : nullptr);
}

} // namespace sonalis
