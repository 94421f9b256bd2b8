// What follows a 2^18-sample sweep at 48 kHz once the recording is in: the
// checks and the deconvolution (ProcessSweepRecording), then the analysis the
// program shows (AnalyseImpulse). The recording is the virtual cabin's, made
// once on the simulated sound card.
#include "SimulatedSoundCard.h"

#include "tune/ImpulseAnalysis.h"
#include "tune/SweepMeasurement.h"

#include <benchmark/benchmark.h>

using namespace sonalis;

namespace {

struct Recorded {
    SweepPlan plan;
    AudioRun run;
};

const Recorded& Recording() {
    static const Recorded recorded = [] {
        SweepSettings settings; // 48 kHz, 2^18 samples, -12 dBFS, one sweep
        Recorded r{PlanSweep(settings), {}};
        test::SimulatedSoundCard card;
        const std::atomic<bool> cancel{false};
        r.run = card.PlayAndRecord({"Simulated", "", "", settings.rateHz, 2, 2, 0},
                                   PlayBuffer(r.plan, 2, SweepChannels{}), cancel, {});
        return r;
    }();
    return recorded;
}

void BM_SweepProcessing(benchmark::State& state) {
    const Recorded& r = Recording();
    for (auto _ : state) {
        SweepResult result = ProcessSweepRecording(r.plan, r.run.recorded, 2, SweepChannels{}, 0, nullptr);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_SweepProcessing)->Unit(benchmark::kMillisecond);

// The whole step from recording to the channel's measurement.
void BM_SweepProcessingAndAnalysis(benchmark::State& state) {
    const Recorded& r = Recording();
    for (auto _ : state) {
        SweepResult result = ProcessSweepRecording(r.plan, r.run.recorded, 2, SweepChannels{}, 0, nullptr);
        ImpulseAnalysis analysis = AnalyseImpulse(result.response, ImpulseAnalysisOptions{});
        benchmark::DoNotOptimize(analysis);
    }
}
BENCHMARK(BM_SweepProcessingAndAnalysis)->Unit(benchmark::kMillisecond);

} // namespace
