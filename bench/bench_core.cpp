// Model-level costs: what one slider message costs the editor, packing a
// whole set, and the digest the live worker computes before every send.
#include "app/BlockBuilder.h"
#include "app/Defaults.h"
#include "app/Md5.h"
#include "app/SetHistory.h"
#include "app/SonalisApp.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <memory>
#include <string>

#include <malloc.h>

using namespace sonalis;

namespace {

// Stands for the plot window: on the output and input tabs it draws the chains as played from
// the block and never reads the model's magnitude curve.
struct NullSink : ICurveSink {
    double sum = 0;
    void ShowResponse(Chain, const CurveOnRequest&) override { sum += 1; }
};
// A sink that reads the magnitude curve of every edit (as a recorder in tests does).
struct ReadingSink : ICurveSink {
    double sum = 0;
    void ShowResponse(Chain, const CurveOnRequest& c) override { sum += c.get().gainDb[500]; }
};

void StartupModel(CSonalisApp& app) {
    const auto sets = StartupSets(0);
    app.ReplaceSets(sets);
    app.InstallBlock(BuildTargetBlock(app.current(), app.generator()));
}

// One `moving` of a parametric-filter gain with two channels selected:
// redesign on both records, copy into the block, tell the plot (which draws the
// channels from the block); the ...WithCurve variant also reads the magnitude curve.
template <typename Sink> void ModelSliderStep(benchmark::State& state) {
    CSonalisApp app;
    StartupModel(app);
    Sink sink;
    app.SetCurveSink(&sink);
    app.SelectChannels(0x80 | 0x10); // list entries 0 and 3
    // Every filter and both crossovers on, so the curve evaluates all ten sections.
    for (int f = 0; f < kFiltersPerOutput; ++f)
        app.SetFilterBypass(f, false);
    app.SetCrossover(0, kHighPass, 2, true);
    app.SetCrossover(1, kLowPass, 2, true);
    float gain = -12.0f;
    for (auto _ : state) {
        app.SetFilterGain(2, gain, Notify::Quiet);
        gain = gain >= 12.0f ? -12.0f : gain + 0.1f;
    }
    benchmark::DoNotOptimize(sink.sum);
}
void BM_ModelSliderStep(benchmark::State& state) {
    ModelSliderStep<NullSink>(state);
}
BENCHMARK(BM_ModelSliderStep)->Unit(benchmark::kMicrosecond);
// The same where the sink reads the magnitude curve of the channel.
void BM_ModelSliderStepWithCurve(benchmark::State& state) {
    ModelSliderStep<ReadingSink>(state);
}
BENCHMARK(BM_ModelSliderStepWithCurve)->Unit(benchmark::kMicrosecond);

void BM_InputSliderStep(benchmark::State& state) {
    CSonalisApp app;
    StartupModel(app);
    NullSink sink;
    app.SetCurveSink(&sink);
    float gain = -12.0f;
    for (auto _ : state) {
        app.SetInputFilterGain(4, gain, Notify::Quiet);
        gain = gain >= 12.0f ? -12.0f : gain + 0.1f;
    }
    benchmark::DoNotOptimize(sink.sum);
}
BENCHMARK(BM_InputSliderStep)->Unit(benchmark::kMicrosecond);

void BM_BuildTargetBlock(benchmark::State& state) {
    const ParameterSet set = StartupSets(0)[0];
    BilinearGenerator gen;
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
    BilinearGenerator gen;
    const TargetBlock block = BuildTargetBlock(other, gen);
    for (auto _ : state) {
        app.ReplaceSet(app.currentSet(), shown);
        app.InstallBlock(block);
        benchmark::DoNotOptimize(app.LoadSetFromBlock());
    }
}
BENCHMARK(BM_LoadSetFromBlock)->Unit(benchmark::kMicrosecond);

// Heap the undo history holds after 1000 steps in each of the five sets, each step a slider's
// commit of one value (what editing for a long while leaves), measured by the allocator.
// The earlier history kept a whole 2120-byte set per step; the same steps kept that way are
// measured alongside.
std::size_t HeapInUse() {
    return mallinfo2().uordblks;
}

// `fill` builds the history and returns it; what it holds is measured while it is alive.
template <typename Fill> void RunHistoryMemory(benchmark::State& state, Fill fill) {
    std::size_t bytes = 0;
    std::shared_ptr<void> kept;
    for (auto _ : state) {
        kept.reset();
        const std::size_t before = HeapInUse();
        kept = fill();
        bytes = HeapInUse() - before;
        benchmark::ClobberMemory();
    }
    state.counters["heap_bytes"] = static_cast<double>(bytes);
    state.counters["bytes_per_step"] = static_cast<double>(bytes) / (kSetCount * kHistoryStepsPerSet);
}

void BM_HistoryMemory(benchmark::State& state) {
    RunHistoryMemory(state, [] {
        auto start = StartupSets(0);
        ParameterSet sets[kSetCount];
        std::copy(start.begin(), start.end(), sets);
        auto now = std::make_shared<std::chrono::steady_clock::time_point>();
        auto history = std::make_shared<CSetHistory>(kHistoryStepsPerSet, [now] { return *now; });
        history->Reset(sets);
        for (int s = 0; s < kSetCount; ++s) {
            for (std::size_t i = 0; i < kHistoryStepsPerSet; ++i) {
                sets[s].outputs[i % kOutputCount].filters[i % kFiltersPerOutput].gain += 0.5f;
                *now += std::chrono::seconds(1);
                history->Commit(s, sets[s], 1000 + static_cast<int>(i % 7), "Gain");
            }
        }
        return history;
    });
}
BENCHMARK(BM_HistoryMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HistoryMemorySnapshots(benchmark::State& state) {
    struct Snapshot {
        ParameterSet state;
        std::string label;
    };
    RunHistoryMemory(state, [] {
        auto lists = std::make_shared<std::array<std::deque<Snapshot>, kSetCount>>();
        const ParameterSet set = StartupSets(0)[0];
        for (std::deque<Snapshot>& list : *lists)
            for (std::size_t i = 0; i < kHistoryStepsPerSet; ++i)
                list.push_back({set, "Gain"});
        return lists;
    });
}
BENCHMARK(BM_HistoryMemorySnapshots)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BlockDigest(benchmark::State& state) {
    CSonalisApp app;
    StartupModel(app);
    for (auto _ : state) {
        app.ComputeBlockDigest();
        benchmark::DoNotOptimize(app.blockDigest());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kTargetBlockSize);
}
BENCHMARK(BM_BlockDigest)->Unit(benchmark::kMicrosecond);

} // namespace
