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
// - Greedy placement on the largest error areas until every allowed filter is
//   placed, a joint bounded Levenberg-Marquardt refinement, then a search on
//   the page's steps; a filter that improves the deviation by less than 0.05 dB
//   is dropped and the rest refined again. Four such starts (placing with the
//   limits held or not, from one or three error areas) run on threads of their
//   own and the best wins. The result never leaves the limits and is never
//   worse than the channel as it plays; filters in place that a fit does not
//   beat by 0.02 dB stay.
// - The limits hold for what the filters do together: their summed boost stays
//   within the maximum boost at every frequency, and more than half an octave
//   outside the band their sum stays within +-1.5 dB, so a fit cannot win a
//   tenth of a dB by tilting the whole channel. Below a driver's roll-off at a
//   band edge and into a narrow dip deeper than the boost could fill nothing
//   is boosted; such dips are reported as left.
#include "app/ParameterSet.h"
#include "dsp/CoefficientGenerator.h"
#include "tune/Measurement.h"
#include "tune/Target.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sonalis {

inline constexpr double kAutoEqMinHz = 20.0, kAutoEqMaxHz = 20000.0;
inline constexpr double kAutoEqMinQ = 0.1, kAutoEqMaxQLimit = 20.0;
inline constexpr double kAutoEqMaxBoostLimitDb = 18.0, kAutoEqMaxCutLimitDb = -18.0;
// A filter must earn its place by at least this much.
inline constexpr double kAutoEqMinGainDb = 0.05;
// Q 0.5 is about two octaves wide: wider filters reach far outside any band.
inline constexpr double kAutoEqDefaultMinQ = 0.5;
// More than half an octave outside the band the filters' sum stays within this.
inline constexpr double kAutoEqOutsideBandDb = 1.5;
inline constexpr double kAutoEqOutsideBandOctaves = 0.5;
// Fit smoothing: 0 none, N for 1/N octave (3..48), or variable (1/48 octave
// below 100 Hz widening to 1/3 octave at 10 kHz).
inline constexpr int kAutoEqNoSmoothing = 0;
inline constexpr int kAutoEqVariableSmoothing = -1;
inline constexpr int kAutoEqFinestSmoothing = 48, kAutoEqWidestSmoothing = 3;
// The choices the dialog lists, in its order.
inline constexpr int kAutoEqSmoothingChoices[] = {kAutoEqNoSmoothing,      48, 24, 12, 6, 3,
                                                  kAutoEqVariableSmoothing};
// The band-edge weight: how much the outer 1/6 octave at either end counts.
inline constexpr double kAutoEqEdgeOctaves = 1.0 / 6.0;
inline constexpr double kAutoEqMaxEdgeWeight = 10.0;
// Several measurements of one channel (positions) are fitted as their power average.
inline constexpr std::size_t kAutoEqMaxMeasurements = 16;

struct AutoEqOptions {
    double fromHz = 40.0;
    double toHz = 400.0;
    int filters = kFiltersPerOutput;    // filters 1..filters may be used; the others are switched off
    double maxBoostDb = 6.0;            // 0 .. +18
    double maxCutDb = -18.0;            // -18 .. 0
    double maxQ = 10.0;                 // 0.1 .. 20
    bool shelves = false;               // a low shelf at the bottom and a high shelf at the top may be used
    bool cutsOnly = false;              // no boost at all, whatever maxBoostDb says
    int smoothing = kAutoEqNoSmoothing; // of the measurement before the fit
    double edgeWeight = 1.0;            // 0 .. 10: weight of the band's outer 1/6 octave at either end
    double minQ = kAutoEqDefaultMinQ;   // 0.1 .. 20; a maxQ below it is the only Q used
};

// A dip deeper than the boost may fill, narrow enough that boosting it would only
// push a cancellation: it is left as it is.
struct AutoEqDip {
    double hz = 0.0;
    double depthDb = 0.0; // below the band's typical level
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
    // Shares of the band's grid within +-1 dB and +-3 dB of the target (level free), 0..1.
    double withinOneDbBefore = 0.0, withinThreeDbBefore = 0.0;
    double withinOneDbAfter = 0.0, withinThreeDbAfter = 0.0;
    std::vector<AutoEqDip> dipsLeft; // narrow dips no boost was put into, lowest first
};

// The input check alone: an empty text when the fit can run, otherwise the one-line reason.
// Every measurement must cover the band.
std::string CheckAutoEq(std::span<const Measurement> measurements, const TargetCurve& target,
                        const AutoEqOptions& options);
std::string CheckAutoEq(const Measurement& measurement, const TargetCurve& target,
                        const AutoEqOptions& options);

// The power average of several measurements at `hz` (levels in dB; each
// measurement interpolated as LevelsAt does). One measurement gives its own levels.
std::vector<double> PowerAverageAt(std::span<const Measurement> measurements, std::span<const double> hz);

// `current` are the channel's filters as it plays during the measurement(s);
// `transform` chooses the generator as the model does.
// Several measurements (positions, all with `current` playing) are fitted as
// their power average on the fit's grid.
AutoEqResult FitAutoEq(std::span<const Measurement> measurements, const TargetCurve& target,
                       const FilterParams (&current)[kFiltersPerOutput], Transform transform,
                       const AutoEqOptions& options);
AutoEqResult FitAutoEq(const Measurement& measurement, const TargetCurve& target,
                       const FilterParams (&current)[kFiltersPerOutput], Transform transform,
                       const AutoEqOptions& options);

} // namespace sonalis
