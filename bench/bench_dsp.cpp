// Cost of the response curve the editor recomputes on every slider message,
// against evaluating the same formulas point by point with fresh trigonometry
// and one logarithm per section, and of one equaliser design.
#include "dsp/CoefficientGenerator.h"
#include "dsp/ResponseCurve.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace sonalis;

namespace {

std::uint32_t Packed(int kind, int frequency) {
    return static_cast<std::uint32_t>(kind) | static_cast<std::uint32_t>(frequency) << 16;
}

// A tuned input chain: ten graphic-equaliser bands, bass, mid and treble.
std::vector<BiquadCoefficients> InputChain() {
    const int bands[] = {31, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
    const float gains[] = {4.5f, 3.0f, -2.0f, 1.5f, -1.0f, 0.0f, 2.5f, -3.5f, 1.0f, 6.0f};
    coeffBZT2 gen;
    std::vector<BiquadCoefficients> chain;
    for (int i = 0; i < 10; ++i) {
        BiquadCoefficients c{};
        gen.calcEqFilter(Packed(kPeak, bands[i]), gains[i], 1.4f, 0, c);
        chain.push_back(c);
    }
    const int tones[][2] = {{kLowShelf, 100}, {kPeak, 1000}, {kHighShelf, 10000}};
    const float toneGains[] = {6.0f, -2.0f, 3.0f};
    for (int i = 0; i < 3; ++i) {
        BiquadCoefficients c{};
        gen.calcEqFilter(Packed(tones[i][0], tones[i][1]), toneGains[i], 0.707f, 0, c);
        chain.push_back(c);
    }
    return chain;
}

// The textbook evaluation: cos/sin of w and 2w and a logarithm for every section at every point.
void NaiveResponse(const std::vector<BiquadCoefficients>& chain, ResponseCurve& out) {
    const auto& hz = CurveFrequencies();
    for (std::size_t k = 0; k < kCurvePoints; ++k) {
        const double w = 2.0 * std::numbers::pi * hz[k] / kCurveSampleRate;
        double sum = 0.0;
        for (const BiquadCoefficients& c : chain) {
            const double b0 = c.words[0] / 268435456.0, b1 = c.words[1] / 268435456.0,
                         b2 = c.words[2] / 268435456.0;
            const double a1 = c.words[3] / 1073741824.0, a2 = c.words[4] / 1073741824.0;
            const double c1 = std::cos(w), c2 = std::cos(2.0 * w), s1 = std::sin(w), s2 = std::sin(2.0 * w);
            const double nr = b0 + b1 * c1 + b2 * c2, ni = b1 * s1 + b2 * s2;
            const double dr = 1.0 + a1 * c1 + a2 * c2, di = a1 * s1 + a2 * s2;
            sum += 10.0 * std::log10((nr * nr + ni * ni) / (dr * dr + di * di));
        }
        out.frequencyHz[k] = hz[k];
        out.gainDb[k] = sum;
    }
}

template <class Evaluate> void RunInputChainCurve(benchmark::State& state, Evaluate evaluate) {
    const auto chain = InputChain();
    ResponseCurve curve;
    for (auto _ : state) {
        evaluate(chain, curve);
        benchmark::DoNotOptimize(curve.gainDb.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(chain.size() * kCurvePoints));
}

void BM_InputChainCurve(benchmark::State& state) {
    RunInputChainCurve(state, [](const std::vector<BiquadCoefficients>& chain, ResponseCurve& curve) {
        ComputeResponse(chain, curve);
    });
}
BENCHMARK(BM_InputChainCurve);

void BM_InputChainCurveNaive(benchmark::State& state) {
    RunInputChainCurve(state, NaiveResponse);
}
BENCHMARK(BM_InputChainCurveNaive);

void BM_BilinearEqDesign(benchmark::State& state) {
    coeffBZT2 gen;
    BiquadCoefficients c{};
    float gain = -12.0f;
    for (auto _ : state) {
        gen.calcEqFilter(Packed(kPeak, 1000), gain, 2.0f, 0, c);
        benchmark::DoNotOptimize(c);
        gain = gain >= 12.0f ? -12.0f : gain + 0.1f;
    }
}
BENCHMARK(BM_BilinearEqDesign);

} // namespace
