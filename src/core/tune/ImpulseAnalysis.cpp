#include "tune/ImpulseAnalysis.h"

#include <unsupported/Eigen/FFT>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace sonalis {
namespace {

constexpr double kPi = std::numbers::pi;
// Taps either side of the interpolated point: enough for a hundredth of a
// sample on a response band-limited to 0.9 of half the rate.
constexpr int kInterpolationTaps = 48;
// The transform is this many times the window, so linear steps between bins
// follow the spectrum's detail.
constexpr std::size_t kPadding = 4;
constexpr std::size_t kMinTransform = 8192;
constexpr std::size_t kMaxGridPoints = 100000;
// How far past the band its edges fade, in octaves.
constexpr double kBandSkirtOctaves = 0.5;

ImpulseAnalysis Refused(std::string message) {
    ImpulseAnalysis refused;
    refused.error = std::move(message);
    return refused;
}

// The band-limited value of the samples at fractional index t: sinc
// interpolation under a Hann window of kInterpolationTaps either side.
double Interpolated(std::span<const double> x, double t) {
    const auto centre = static_cast<long>(std::floor(t));
    const long first = std::max<long>(0, centre - kInterpolationTaps + 1);
    const long last = std::min<long>(static_cast<long>(x.size()) - 1, centre + kInterpolationTaps);
    double sum = 0.0;
    for (long n = first; n <= last; ++n) {
        const double d = t - static_cast<double>(n);
        const double sinc = std::fabs(d) < 1e-12 ? 1.0 : std::sin(kPi * d) / (kPi * d);
        const double window = 0.5 * (1.0 + std::cos(kPi * d / (kInterpolationTaps + 1)));
        sum += x[static_cast<std::size_t>(n)] * sinc * window;
    }
    return sum;
}

// The largest of sign * x(t) within a sample either side of `index`, by golden-section search.
double RefinedPeak(std::span<const double> x, std::size_t index, double sign) {
    const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
    double a = static_cast<double>(index) - 1.0, b = static_cast<double>(index) + 1.0;
    double c = b - ratio * (b - a), d = a + ratio * (b - a);
    double fc = sign * Interpolated(x, c), fd = sign * Interpolated(x, d);
    for (int i = 0; i < 60 && b - a > 1e-7; ++i) {
        if (fc > fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - ratio * (b - a);
            fc = sign * Interpolated(x, c);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + ratio * (b - a);
            fd = sign * Interpolated(x, d);
        }
    }
    const double t = 0.5 * (a + b);
    // The samples themselves are the floor: a search between them can only improve on the best one.
    return sign * Interpolated(x, t) >= std::fabs(x[index]) ? t : static_cast<double>(index);
}

// 1 inside [low, high], fading as a raised cosine over half an octave outside.
double BandWeight(double hz, double low, double high) {
    if (hz <= 0.0)
        return 0.0;
    double octaves = 0.0;
    if (hz < low)
        octaves = std::log2(low / hz);
    else if (hz > high)
        octaves = std::log2(hz / high);
    if (octaves >= kBandSkirtOctaves)
        return 0.0;
    return 0.5 * (1.0 + std::cos(kPi * octaves / kBandSkirtOctaves));
}

std::size_t TransformSize(std::size_t span) {
    std::size_t n = kMinTransform;
    while (n < kPadding * span)
        n *= 2;
    return n;
}

Eigen::FFT<double>& Transformer() {
    // Keeps its plans: the twiddles of a size are worked out once per thread.
    thread_local Eigen::FFT<double> fft;
    return fft;
}

} // namespace

ImpulseWindow DefaultImpulseWindow(double lowHz, double highHz) {
    if (lowHz >= 2000.0)
        return {5.0, 20.0}; // tweeter
    if (lowHz >= 250.0)
        return {20.0, 80.0}; // midrange
    if (highHz > 0.0 && highHz <= 250.0)
        return {125.0, 500.0}; // sub
    if (highHz > 0.0 || lowHz > 0.0)
        return {60.0, 250.0}; // mid-bass
    return {125.0, 500.0};    // unknown: the longest, which loses no low notes
}

ImpulseAnalysis AnalyseImpulse(std::span<const double> samples, double sampleRateHz,
                               std::optional<double> timeZero, const ImpulseAnalysisOptions& options,
                               double levelOffsetDb) {
    const double fs = sampleRateHz;
    if (samples.size() < kImpulseMinSamples)
        return Refused("only " + std::to_string(samples.size()) + " samples (at least " +
                       std::to_string(kImpulseMinSamples) + " needed)");
    if (!(fs >= kImpulseMinRateHz && fs <= kImpulseMaxRateHz))
        return Refused("the sample rate must be 1000 to 768000 Hz");
    if (timeZero && !std::isfinite(*timeZero))
        return Refused("time zero is not a number");
    if (!std::isfinite(levelOffsetDb))
        return Refused("the level offset is not a number");
    const ImpulseWindow& window = options.window;
    for (double ms : {window.beforeMs, window.afterMs})
        if (!(ms >= kImpulseMinWindowMs && ms <= kImpulseMaxWindowMs))
            return Refused("the window must be 0.1 to 2000 ms either side of the peak");
    const bool ownGrid = !options.gridHz.empty();
    const std::size_t points = ownGrid ? options.gridHz.size() : options.points;
    if (points < 2 || points > kMaxGridPoints)
        return Refused("the grid must have 2 to 100000 points");
    if (ownGrid && !(options.gridHz.front() > 0.0 &&
                     std::is_sorted(options.gridHz.begin(), options.gridHz.end(), std::less_equal<>())))
        return Refused("the grid's frequencies must rise from above 0 Hz");
    const double fromHz = ownGrid ? options.gridHz.front() : options.fromHz;
    const double toHz = ownGrid ? options.gridHz.back() : std::min(options.toHz, 0.495 * fs);
    if (!(fromHz > 0.0 && fromHz < toHz))
        return Refused("the frequency range must rise from above 0 Hz to below half the sample rate");
    if (!(options.onsetFraction > 0.0 && options.onsetFraction < 1.0))
        return Refused("the onset fraction must lie between 0 and 1");
    const double bandLow = options.bandLowHz > 0.0 ? options.bandLowHz : fromHz;
    const double bandHigh = options.bandHighHz > 0.0 ? options.bandHighHz : std::min(toHz, 0.495 * fs);
    if (!(bandLow < bandHigh))
        return Refused("the driver's band must rise");

    std::size_t peak = 0;
    for (std::size_t n = 0; n < samples.size(); ++n) {
        if (!std::isfinite(samples[n]))
            return Refused("sample " + std::to_string(n) + " is not a number");
        if (std::fabs(samples[n]) > std::fabs(samples[peak]))
            peak = n;
    }
    if (samples[peak] == 0.0)
        return Refused("the response is silent");

    ImpulseAnalysis result;
    const double t0 = timeZero.value_or(0.0);
    result.absoluteTime = timeZero.has_value();
    const double sign = samples[peak] > 0.0 ? 1.0 : -1.0;
    result.peakIndex = RefinedPeak(samples, peak, sign);
    result.peakMs = (result.peakIndex - t0) / fs * 1000.0;
    result.peakDbfs = 20.0 * std::log10(std::fabs(Interpolated(samples, result.peakIndex)));

    // The window around the peak, and the transform of it.
    const double tp = result.peakIndex;
    const double before = window.beforeMs * fs / 1000.0, after = window.afterMs * fs / 1000.0;
    const auto last = static_cast<double>(samples.size() - 1);
    const auto start = static_cast<std::size_t>(std::clamp(std::ceil(tp - before), 0.0, last));
    const auto stop = static_cast<std::size_t>(std::clamp(std::floor(tp + after), 0.0, last));
    const std::size_t span = stop - start + 1;
    const std::size_t n = TransformSize(span);
    std::vector<double> frame(n, 0.0);
    for (std::size_t i = 0; i < span; ++i) {
        const double t = static_cast<double>(start + i) - tp;
        const double w =
            t <= 0.0 ? 0.5 * (1.0 + std::cos(kPi * t / before)) : 0.5 * (1.0 + std::cos(kPi * t / after));
        frame[i] = samples[start + i] * w;
    }
    Eigen::FFT<double>& fft = Transformer();
    fft.SetFlag(Eigen::FFT<double>::HalfSpectrum);
    std::vector<Complex> spectrum;
    fft.fwd(spectrum, frame);
    const std::size_t bins = n / 2 + 1;
    const double hzPerBin = fs / static_cast<double>(n);

    // Onset and polarity from the analytic signal of the response within the driver's band.
    std::vector<Complex> analytic(n, Complex{}), envelopeSource;
    for (std::size_t k = 0; k < bins; ++k) {
        const double weight = BandWeight(static_cast<double>(k) * hzPerBin, bandLow, bandHigh);
        analytic[k] = spectrum[k] * (k == 0 || k == n / 2 ? weight : 2.0 * weight);
    }
    fft.inv(envelopeSource, analytic);
    std::size_t top = 0;
    for (std::size_t i = 0; i < span; ++i)
        if (std::abs(envelopeSource[i]) > std::abs(envelopeSource[top]))
            top = i;
    result.polarity = envelopeSource[top].real() < 0.0 ? -1 : 1;
    const double threshold = options.onsetFraction * std::abs(envelopeSource[top]);
    double onset = 0.0;
    for (std::size_t i = 0; i <= top; ++i) {
        const double level = std::abs(envelopeSource[i]);
        if (level < threshold)
            continue;
        if (i > 0) {
            const double below = std::abs(envelopeSource[i - 1]);
            onset = static_cast<double>(i - 1) + (threshold - below) / (level - below);
        }
        break;
    }
    result.onsetMs = (static_cast<double>(start) + onset - t0) / fs * 1000.0;

    // The spectrum on the grid: turned to the peak, where its phase is smooth, for the steps
    // between bins, then to time zero.
    result.frequencyHz = ownGrid ? options.gridHz : LogSpacedHz(points, fromHz, toHz);
    result.response.assign(points, Complex{});
    const double scale = std::pow(10.0, levelOffsetDb / 20.0);
    const double peakOffset = tp - static_cast<double>(start);
    auto turned = [&](std::size_t k) {
        return spectrum[k] *
               std::polar(1.0, 2.0 * kPi * static_cast<double>(k) * peakOffset / static_cast<double>(n));
    };
    for (std::size_t p = 0; p < points; ++p) {
        const double f = result.frequencyHz[p];
        const double position = f / hzPerBin;
        if (position >= static_cast<double>(bins - 1))
            break; // nothing was recorded from half the rate up
        const auto k = std::min(static_cast<std::size_t>(position), bins - 2);
        const double frac = position - static_cast<double>(k);
        const Complex atPeak = turned(k) * (1.0 - frac) + turned(k + 1) * frac;
        result.response[p] = scale * atPeak * std::polar(1.0, -2.0 * kPi * f * (tp - t0) / fs);
    }
    result.levelDb.resize(points);
    result.phaseDeg.resize(points);
    MagnitudeDb(result.response, result.levelDb);
    PhaseDeg(result.response, result.phaseDeg);
    result.ok = true;
    return result;
}

ImpulseAnalysis AnalyseImpulse(const ImpulseResponse& response, const ImpulseAnalysisOptions& options) {
    return AnalyseImpulse(response.samples, response.sampleRateHz, response.timeZero, options,
                          response.levelOffsetDb);
}

Measurement MeasurementOf(const ImpulseAnalysis& analysis) {
    Measurement m;
    if (!analysis.ok)
        return m;
    m.frequencyHz = analysis.frequencyHz;
    m.levelDb = analysis.levelDb;
    m.phaseDeg = analysis.phaseDeg;
    return m;
}

} // namespace sonalis
