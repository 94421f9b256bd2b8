// Measured impulse responses at the sizes a measurement program exports:
// reading a 262144-sample text export from a file (aim: 60 ms), the analysis of
// one such response (aim: 20 ms), and the predicted sum of 8 channels on the
// plot's 1000 points, as every drag step recomputes it (aim: 1 ms).
#include "SyntheticImpulse.h"

#include "app/BlockBuilder.h"
#include "app/Defaults.h"
#include "dsp/CoefficientGenerator.h"
#include "dsp/ResponseCurve.h"
#include "tune/AcousticPrediction.h"
#include "tune/ImpulseAnalysis.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace sonalis;
using namespace sonalis::synthetic;

namespace {

constexpr std::size_t kExportLength = 262144;

// A cabin-like response: the direct sound, a decaying band-pass ring and a few reflections.
std::vector<double> CabinResponse(double arrival) {
    auto x = DelayedPulse(kExportLength, arrival, 0.6);
    const auto ring =
        BiquadImpulse(BandPass(60.0, 3.0, kImpulseRate), kExportLength, static_cast<std::size_t>(arrival));
    for (std::size_t n = 0; n < x.size(); ++n)
        x[n] += 0.3 * ring[n];
    for (double echo : {90.0, 210.0, 400.0}) {
        const auto r = DelayedPulse(kExportLength, arrival + echo, 0.2);
        for (std::size_t n = 0; n < x.size(); ++n)
            x[n] += r[n];
    }
    return x;
}

void BM_ReadImpulseTextExport(benchmark::State& state) {
    const auto path =
        std::filesystem::temp_directory_path() / ("sonalis-bench-ir-" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream out(path, std::ios::binary);
        out << ImpulseText(CabinResponse(14400.0), kImpulseRate, 14400.0 - 240.0);
    }
    std::size_t samples = 0;
    for (auto _ : state) {
        const ImpulseImport r = ReadImpulseFile(path.string());
        samples = r.response.samples.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["samples"] = static_cast<double>(samples);
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReadImpulseTextExport)->Unit(benchmark::kMillisecond);

void BM_AnalyseImpulse(benchmark::State& state) {
    const auto x = CabinResponse(14400.0);
    ImpulseAnalysisOptions options;
    options.window = {125.0, 500.0};
    ImpulseAnalysis a;
    for (auto _ : state) {
        a = AnalyseImpulse(x, kImpulseRate, 14160.0, options);
        benchmark::DoNotOptimize(a);
    }
    state.counters["peak_ms"] = a.peakMs;
}
BENCHMARK(BM_AnalyseImpulse)->Unit(benchmark::kMillisecond);

void BM_PredictedSumOfEightChannels(benchmark::State& state) {
    auto sets = StartupSets();
    // Every channel with filters and a crossover working, so the chain is as long as it gets.
    for (OutputChannel& c : sets[0].outputs) {
        for (int f = 0; f < kFiltersPerOutput; ++f)
            c.filters[f] = {kPeak, 0, static_cast<std::uint16_t>(100 + 300 * f), -3.0f, 2.0f, 0, {}};
        c.crossovers[0] = {1, kHighPass, 80, 4, 0};
        c.crossovers[1] = {1, kLowPass, 5000, 4, 0};
    }
    BilinearGenerator bilinear;
    const TargetBlock block = BuildTargetBlock(sets[0], bilinear);
    const std::vector<double> hz = LogSpacedHz(kCurvePoints, kCurveMinHz, kCurveMaxHz);
    std::vector<ChannelImpulse> channels;
    for (int r = 0; r < kOutputCount; ++r) {
        ChannelImpulse c;
        c.record = r;
        for (double f : hz)
            c.measured.push_back(std::polar(1.0, -f * 0.001 * (r + 1)));
        channels.push_back(std::move(c));
    }
    std::vector<const ChannelImpulse*> ticked;
    for (const ChannelImpulse& c : channels)
        ticked.push_back(&c);
    CAcousticPrediction prediction(hz);
    std::vector<Complex> h(hz.size());
    for (auto _ : state) {
        prediction.Sum(block, ticked, h);
        benchmark::DoNotOptimize(h.data());
    }
}
BENCHMARK(BM_PredictedSumOfEightChannels)->Unit(benchmark::kMicrosecond);

} // namespace
