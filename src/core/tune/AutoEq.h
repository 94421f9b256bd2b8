#pragma once
// Automatic EQ: fits one output channel's eight parametric filters to a
// measurement of that channel, on the amplifier's own terms.
//
// - The measurement is of the channel as it plays: the response of its
//   current filters (those switched on) is taken out first, so the fit sees the
//   speaker alone and fitting again on a new measurement with the fitted
//   filters in place gives the same filters.
// - It works on the 1/48-octave grid of the band and scores every candidate by
//   the response of the very words the active generator designs for it, with
//   frequency, gain and Q on the page's steps (1 Hz, 0.1 dB, 0.1).
// - The level is free: what counts is the RMS deviation from the target after
//   the mean difference over the band is taken out.
// - Greedy placement on the largest error area, a joint bounded
//   Levenberg-Marquardt refinement, then a search on the page's steps; a filter
//   that improves the deviation by less than 0.05 dB is dropped. The result
//   never leaves the limits and is never worse than the channel as it plays.
#include "app/ParameterSet.h"
#include "dsp/CoefficientGenerator.h"
#include "tune/Measurement.h"
#include "tune/Target.h"

#include <cstdint>
#include <string>

namespace sonalis {

inline constexpr double kAutoEqMinHz = 20.0, kAutoEqMaxHz = 20000.0;
inline constexpr double kAutoEqMinQ = 0.1, kAutoEqMaxQLimit = 20.0;
inline constexpr double kAutoEqMaxBoostLimitDb = 18.0, kAutoEqMaxCutLimitDb = -18.0;
// A filter must earn its place by at least this much.
inline constexpr double kAutoEqMinGainDb = 0.05;

struct AutoEqOptions {
    double fromHz = 40.0;
    double toHz = 400.0;
    int filters = kFiltersPerOutput; // filters 1..filters may be used; the others are switched off
    double maxBoostDb = 6.0;         // 0 .. +18
    double maxCutDb = -18.0;         // -18 .. 0
    double maxQ = 10.0;              // 0.1 .. 20
    bool shelves = false;            // a low shelf at the bottom and a high shelf at the top may be used
};

struct AutoEqResult {
    bool ok = false;
    std::string error; // what is wrong with the input; nothing was fitted
    FilterParams filters[kFiltersPerOutput]{};
    int used = 0;               // filters switched on, in slots 1..used
    double rmsBeforeDb = 0.0;   // the channel as it plays now
    double rmsAfterDb = 0.0;    // with the fitted filters
    double levelChangeDb = 0.0; // mean change of the channel's level over the band (negative: quieter)
    bool unchanged = false;     // no fit beat the filters in place: they are kept as they were
};

// The input check alone: an empty text when the fit can run, otherwise the one-line reason.
std::string CheckAutoEq(const Measurement& measurement, const TargetCurve& target,
                        const AutoEqOptions& options);

// `current` are the channel's filters as it plays during the measurement;
// `transform` chooses the generator as the model does.
AutoEqResult FitAutoEq(const Measurement& measurement, const TargetCurve& target,
                       const FilterParams (&current)[kFiltersPerOutput], Transform transform,
                       const AutoEqOptions& options);

} // namespace sonalis
