#pragma once
// What an impulse response says about the driver that made it: when it
// arrives, which way it points, and its complex response. Arrays in, arrays
// out: the samples, their rate and time zero go in; times, polarity and the
// response on a log grid come out. Nothing here reads files.
//
// - Peak: the largest |x(t)| of the band-limited interpolation of the samples,
//   to a fraction of a sample.
// - Onset: the first time before the peak where the envelope of the response
//   limited to the driver's band reaches `onsetFraction` of its largest value.
// - Polarity: the sign of the band-limited response where its envelope peaks.
// - Response: the samples under a window that rises as a half-Hann from
//   `beforeMs` before the peak to the peak and falls as a half-Hann to
//   `afterMs` after it, transformed, with the phase measured from time zero,
//   so responses on one time base add as the drivers' sound does.
// Times are in ms from time zero; without a time reference, from the first
// sample, and `absoluteTime` is false: such times compare with no other file.
#include "dsp/ChannelResponse.h"
#include "tune/ImpulseResponse.h"
#include "tune/Measurement.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sonalis {

struct ImpulseWindow {
    double beforeMs = 125.0;
    double afterMs = 500.0;
};

// Windows that suit a car cabin for a driver playing from `lowHz` to `highHz`
// (0: open): long for a sub, whose cycles are long, short for a tweeter, whose
// band the first reflections would otherwise colour.
ImpulseWindow DefaultImpulseWindow(double lowHz, double highHz);

// The window's limits, in ms.
inline constexpr double kImpulseMinWindowMs = 0.1, kImpulseMaxWindowMs = 2000.0;

struct ImpulseAnalysisOptions {
    ImpulseWindow window;
    std::size_t points = 1000; // log grid from fromHz to toHz (toHz held below half the rate)
    double fromHz = 20.0, toHz = 20000.0;
    // When not empty, the response is worked out at these frequencies instead (ascending, above
    // 0 Hz; those from half the rate up get nothing), as the channel's prediction needs it.
    std::vector<double> gridHz;
    // The driver's band for onset and polarity; 0: the grid's ends.
    double bandLowHz = 0.0, bandHighHz = 0.0;
    double onsetFraction = 0.1; // of the envelope's peak: -20 dB
};

struct ImpulseAnalysis {
    bool ok = false;
    std::string error; // why nothing came out: "the window must be 0.1 to 2000 ms, not 0"
    bool absoluteTime = false;
    double peakIndex = 0.0; // fractional sample index of the peak
    double peakMs = 0.0, onsetMs = 0.0;
    int polarity = 1;                                   // +1 or -1
    double peakDbfs = 0.0;                              // the peak's level against digital full scale
    std::vector<double> frequencyHz, levelDb, phaseDeg; // the grid; phase wrapped to (-180, 180]
    std::vector<Complex> response;                      // the same, as complex gains
};

ImpulseAnalysis AnalyseImpulse(std::span<const double> samples, double sampleRateHz,
                               std::optional<double> timeZero, const ImpulseAnalysisOptions& options,
                               double levelOffsetDb = 0.0);
ImpulseAnalysis AnalyseImpulse(const ImpulseResponse& response, const ImpulseAnalysisOptions& options);

// The magnitude and phase as a channel's measurement, for the plot and the auto EQ.
Measurement MeasurementOf(const ImpulseAnalysis& analysis);

} // namespace sonalis
