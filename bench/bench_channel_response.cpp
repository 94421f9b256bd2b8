// Cost of one channel's complex response as played (input chain 13 + channel 10
// sections, 1000 points; magnitude, phase and group delay), beside the
// magnitude-only curve of the same 23 sections; and the same as the plot works
// it out while an output filter is dragged: the input chain's product and the
// delay factor kept, the channel's own 10 sections worked out anew.
#include "dsp/ChannelResponse.h"
#include "dsp/CoefficientGenerator.h"
#include "dsp/ResponseCurve.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace sonalis;

namespace {

// A filter record as a set holds it.
FilterParams EqRecord(int kind, int frequency, float gain, float q) {
    // The casts are needed because braces refuse a narrowing int; `frequency` must fit 16 bits,
    // since a larger value would wrap silently.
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

// The plot's three views of a response.
struct Views {
    std::vector<double> db, degrees, ms;
    explicit Views(std::size_t n) : db(n), degrees(n), ms(n) {}
    void From(std::span<const Complex> h, std::span<const Complex> ht) {
        MagnitudeDb(h, db);
        PhaseDeg(h, degrees);
        GroupDelayMs(h, ht, ms);
        benchmark::DoNotOptimize(db.data());
        benchmark::DoNotOptimize(degrees.data());
        benchmark::DoNotOptimize(ms.data());
        benchmark::ClobberMemory();
    }
};

void BM_ChannelComplexResponse(benchmark::State& state) {
    const auto chain = Sections();
    const CResponseGrid grid(CurveFrequencies());
    const std::size_t n = grid.size();
    std::vector<Complex> h(n), ht(n);
    Views views(n);
    const ChannelPlayback playback{kUnityGainCode * 2, true, 173, false};
    for (auto _ : state) {
        ChannelResponse(grid, chain, playback, h, ht);
        views.From(h, ht);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(chain.size() * n));
}
BENCHMARK(BM_ChannelComplexResponse);

// A channel behind the input chain: the first 13 sections, then the channel's 10, at the plot's points.
struct BehindInput {
    static constexpr std::size_t kInputSections = 13;
    std::vector<BiquadCoefficients> all = Sections();
    std::span<const BiquadCoefficients> input{all.data(), kInputSections};
    std::span<const BiquadCoefficients> channel{all.begin() + kInputSections, all.end()};
    CResponseGrid grid{CurveFrequencies()};
    std::vector<Complex> h = std::vector<Complex>(grid.size()), ht = h;
    Views views{grid.size()};
    ChannelPlayback playback{kUnityGainCode * 2, true, 173, false};

    void Count(benchmark::State& state) const {
        state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(all.size() * grid.size()));
    }
};

// The plot's drag step as it was: the input chain worked out again on every step and multiplied in.
void BM_ChannelComplexResponseInputAnew(benchmark::State& state) {
    BehindInput c;
    std::vector<Complex> inputH(c.grid.size()), inputHt(c.grid.size());
    for (auto _ : state) {
        ChainResponse(c.grid, c.input, inputH, inputHt);
        ChannelResponse(c.grid, c.channel, c.playback, c.h, c.ht);
        MultiplyResponse(c.h, c.ht, inputH, inputHt);
        c.views.From(c.h, c.ht);
    }
    c.Count(state);
}
BENCHMARK(BM_ChannelComplexResponseInputAnew);

// The drag step now: the kept input chain and delay factor are checked against the words and
// taken as they are.
void BM_ChannelComplexResponseInputKept(benchmark::State& state) {
    BehindInput c;
    CKeptResponse kept;
    for (auto _ : state) {
        ChannelResponse(c.grid, c.input, c.channel, c.playback, kept, c.h, c.ht);
        c.views.From(c.h, c.ht);
    }
    c.Count(state);
}
BENCHMARK(BM_ChannelComplexResponseInputKept);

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
