// Cost of one channel's complex response as played (input chain 13 + channel 10
// sections, 1000 points; magnitude, phase and group delay), beside the
// magnitude-only curve of the same 23 sections.
#include "dsp/ChannelResponse.h"
#include "dsp/CoefficientGenerator.h"
#include "dsp/ResponseCurve.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace sonalis;

namespace {

// A filter record as a set holds it.
FilterParams EqRecord(int kind, int frequency, float gain, float q) {
    return {static_cast<std::uint8_t>(kind), 0, static_cast<std::uint16_t>(frequency), gain, q, 0, {}};
}

// Ten bands, bass, mid, treble; then eight channel filters and two crossovers.
std::vector<BiquadCoefficients> Sections() {
    BilinearGenerator gen;
    std::vector<BiquadCoefficients> chain;
    auto eq = [&](int kind, int hz, float db, float q) {
        BiquadCoefficients c{};
        gen.designEq(EqRecord(kind, hz, db, q), c);
        chain.push_back(c);
    };
    const int bands[] = {31, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
    for (int i = 0; i < 10; ++i)
        eq(kPeak, bands[i], static_cast<float>(i % 5) - 2.0f, 1.4f);
    eq(kLowShelf, 100, 6, 0.707f);
    eq(kPeak, 1000, -2, 0.707f);
    eq(kHighShelf, 10000, 3, 0.707f);
    const int filters[] = {60, 150, 400, 900, 2200, 4500, 7000, 12000};
    for (int i = 0; i < 8; ++i)
        eq(kPeak, filters[i], static_cast<float>(i % 3) * 3.0f - 3.0f, 2.0f);
    for (int mode : {kHighPass, kLowPass}) {
        BiquadCoefficients c{};
        gen.designCrossover(CrossoverParams{1, static_cast<std::uint8_t>(mode),
                                            static_cast<std::uint16_t>(mode == kHighPass ? 80 : 3000), 2, 0},
                            c);
        chain.push_back(c);
    }
    return chain;
}

void BM_ChannelComplexResponse(benchmark::State& state) {
    const auto chain = Sections();
    const CResponseGrid grid(CurveFrequencies());
    const std::size_t n = grid.size();
    std::vector<Complex> h(n), ht(n);
    std::vector<double> db(n), degrees(n), ms(n);
    const ChannelPlayback playback{kUnityGainCode * 2, true, 173, false};
    for (auto _ : state) {
        ChannelResponse(grid, chain, playback, h, ht);
        MagnitudeDb(h, db);
        PhaseDeg(h, degrees);
        GroupDelayMs(h, ht, ms);
        benchmark::DoNotOptimize(db.data());
        benchmark::DoNotOptimize(degrees.data());
        benchmark::DoNotOptimize(ms.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(chain.size() * n));
}
BENCHMARK(BM_ChannelComplexResponse);

void BM_ChannelMagnitudeCurve(benchmark::State& state) {
    const auto chain = Sections();
    ResponseCurve curve;
    for (auto _ : state) {
        ComputeResponse(chain, curve);
        benchmark::DoNotOptimize(curve.gainDb.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(chain.size() * kCurvePoints));
}
BENCHMARK(BM_ChannelMagnitudeCurve);

} // namespace
