// Cost of the response curve the editor recomputes on every slider message (whole, on the
// baseline code, as the earlier code did it, and as a cached one-section step), against
// evaluating the same formulas point by point with fresh trigonometry and one logarithm
// per section, and of one equaliser design.
#include "dsp/CoefficientGenerator.h"
#include "dsp/PlayedDesign.h"
#include "dsp/ResponseCurve.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

using namespace sonalis;

namespace {

// A filter record as a set holds it.
FilterParams EqRecord(int kind, int frequency, float gain, float q) {
    return {static_cast<std::uint8_t>(kind), 0, static_cast<std::uint16_t>(frequency), gain, q, 0, {}};
}

// A tuned input chain: ten graphic-equaliser bands, bass, mid and treble.
std::vector<BiquadCoefficients> InputChain() {
    const int bands[] = {31, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
    const float gains[] = {4.5f, 3.0f, -2.0f, 1.5f, -1.0f, 0.0f, 2.5f, -3.5f, 1.0f, 6.0f};
    BilinearGenerator gen;
    std::vector<BiquadCoefficients> chain;
    for (int i = 0; i < 10; ++i) {
        BiquadCoefficients c{};
        gen.designEq(EqRecord(kPeak, bands[i], gains[i], 1.4f), c);
        chain.push_back(c);
    }
    const int tones[][2] = {{kLowShelf, 100}, {kPeak, 1000}, {kHighShelf, 10000}};
    const float toneGains[] = {6.0f, -2.0f, 3.0f};
    for (int i = 0; i < 3; ++i) {
        BiquadCoefficients c{};
        gen.designEq(EqRecord(tones[i][0], tones[i][1], toneGains[i], 0.707f), c);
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

// The curve code as it was before it was vectorised (blocked points, cos/sin of w and 2w,
// one logarithm per nine sections), kept so both are measured in one run side by side.
void EarlierResponse(const std::vector<BiquadCoefficients>& sections, ResponseCurve& out) {
    constexpr double kFloor = 1e-30;
    constexpr std::size_t kSectionsPerLog = 9;
    constexpr std::size_t kBlock = 8;
    constexpr double kDbPerNeper = 10.0 / std::numbers::ln10;
    static const auto grid = [] {
        std::array<std::array<double, kCurvePoints>, 4> g{};
        for (std::size_t k = 0; k < kCurvePoints; ++k) {
            const double w = 2.0 * std::numbers::pi * CurveFrequencies()[k] / kCurveSampleRate;
            g[0][k] = std::cos(w), g[1][k] = std::sin(w), g[2][k] = std::cos(2.0 * w),
            g[3][k] = std::sin(2.0 * w);
        }
        return g;
    }();
    const auto &c1 = grid[0], &s1 = grid[1], &c2 = grid[2], &s2 = grid[3];
    out.frequencyHz = CurveFrequencies();
    struct Section {
        double b0, b1, b2, a1, a2;
    };
    std::array<Section, kSectionsPerLog> batch;
    for (std::size_t first = 0; first == 0 || first < sections.size(); first += kSectionsPerLog) {
        const std::size_t count = std::min(kSectionsPerLog, sections.size() - first);
        for (std::size_t s = 0; s < count; ++s) {
            const std::int32_t* w = sections[first + s].words;
            batch[s] = {w[0] * 0x1p-28, w[1] * 0x1p-28, w[2] * 0x1p-28, w[3] * 0x1p-30, w[4] * 0x1p-30};
        }
        for (std::size_t base = 0; base < kCurvePoints; base += kBlock) {
            double num[kBlock], den[kBlock];
            for (std::size_t j = 0; j < kBlock; ++j)
                num[j] = den[j] = 1.0;
            for (std::size_t s = 0; s < count; ++s) {
                const Section& c = batch[s];
                for (std::size_t j = 0; j < kBlock; ++j) {
                    const std::size_t k = base + j;
                    const double nr = c.b0 + c.b1 * c1[k] + c.b2 * c2[k], ni = c.b1 * s1[k] + c.b2 * s2[k];
                    const double dr = 1.0 + c.a1 * c1[k] + c.a2 * c2[k], di = c.a1 * s1[k] + c.a2 * s2[k];
                    num[j] *= nr * nr + ni * ni + kFloor;
                    den[j] *= dr * dr + di * di + kFloor;
                }
            }
            for (std::size_t j = 0; j < kBlock; ++j) {
                const double db = kDbPerNeper * std::log(num[j] / den[j]);
                out.gainDb[base + j] = first == 0 ? db : out.gainDb[base + j] + db;
            }
        }
    }
    for (double& db : out.gainDb)
        db = std::clamp(db, -200.0, 200.0);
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
    state.SetLabel(CurveKernelIsVectorised() ? "avx2" : "baseline");
    RunInputChainCurve(state, [](const std::vector<BiquadCoefficients>& chain, ResponseCurve& curve) {
        ComputeResponse(chain, curve);
    });
}
BENCHMARK(BM_InputChainCurve);

// The same on the code every x86-64 runs (what the package does on a processor without AVX2).
void BM_InputChainCurveBaseline(benchmark::State& state) {
    RunInputChainCurve(state, [](const std::vector<BiquadCoefficients>& chain, ResponseCurve& curve) {
        ComputeResponse(chain, curve, CurveKernel::Baseline);
    });
}
BENCHMARK(BM_InputChainCurveBaseline);

void BM_InputChainCurveEarlier(benchmark::State& state) {
    RunInputChainCurve(state, EarlierResponse);
}
BENCHMARK(BM_InputChainCurveEarlier);

// A slider step: one section changes, the others' curves are kept.
void BM_InputChainCurveStep(benchmark::State& state) {
    auto chain = InputChain();
    CResponseCache cache;
    ResponseCurve curve;
    cache.Compute(chain, curve);
    BilinearGenerator gen;
    float gain = -12.0f;
    std::vector<BiquadCoefficients> steps;
    for (int i = 0; i < 240; ++i, gain += 0.1f) {
        BiquadCoefficients c{};
        gen.designEq(EqRecord(kPeak, 1000, gain, 1.4f), c);
        steps.push_back(c);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        chain[5] = steps[i++ % steps.size()];
        cache.Compute(chain, curve);
        benchmark::DoNotOptimize(curve.gainDb.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_InputChainCurveStep);

void BM_InputChainCurveNaive(benchmark::State& state) {
    RunInputChainCurve(state, NaiveResponse);
}
BENCHMARK(BM_InputChainCurveNaive);

void BM_BilinearEqDesign(benchmark::State& state) {
    BilinearGenerator gen;
    BiquadCoefficients c{};
    float gain = -12.0f;
    for (auto _ : state) {
        gen.designEq(EqRecord(kPeak, 1000, gain, 2.0f), c);
        benchmark::DoNotOptimize(c);
        gain = gain >= 12.0f ? -12.0f : gain + 0.1f;
    }
}
BENCHMARK(BM_BilinearEqDesign);

// The loudness guard every design now ends with, alone: its share of the design above.
void BM_DesignLoudnessGuard(benchmark::State& state) {
    BilinearGenerator gen;
    BiquadCoefficients c{};
    gen.designEq(EqRecord(kPeak, 1000, 12.0f, 2.0f), c);
    for (auto _ : state) {
        benchmark::DoNotOptimize(PlaysTooLoud(c));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DesignLoudnessGuard);

} // namespace
