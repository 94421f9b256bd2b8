// Model-level costs: what one slider message costs the editor, packing a
// whole set, and the digest the live worker computes before every send.
#include "app/BlockBuilder.h"
#include "app/Defaults.h"
#include "app/Md5.h"
#include "app/SonalisApp.h"

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace sonalis;

namespace {

struct NullSink : ICurveSink {
    double sum = 0;
    void ShowResponse(Chain, const ResponseCurve& c) override { sum += c.gainDb[500]; }
};

void StartupModel(CSonalisApp& app) {
    const auto sets = StartupSets(0);
    std::copy(sets.begin(), sets.end(), app.sets);
    app.targetBlock = BuildTargetBlock(app.current(), app.generator());
}

// One WM_SLIDER_MOVING of a parametric-filter gain with two channels selected:
// redesign on both records, copy into the block, recompute the channel curve.
void BM_ModelSliderStep(benchmark::State& state) {
    CSonalisApp app;
    StartupModel(app);
    NullSink sink;
    app.SetCurveSink(&sink);
    app.selectedChannels = 0x80 | 0x10; // list entries 0 and 3
    // Every filter and both crossovers on, so the curve evaluates all ten sections.
    for (int f = 0; f < kFiltersPerOutput; ++f) app.SetFilterBypass(f, 0);
    app.SetCrossover(0, kHighPass, 2, 1);
    app.SetCrossover(1, kLowPass, 2, 1);
    float gain = -12.0f;
    for (auto _ : state) {
        app.SetFilterGain(2, gain, 0);
        gain = gain >= 12.0f ? -12.0f : gain + 0.1f;
    }
    benchmark::DoNotOptimize(sink.sum);
}
BENCHMARK(BM_ModelSliderStep)->Unit(benchmark::kMicrosecond);

void BM_InputSliderStep(benchmark::State& state) {
    CSonalisApp app;
    StartupModel(app);
    NullSink sink;
    app.SetCurveSink(&sink);
    float gain = -12.0f;
    for (auto _ : state) {
        app.SetInputFilterGain(4, gain, 0);
        gain = gain >= 12.0f ? -12.0f : gain + 0.1f;
    }
    benchmark::DoNotOptimize(sink.sum);
}
BENCHMARK(BM_InputSliderStep)->Unit(benchmark::kMicrosecond);

void BM_BuildTargetBlock(benchmark::State& state) {
    const ParameterSet set = StartupSets(0)[0];
    coeffBZT2 gen;
    for (auto _ : state) {
        TargetBlock block = BuildTargetBlock(set, gen);
        benchmark::DoNotOptimize(block);
    }
}
BENCHMARK(BM_BuildTargetBlock)->Unit(benchmark::kMicrosecond);

// Loading a block from the amplifier onto the set shown: a set with every input gain off the
// whole-dB grid and a block of another set, so many fields are compared and taken.
void BM_LoadSetFromBlock(benchmark::State& state) {
    CSonalisApp app;
    StartupModel(app);
    ParameterSet shown = app.current();
    for (int i = 0; i < kInputFilterCount; ++i)
        InputFilter(shown, i).gain = 0.5f * static_cast<float>(i % 7) - 1.25f;
    ParameterSet other = StartupSets(0)[3];
    for (OutputChannel& ch : other.outputs)
        ch.volume = 2.5f;
    coeffBZT2 gen;
    const TargetBlock block = BuildTargetBlock(other, gen);
    for (auto _ : state) {
        app.current() = shown;
        app.targetBlock = block;
        benchmark::DoNotOptimize(app.LoadSetFromBlock());
    }
}
BENCHMARK(BM_LoadSetFromBlock)->Unit(benchmark::kMicrosecond);

void BM_BlockDigest(benchmark::State& state) {
    CSonalisApp app;
    StartupModel(app);
    for (auto _ : state) {
        app.ComputeBlockDigest();
        benchmark::DoNotOptimize(app.blockDigest);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kTargetBlockSize);
}
BENCHMARK(BM_BlockDigest)->Unit(benchmark::kMicrosecond);

} // namespace
