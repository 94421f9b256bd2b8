// One auto EQ fit of eight filters on 40..400 Hz (a 1/48-octave grid of 161
// points), on a measurement built from three of the amplifier's own peaks and on
// cabin-like measurements. The counters report the RMS deviation before and after.
#include "PlainFitter.h"
#include "SyntheticRoom.h"

#include "tune/AutoEq.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace sonalis;

namespace {

AutoEqOptions Band(double fromHz, double toHz, bool shelves = false) {
    AutoEqOptions o;
    o.fromHz = fromHz;
    o.toHz = toHz;
    o.filters = 8;
    o.shelves = shelves;
    return o;
}

// The channel's filters while it was measured: all off.
struct Off {
    FilterParams filters[kFiltersPerOutput];
    Off() {
        for (auto& f : filters)
            f = {kPeak, 0, 1000, 0.0f, 1.0f, 1, {}};
    }
};

// Fits `m`; the counters tell the deviation.
AutoEqResult RunFit(benchmark::State& state, const Measurement& m, Transform transform,
                    const AutoEqOptions& o) {
    const Off off;
    AutoEqResult r;
    for (auto _ : state) {
        r = FitAutoEq(m, {}, off.filters, transform, o);
        benchmark::DoNotOptimize(r);
    }
    state.counters["rms_before_dB"] = r.rmsBeforeDb;
    state.counters["rms_after_dB"] = r.rmsAfterDb;
    state.counters["filters"] = r.used;
    return r;
}

void BM_AutoEqThreeGridPeaks(benchmark::State& state) {
    const std::vector<double> hz = synthetic::MeasurementPoints();
    const FilterParams room[] = {{kPeak, 0, 63, 5.0f, 4.0f, 0, {}},
                                 {kPeak, 0, 120, -4.0f, 2.5f, 0, {}},
                                 {kPeak, 0, 250, 6.0f, 6.0f, 0, {}}};
    RunFit(state, synthetic::Measure(hz, std::vector<double>(hz.size(), 75.0), room, 3), Transform::Bilinear,
           Band(40, 400));
}
// The fit runs its starts on threads: wall-clock time is what the user waits.
BENCHMARK(BM_AutoEqThreeGridPeaks)->Unit(benchmark::kMillisecond)->UseRealTime();

// Seven analog room modes at random places, a tilt and +-0.3 dB ripple; argument: seed.
void BM_AutoEqCabin(benchmark::State& state) {
    const std::vector<double> hz = synthetic::MeasurementPoints();
    const auto seed = static_cast<unsigned>(state.range(0));
    RunFit(state, synthetic::Measure(hz, synthetic::CabinSpeaker(hz, seed), nullptr, 0), Transform::Bilinear,
           Band(40, 400, state.range(1) != 0));
}
BENCHMARK(BM_AutoEqCabin)
    ->ArgsProduct({{1, 2, 3, 4}, {0, 1}})
    ->ArgNames({"seed", "shelves"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_AutoEqCabinMatchedZ(benchmark::State& state) {
    const std::vector<double> hz = synthetic::MeasurementPoints();
    RunFit(state, synthetic::Measure(hz, synthetic::CabinSpeaker(hz, 1), nullptr, 0, Transform::MatchedZ),
           Transform::MatchedZ, Band(40, 400));
}
BENCHMARK(BM_AutoEqCabinMatchedZ)->Unit(benchmark::kMillisecond)->UseRealTime();

// Eight filters over the whole range 20 Hz .. 20 kHz (a grid of 479 points).
void BM_AutoEqWholeRange(benchmark::State& state) {
    const std::vector<double> hz = synthetic::MeasurementPoints();
    RunFit(state, synthetic::Measure(hz, synthetic::CabinSpeaker(hz, 1), nullptr, 0), Transform::Bilinear,
           Band(20, 20000));
}
BENCHMARK(BM_AutoEqWholeRange)->Unit(benchmark::kMillisecond)->UseRealTime();

// Real cabin curves (moving-microphone RTA, 1/48 octave) with the defaults:
// 8 peaks, boost 6 dB, cut 18 dB, Q 10. The counters give the deviation before,
// after the fit, and what the plain reference fitter reaches on the same curve.
struct RealCurve {
    const char* file;
    double fromHz, toHz;
};
constexpr RealCurve kRealCurves[] = {{"w_R.txt", 40, 400}, {"m_R.txt", 300, 3000}, {"tw_R.txt", 3000, 16000}};

void BM_AutoEqRealCurve(benchmark::State& state) {
    const RealCurve& c = kRealCurves[state.range(0)];
    const MeasurementImport in = ReadMeasurementFile(std::string(SONALIS_CABIN_DATA_DIR) + "/" + c.file);
    if (!in.ok) {
        state.SkipWithError(in.error.c_str());
        return;
    }
    const AutoEqResult r = RunFit(state, in.measurement, Transform::Bilinear, Band(c.fromHz, c.toHz));
    const auto started = std::chrono::steady_clock::now();
    const std::vector<FilterParams> plain = synthetic::PlainFit(in.measurement, c.fromHz, c.toHz);
    state.counters["plain_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    const Off off;
    state.counters["rms_after_dB"] =
        synthetic::IndependentRms(in.measurement, off.filters, r.filters, c.fromHz, c.toHz);
    state.counters["plain_dB"] =
        synthetic::IndependentRms(in.measurement, off.filters, plain.data(), c.fromHz, c.toHz);
    state.SetLabel(c.file);
}
BENCHMARK(BM_AutoEqRealCurve)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
