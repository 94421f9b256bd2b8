#pragma once
// How near a measured impulse response comes to the virtual cabin: its
// analysis (as the program shows it) against the cabin's formula, and its
// arrival against the arrival the same analysis finds in the cabin's own
// impulse response.
#include "CabinModel.h"
#include "tune/ImpulseAnalysis.h"
#include "tune/ImpulseResponse.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace sonalis::test {

struct CabinErrors {
    bool ok = false;
    double levelDb = 0.0;  // largest |error| from 20 Hz to 20 kHz
    double phaseDeg = 0.0; // the same, in degrees
    double arrivalSamples = 0.0;
};

// The cabin's impulse response, noise left out, with time zero at `t0`.
inline ImpulseResponse CabinImpulse(CabinSettings settings, std::size_t length, std::size_t t0) {
    settings.noiseDbfs = -400.0;
    CabinModel model(settings);
    ImpulseResponse ir;
    ir.sampleRateHz = settings.rateHz;
    ir.timeZero = double(t0);
    ir.samples.assign(length, 0.0);
    for (std::size_t n = t0; n < length; ++n)
        ir.samples[n] = model.Microphone(n == t0 ? 1.0 : 0.0);
    return ir;
}

// `magnitudeOnly`: the phase and arrival are not compared (no timing reference).
inline CabinErrors CompareWithCabin(const ImpulseResponse& measured, const CabinModel& cabin,
                                    bool magnitudeOnly = false) {
    CabinErrors e;
    const ImpulseAnalysisOptions options; // the program's defaults: 125 ms before the peak, 500 after
    const ImpulseAnalysis a = AnalyseImpulse(measured, options);
    if (!a.ok)
        return e;
    for (std::size_t i = 0; i < a.frequencyHz.size(); ++i) {
        const std::complex<double> ratio = a.response[i] / cabin.Response(a.frequencyHz[i]);
        e.levelDb = std::max(e.levelDb, std::fabs(20.0 * std::log10(std::abs(ratio))));
        if (!magnitudeOnly)
            e.phaseDeg = std::max(e.phaseDeg, std::fabs(std::arg(ratio)) * 180.0 / std::numbers::pi);
    }
    if (!magnitudeOnly) {
        const std::size_t t0 = std::size_t(cabin.settings().rateHz * 0.25);
        const ImpulseAnalysis reference =
            AnalyseImpulse(CabinImpulse(cabin.settings(), measured.samples.size(), t0), options);
        if (!reference.ok)
            return e;
        e.arrivalSamples = std::fabs(a.peakMs - reference.peakMs) * cabin.settings().rateHz / 1000.0;
    }
    e.ok = true;
    return e;
}

} // namespace sonalis::test
