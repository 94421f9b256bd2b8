// One auto EQ fit of eight filters on 40..400 Hz (a 1/48-octave grid of 161
// points), on a measurement built from three of the amplifier's own peaks and on
// cabin-like measurements. The counters report the RMS deviation before and after.
#include "SyntheticRoom.h"

#include "tune/AutoEq.h"

#include <benchmark/benchmark.h>

using namespace sonalis;

namespace {

void RunFit(benchmark::State& state, const Measurement& m, Transform transform, bool shelves) {
    FilterParams off[kFiltersPerOutput];
    for (auto& f : off)
        f = {kPeak, 0, 1000, 0.0f, 1.0f, 1, {}};
    AutoEqOptions o;
    o.fromHz = 40;
    o.toHz = 400;
    o.filters = 8;
    o.shelves = shelves;
    AutoEqResult r;
    for (auto _ : state) {
        r = FitAutoEq(m, {}, off, transform, o);
        benchmark::DoNotOptimize(r);
    }
    state.counters["rms_before_dB"] = r.rmsBeforeDb;
    state.counters["rms_after_dB"] = r.rmsAfterDb;
    state.counters["filters"] = r.used;
}

void BM_AutoEqThreeGridPeaks(benchmark::State& state) {
    const std::vector<double> hz = synthetic::MeasurementPoints();
    const FilterParams room[] = {{kPeak, 0, 63, 5.0f, 4.0f, 0, {}},
                                 {kPeak, 0, 120, -4.0f, 2.5f, 0, {}},
                                 {kPeak, 0, 250, 6.0f, 6.0f, 0, {}}};
    RunFit(state, synthetic::Measure(hz, std::vector<double>(hz.size(), 75.0), room, 3), Transform::Bilinear,
           false);
}
BENCHMARK(BM_AutoEqThreeGridPeaks)->Unit(benchmark::kMillisecond);

// Seven analog room modes at random places, a tilt and +-0.3 dB ripple; argument: seed.
void BM_AutoEqCabin(benchmark::State& state) {
    const std::vector<double> hz = synthetic::MeasurementPoints();
    const auto seed = static_cast<unsigned>(state.range(0));
    RunFit(state, synthetic::Measure(hz, synthetic::CabinSpeaker(hz, seed), nullptr, 0), Transform::Bilinear,
           state.range(1) != 0);
}
BENCHMARK(BM_AutoEqCabin)
    ->ArgsProduct({{1, 2, 3, 4}, {0, 1}})
    ->ArgNames({"seed", "shelves"})
    ->Unit(benchmark::kMillisecond);

void BM_AutoEqCabinMatchedZ(benchmark::State& state) {
    const std::vector<double> hz = synthetic::MeasurementPoints();
    RunFit(state, synthetic::Measure(hz, synthetic::CabinSpeaker(hz, 1), nullptr, 0, Transform::MatchedZ),
           Transform::MatchedZ, false);
}
BENCHMARK(BM_AutoEqCabinMatchedZ)->Unit(benchmark::kMillisecond);

} // namespace
