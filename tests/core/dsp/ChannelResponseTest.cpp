// The complex response of output channels as the amplifier plays them, and
// their sums, checked against a plain complex evaluation of the same block
// words (one std::exp per term, the phase derivative taken numerically).
#include "dsp/ChannelResponse.h"

#include "app/BlockBuilder.h"
#include "dsp/ResponseCurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

using namespace sonalis;

namespace {

using C = std::complex<double>;
// Sample rate at which the reference plays the words. It turns hertz into radians per sample, w =
// 2 pi hz / kRate, and a delay in samples into time: 49.5 samples are one millisecond.
constexpr double kRate = 49500.0;

// ---- the reference: written plainly, from the block record alone ----------------

C NaiveSection(const BiquadCoefficients& c, double w) {
    // The points e^(-jw) and e^(-2jw) on the unit circle stand for one and two samples of delay,
    // so the division below is the section's transfer function at this one frequency.
    const C z1 = std::exp(C(0, -w));
    const C z2 = std::exp(C(0, -2 * w));
    // Numerator words count 2^28 as 1.0 and denominator words 2^30, so 32 bits reach +-8 for the b
    // terms and +-2 for the a terms. The word 1 << 28 in slot 0 is b0 = 1; the same number in slot
    // 3 would be a1 = 0.25.
    const double b0 = c.words[0] / 268435456.0, b1 = c.words[1] / 268435456.0, b2 = c.words[2] / 268435456.0;
    const double a1 = c.words[3] / 1073741824.0, a2 = c.words[4] / 1073741824.0;
    return (b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2);
}

// Multiplies up everything the record applies to the signal: active filters, enabled crossovers,
// gain, polarity and delay. It works from the packed words and not from the channel's parameters,
// so rounding done in packing is present on both sides of a comparison.
C NaivePlayed(const OutputBlock& r, double hz) {
    if (r.mute != 0)
        return 0.0;
    const double w = 2 * std::numbers::pi * hz / kRate;
    C h = 1.0;
    for (int f = 0; f < 8; ++f)
        if (r.filters[f].bypass == 0)
            h *= NaiveSection(r.filterCoefficients[f], w);
    // A crossover of order 4 is the order 2 section run twice with the same words, so its response
    // is squared: a corner at -3 dB becomes one at -6 dB.
    for (int x = 0; x < 2; ++x) {
        if (r.crossovers[x].enabled == 0)
            continue;
        h *= NaiveSection(r.crossoverCoefficients[x], w);
        if (r.crossovers[x].order == 4)
            h *= NaiveSection(r.crossoverCoefficients[x], w);
    }
    // The gain code is a linear factor with 2^24 as unity, so 8388608 would halve the amplitude,
    // about -6 dB.
    h *= r.gainCode / 16777216.0;
    if (r.invertPhase != 0)
        h = -h;
    // A delay of n whole samples turns the phase by -w n and leaves the magnitude alone.
    return h * std::exp(C(0, -w * r.delaySamples));
}

// Product of the sections with no gain, polarity or delay. An empty chain gives 1, which lets
// callers multiply it in when there is no input chain.
C NaiveChain(const std::vector<BiquadCoefficients>& chain, double hz) {
    C h = 1.0;
    for (const BiquadCoefficients& c : chain)
        h *= NaiveSection(c, 2 * std::numbers::pi * hz / kRate);
    return h;
}

// -d(phase)/dw by a central difference, in ms.
template <typename F> double NaiveGroupDelayMs(F response, double hz) {
    // The step follows the frequency but does not drop below 0.001 Hz, where rounding would swamp
    // the small phase change. The floor applies under 100 Hz; at 1000 Hz the step is 0.01 Hz.
    const double step = std::max(hz * 1e-5, 1e-3);
    const double dw = 2 * std::numbers::pi * 2 * step / kRate;
    // Taking the angle of the quotient avoids the jump that subtracting two angles gives when the
    // phase crosses 180 degrees. It holds while the phase turns less than half a circle over the
    // two steps: a 10 ms delay at 24 kHz turns under 2 degrees.
    const double turned = std::arg(response(hz + step) / response(hz - step));
    // The first division gives samples, the second seconds, and the factor milliseconds. A pure
    // delay of 99 samples comes out as 2 ms.
    return -turned / dw / kRate * 1000.0;
}

double WrappedDifference(double a, double b) {
    return std::remainder(a - b, 360.0);
}

// ---- channels to play -------------------------------------------------------

FilterParams Filter(FilterKind kind, int hz, float db, float q, bool on = true) {
    FilterParams f{};
    f.kind = kind;
    f.frequency = static_cast<std::uint16_t>(hz);
    f.gain = db;
    f.quality = q;
    f.bypass = on ? 0 : 1;
    return f;
}

// The cases below fill this by position, so the order of the fields is part of every table: a
// field put in the middle would shift the meaning of the values after it. Trailing fields left out
// mean no crossover, 0 dB, no delay, upright and audible.
struct ChannelCase {
    std::string name;
    int onMask = 0xFF;     // which of the eight filters are on
    int highPassOrder = 0; // 0 off, 2 or 4
    int lowPassOrder = 0;
    float volumeDb = 0;
    float delayMs = 0;
    bool inverted = false;
    bool muted = false;
};

// Builds the record a channel would be sent as: fixed filters, so that cases differ only in what
// ChannelCase names, designed with the bilinear generator and packed. The module and the plain
// reference both read the result.
OutputBlock Played(const ChannelCase& c) {
    OutputChannel ch{};
    const FilterParams filters[8] = {Filter(kPeak, 60, 6, 2),         Filter(kPeak, 250, -9, 4),
                                     Filter(kLowShelf, 120, 4, 0.7f), Filter(kHighShelf, 6000, -3, 0.7f),
                                     Filter(kPeak, 1800, 5, 1.2f),    Filter(kPeak, 3150, -12, 8),
                                     Filter(kPeak, 9000, 3, 0.5f),    Filter(kPeak, 14000, -6, 3)};
    for (int f = 0; f < 8; ++f) {
        ch.filters[f] = filters[f];
        // Bit f of the mask switches filter f on, and the record stores the opposite sense. The
        // mask 0b10100110 leaves filters 1, 2, 5 and 7 playing.
        ch.filters[f].bypass = (c.onMask >> f & 1) != 0 ? 0 : 1;
    }
    // A crossover that is off still gets order 2, a valid order, and only its enabled flag keeps
    // it out of the response.
    ch.crossovers[0] = {static_cast<std::uint8_t>(c.highPassOrder != 0), kHighPass, 80,
                        static_cast<std::uint8_t>(c.highPassOrder != 0 ? c.highPassOrder : 2), 0};
    ch.crossovers[1] = {static_cast<std::uint8_t>(c.lowPassOrder != 0), kLowPass, 3000,
                        static_cast<std::uint8_t>(c.lowPassOrder != 0 ? c.lowPassOrder : 2), 0};
    ch.volume = c.volumeDb;
    ch.delay = c.delayMs;
    ch.invertPhase = c.inverted ? 1 : 0;
    ch.mute = c.muted ? 1 : 0;
    BilinearGenerator gen;
    OutputBlock r{};
    PackOutputRecord(ch, gen, r);
    // Mute and polarity are set on the record itself, because NaivePlayed reads them there.
    r.mute = ch.mute;
    r.invertPhase = ch.invertPhase;
    return r;
}

std::vector<double> TestFrequencies() {
    std::vector<double> hz;
    for (int k = 0; k < 300; ++k)
        hz.push_back(15.0 * std::pow(22000.0 / 15.0, k / 299.0));
    // These come after the 300 logarithmic points and so break the ascending order; code under
    // test has to treat each point by itself. They sit on and beside the 80 Hz and 3000 Hz
    // corners, and at 24 kHz, close to half the sample rate.
    for (double odd : {79.5, 80.0, 1000.0, 2999.0, 3000.0, 24000.0})
        hz.push_back(odd);
    return hz;
}

// One channel's response through the module.
struct Response {
    // Both arrays have to go through every sum and product together, since the group delay is
    // computed from the pair. They start at zero, so a fresh Response is also the empty sum to
    // which channels are added.
    std::vector<C> h, ht;
    std::vector<double> db, deg, ms;
    explicit Response(std::size_t n) : h(n), ht(n), db(n), deg(n), ms(n) {}
    // Call this after the last AddResponse or MultiplyResponse: decibels, degrees and milliseconds
    // are derived from the complex values and do not follow later changes to them.
    void Finish() {
        MagnitudeDb(h, db);
        PhaseDeg(h, deg);
        GroupDelayMs(h, ht, ms);
    }
};

Response OfBlock(const CResponseGrid& grid, const OutputBlock& r) {
    Response out(grid.size());
    const ChannelSections sections = ActiveOutputSections(r);
    ChannelResponse(grid, sections.span(), PlaybackOf(r), out.h, out.ht);
    return out;
}

// Compares level, phase and group delay with any callable that returns the complex response at a
// frequency. A failed ASSERT leaves only this function, so the caller's loop goes on to its next
// case.
template <typename F> void ExpectMatches(const Response& got, const std::vector<double>& hz, F naive) {
    for (std::size_t k = 0; k < hz.size(); ++k) {
        const C expected = naive(hz[k]);
        // A silent response has a logarithm of minus infinity; the clamp turns it into -200 dB,
        // the floor the module reports for a muted channel.
        const double db = std::clamp(20 * std::log10(std::abs(expected)), -200.0, 200.0);
        ASSERT_NEAR(got.db[k], db, 1e-6) << hz[k] << " Hz";
        if (db < -150)
            continue; // no phase to speak of
        ASSERT_NEAR(WrappedDifference(got.deg[k], std::arg(expected) * 180 / std::numbers::pi), 0.0, 1e-6)
            << hz[k] << " Hz";
        // The phase has one form for each angle: half a circle reads 180 and not -180.
        ASSERT_GT(got.deg[k], -180.0);
        ASSERT_LE(got.deg[k], 180.0);
        const double ms = NaiveGroupDelayMs(naive, hz[k]);
        // The allowance has a fixed part for delays near zero and a relative part for the error of
        // the numerical derivative: at 10 ms it is 0.00011 ms.
        ASSERT_NEAR(got.ms[k], ms, 1e-5 + 1e-5 * std::abs(ms)) << hz[k] << " Hz";
    }
}

} // namespace

TEST(ChannelResponse, EachChannelAsTheAmplifierPlaysIt) {
    const std::vector<ChannelCase> cases = {
        {"all filters on", 0xFF},
        {"filters off", 0x00},
        {"some filters off", 0b10100110},
        {"high-pass order 2", 0x00, 2},
        {"high-pass order 4", 0x00, 4},
        {"low-pass order 4 with filters", 0xFF, 0, 4},
        {"band: order 2 and order 4", 0x0F, 2, 4},
        {"inverted", 0xFF, 2, 0, 0, 0, true},
        {"delay 2 ms", 0xFF, 0, 0, 0, 2.0f},
        {"delay and gain and inverted", 0x33, 4, 2, 6.5f, 7.3f, true},
        {"volume at the lower clamp", 0x01, 0, 0, -20.0f},
        {"muted", 0xFF, 2, 2, 3, 1, false, true},
    };
    const std::vector<double> hz = TestFrequencies();
    const CResponseGrid grid(hz);
    for (const ChannelCase& c : cases) {
        SCOPED_TRACE(c.name);
        const OutputBlock r = Played(c);
        Response got = OfBlock(grid, r);
        got.Finish();
        ExpectMatches(got, hz, [&](double f) { return NaivePlayed(r, f); });
        if (c.muted) {
            for (std::size_t k = 0; k < hz.size(); ++k) {
                EXPECT_EQ(got.db[k], kCurveMinDb);
                EXPECT_EQ(got.ms[k], 0.0);
            }
        }
    }
}

// Channels drawn at random (a fixed seed, so every run sees the same ones) over the whole range
// of the page's controls: any kind, 20 Hz to 20 kHz, +-15 dB, Q 0.1 to 20, crossovers of any
// order, gain, polarity and delay.
TEST(ChannelResponse, RandomChannelsMatchThePlainEvaluation) {
    std::mt19937 random(20261219);
    auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    const std::vector<double> hz = TestFrequencies();
    const CResponseGrid grid(hz);
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE("channel " + std::to_string(trial));
        OutputChannel ch{};
        // Frequency and Q are drawn evenly on a logarithmic scale, so low values are as well
        // covered as high ones: a draw of 0.5 gives 20 * 1000^0.5, about 632 Hz. One filter in
        // four on average is bypassed.
        for (FilterParams& f : ch.filters)
            f = Filter(static_cast<FilterKind>(random() % 3),
                       static_cast<int>(20.0 * std::pow(1000.0, uniform(0, 1))),
                       static_cast<float>(uniform(-15, 15)),
                       static_cast<float>(std::exp(uniform(std::log(0.1), std::log(20.0)))),
                       random() % 4 != 0);
        // The two corners are drawn independently, so the high-pass may lie far above the
        // low-pass. Such a channel can fall below -200 dB, where both sides are clamped and the
        // phase is not compared.
        for (int x = 0; x < 2; ++x) {
            const auto order = static_cast<std::uint8_t>(random() % 2 == 0 ? 2 : 4);
            ch.crossovers[x] = {static_cast<std::uint8_t>(random() % 3 != 0), x == 0 ? kHighPass : kLowPass,
                                static_cast<std::uint16_t>(20.0 * std::pow(1000.0, uniform(0, 1))), order, 0};
        }
        ch.volume = static_cast<float>(uniform(-20, 6));
        ch.delay = static_cast<float>(uniform(0, 10));
        ch.invertPhase = static_cast<std::uint8_t>(random() % 2);
        BilinearGenerator gen;
        OutputBlock r{};
        PackOutputRecord(ch, gen, r);
        r.invertPhase = ch.invertPhase;
        Response got = OfBlock(grid, r);
        got.Finish();
        ExpectMatches(got, hz, [&](double f) { return NaivePlayed(r, f); });
    }
}

TEST(ChannelResponse, FilterMagnitudeIsTheMagnitudeCurve) {
    // At 0 dB, no delay and upright polarity the complex path and the magnitude curve agree.
    const OutputBlock r = Played({"", 0xFF, 4, 2});
    const ChannelSections sections = ActiveOutputSections(r);
    ResponseCurve curve;
    ComputeResponse(sections.span(), curve);
    // The grid is made of the curve's own points, so index k is the same frequency in both and no
    // interpolation enters the comparison.
    const CResponseGrid grid(curve.frequencyHz);
    Response got(grid.size());
    ChannelResponse(grid, sections.span(), ChannelPlayback{}, got.h, got.ht);
    got.Finish();
    for (std::size_t k = 0; k < kCurvePoints; ++k)
        ASSERT_NEAR(got.db[k], curve.gainDb[k], 1e-7) << k;
}

TEST(ChannelResponse, PureDelayHasLinearPhaseAndFlatGroupDelay) {
    const std::vector<double> hz = TestFrequencies();
    const CResponseGrid grid(hz);
    // 99 samples are exactly 2 ms, and 1000 samples turn the phase through hundreds of circles at
    // the top of the range, which tests the wrapping.
    for (std::uint32_t samples : {0u, 1u, 99u, 1000u}) {
        Response got(hz.size());
        // With no sections and unity gain, only the delay shapes the response.
        ChannelResponse(grid, {}, ChannelPlayback{kUnityGainCode, false, samples, false}, got.h, got.ht);
        got.Finish();
        for (std::size_t k = 0; k < hz.size(); ++k) {
            ASSERT_NEAR(got.db[k], 0.0, 1e-9);
            // Unwrapped phase of the delay; 99 samples at 1000 Hz give -720 degrees, which the
            // wrapped comparison takes as equal to 0.
            const double phase = -360.0 * hz[k] * samples / kRate;
            ASSERT_NEAR(WrappedDifference(got.deg[k], phase), 0.0, 1e-7) << hz[k];
            ASSERT_NEAR(got.ms[k], samples / 49.5, 1e-9) << hz[k];
        }
    }
}

TEST(ChannelResponse, SumsOfChannels) {
    const std::vector<double> hz = TestFrequencies();
    const CResponseGrid grid(hz);
    const std::size_t n = hz.size();

    struct SumCase {
        std::string name;
        std::vector<ChannelCase> channels;
    };
    const std::vector<SumCase> cases = {
        {"woofer and tweeter", {{"", 0x0F, 0, 4, 0, 0}, {"", 0xF0, 4, 0, -3, 0.4f, true}}},
        {"three ways, delays apart",
         {{"", 0x03, 0, 4, 2, 1.5f}, {"", 0x1C, 2, 2, 0, 0.8f}, {"", 0xE0, 4, 0, -4, 0}}},
        {"one muted of three", {{"", 0x01, 2, 0}, {"", 0x02, 0, 2, 0, 0, false, true}, {"", 0x04}}},
    };
    for (const SumCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<OutputBlock> blocks;
        // Channels add as complex values, so phase differences between them count. Levels are
        // taken once, from the finished sum.
        Response sum(n);
        for (const ChannelCase& channel : c.channels) {
            blocks.push_back(Played(channel));
            const Response one = OfBlock(grid, blocks.back());
            AddResponse(sum.h, sum.ht, one.h, one.ht);
        }
        sum.Finish();
        // The reference adds first and differentiates afterwards: the group delay of a sum is not
        // the sum or mean of the channels' delays.
        ExpectMatches(sum, hz, [&](double f) {
            C total = 0.0;
            for (const OutputBlock& r : blocks)
                total += NaivePlayed(r, f);
            return total;
        });
    }

    // The same channel twice with one inverted cancels at every frequency: nothing is left.
    const OutputBlock upright = Played({"", 0xFF, 2, 4, 3, 2.5f});
    const OutputBlock inverted = Played({"", 0xFF, 2, 4, 3, 2.5f, true});
    Response cancel(n);
    for (const OutputBlock* r : {&upright, &inverted}) {
        const Response one = OfBlock(grid, *r);
        AddResponse(cancel.h, cancel.ht, one.h, one.ht);
    }
    cancel.Finish();
    for (std::size_t k = 0; k < n; ++k)
        ASSERT_LT(cancel.db[k], -150.0) << hz[k];
}

TEST(ChannelResponse, InputChainMultipliedIn) {
    BilinearGenerator gen;
    std::vector<BiquadCoefficients> input;
    for (const FilterParams& f :
         {Filter(kPeak, 63, 8, 1.4f), Filter(kLowShelf, 100, -5, 0.7f), Filter(kHighShelf, 10000, 6, 0.7f)}) {
        BiquadCoefficients c{};
        DesignEqFilter(gen, f, c);
        input.push_back(c);
    }
    const std::vector<double> hz = TestFrequencies();
    const CResponseGrid grid(hz);
    const OutputBlock r = Played({"", 0x5A, 2, 2, 4, 3.0f, true});
    Response got = OfBlock(grid, r);
    std::vector<C> inputH(hz.size()), inputHt(hz.size());
    ChainResponse(grid, input, inputH, inputHt);
    // Has to come before Finish. Multiplying the complex responses adds the decibels, phases and
    // group delays of the two chains.
    MultiplyResponse(got.h, got.ht, inputH, inputHt);
    got.Finish();
    ExpectMatches(got, hz, [&](double f) { return NaivePlayed(r, f) * NaiveChain(input, f); });
}

// The plot's path: one kept response per channel holds the shared chain and the delay. Each
// step changes one thing the kept part depends on (or nothing), and must still match.
TEST(ChannelResponse, KeptChainAndDelayFollowEveryChange) {
    BilinearGenerator gen;
    // Every call returns a new vector, so the kept response meets equal words in different storage
    // as well as changed words.
    const auto chainOf = [&](float bassDb) {
        std::vector<BiquadCoefficients> input;
        for (const FilterParams& f : {Filter(kPeak, 63, bassDb, 1.4f), Filter(kHighShelf, 10000, 6, 0.7f)}) {
            BiquadCoefficients c{};
            DesignEqFilter(gen, f, c);
            input.push_back(c);
        }
        return input;
    };
    struct Step {
        const char* name;
        ChannelCase channel;
        float bassDb;
        bool withInput;
        bool otherGrid;
    };
    const Step steps[] = {
        {"first", {"", 0xFF, 2, 0, 0, 1.0f}, 8, true, false},
        {"channel filter dragged", {"", 0x5A, 2, 4, 3.0f, 1.0f, true}, 8, true, false},
        {"input filter changed", {"", 0x5A, 2, 4, 3.0f, 1.0f, true}, -4, true, false},
        {"delay changed", {"", 0x5A, 2, 4, 3.0f, 2.5f, true}, -4, true, false},
        {"no delay", {"", 0x5A, 2, 4, 3.0f, 0.0f}, -4, true, false},
        {"input off", {"", 0x5A, 2, 4, 3.0f, 0.0f}, -4, false, false},
        {"other points", {"", 0x5A, 2, 4, 3.0f, 0.0f}, -4, false, true},
        {"muted", {"", 0x5A, 2, 4, 3.0f, 0.0f, false, true}, -4, false, true},
        {"back on", {"", 0x33, 0, 2, 0, 4.0f}, 3, true, true},
    };
    const std::vector<double> hz = TestFrequencies();
    // The first 101 points of the same list: the frequencies agree with the full grid as far as
    // they go, and only the number of points tells the two apart.
    std::vector<double> fewer(hz.begin(), hz.begin() + 101);
    const CResponseGrid grid(hz), otherGrid(fewer);
    // Declared outside the loop because carrying it from step to step is what is tested; the order
    // of the steps therefore matters, and a stale chain, delay or grid would show in the next
    // comparison.
    CKeptResponse kept;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const CResponseGrid& g = step.otherGrid ? otherGrid : grid;
        const std::vector<double>& points = step.otherGrid ? fewer : hz;
        const OutputBlock r = Played(step.channel);
        const std::vector<BiquadCoefficients> input =
            step.withInput ? chainOf(step.bassDb) : std::vector<BiquadCoefficients>{};
        Response got(points.size());
        const ChannelSections sections = ActiveOutputSections(r);
        ChannelResponse(g, input, sections.span(), PlaybackOf(r), kept, got.h, got.ht);
        got.Finish();
        // A muted channel must give exact zeros, whatever the kept part holds from the step
        // before. The step after it checks that playing resumes correctly.
        if (step.channel.muted) {
            for (std::size_t k = 0; k < points.size(); ++k)
                ASSERT_EQ(got.h[k], C{}) << points[k] << " Hz";
            continue;
        }
        ExpectMatches(got, points, [&](double f) { return NaivePlayed(r, f) * NaiveChain(input, f); });
    }
}

TEST(ChannelResponse, LongChainsAndDegenerateRecordsStayFinite) {
    const std::vector<double> hz = TestFrequencies();
    const CResponseGrid grid(hz);
    // More sections than a channel has are taken in parts and still multiply up.
    const OutputBlock r = Played({"", 0xFF, 4, 4});
    const ChannelSections one = ActiveOutputSections(r);
    // Four copies of eight filters and both crossovers make at least 40 sections in one chain.
    std::vector<BiquadCoefficients> chain;
    for (int copy = 0; copy < 4; ++copy)
        chain.insert(chain.end(), one.span().begin(), one.span().end());
    Response got(hz.size());
    ChainResponse(grid, chain, got.h, got.ht);
    got.Finish();
    ExpectMatches(got, hz, [&](double f) { return NaiveChain(chain, f); });

    // Zeroed words (a design that failed half way) and a pole on the unit circle.
    const std::vector<BiquadCoefficients> broken = {
        {{0, 0, 0, 0, 0}}, {{1 << 28, 0, 0, std::numeric_limits<std::int32_t>::min(), 1 << 30}}};
    Response bad(hz.size());
    ChainResponse(grid, broken, bad.h, bad.ht);
    bad.Finish();
    for (std::size_t k = 0; k < hz.size(); ++k) {
        ASSERT_TRUE(std::isfinite(bad.db[k]) && std::isfinite(bad.deg[k]) && std::isfinite(bad.ms[k])) << k;
        ASSERT_GE(bad.db[k], kCurveMinDb);
        ASSERT_LE(bad.db[k], kCurveMaxDb);
    }
}

// Channels 7 and 8 in line-out use still play through the DSP (only their power stages are off);
// a channel the routing leaves "Silenced" carries nothing, wherever it is.
TEST(ChannelResponse, LineOutputsPlayAndSilencedChannelsDoNot) {
    const std::vector<double> hz = TestFrequencies();
    const CResponseGrid grid(hz);
    TargetBlock block{};
    for (int r = 0; r < kOutputCount; ++r) {
        const auto f = static_cast<float>(r);
        // Each record gets its own filters, volume and delay, for example all eight filters in
        // record 0 and only the first in record 7, so mixing up a record index and a channel
        // number changes the result.
        block.outputs[r] =
            Played({"", 0xFF >> r, r % 3 == 0 ? 2 : 0, r % 2 == 0 ? 4 : 0, -1.5f * f, 0.3f * f});
        block.routingCodes[r] = static_cast<std::uint32_t>(r + 1);
    }
    // Channel 2 and channel 8 (a line output) have no source.
    const int silenced[] = {2, 8};
    // Channel numbers start at 1 and records are stored in another numbering, so the table is
    // needed to reach the right routing code. Code 0 means no source.
    for (int channel : silenced)
        block.routingCodes[channelToRecord[channel - 1]] = 0;
    for (const std::uint8_t off : {std::uint8_t{0}, std::uint8_t{1}}) {
        block.channels78Off = off;
        Response sum(hz.size());
        for (int channel = 1; channel <= kOutputCount; ++channel) {
            SCOPED_TRACE("channel " + std::to_string(channel) + (off != 0 ? ", 7 and 8 off" : ""));
            const int record = channelToRecord[channel - 1];
            // The two questions are separate: channels 7 and 8 stop reaching the amplifier when
            // switched off, but channel 7 still has to play here, while channel 8 is silent in
            // both rounds for want of a source.
            EXPECT_EQ(ReachesAmplifier(block, record), off == 0 || channel < 7);
            const bool plays =
                std::find(std::begin(silenced), std::end(silenced), channel) == std::end(silenced);
            EXPECT_EQ(IsSilenced(block, record), !plays);
            Response got(hz.size());
            PlayedResponse(grid, block, record, got.h, got.ht);
            AddResponse(sum.h, sum.ht, got.h, got.ht);
            got.Finish();
            ExpectMatches(got, hz,
                          [&](double f) { return plays ? NaivePlayed(block.outputs[record], f) : C(0.0); });
            if (!plays) {
                for (std::size_t k = 0; k < hz.size(); ++k)
                    ASSERT_EQ(got.db[k], kCurveMinDb) << hz[k];
            }
        }
        // The sum of all eight is that of the channels with a source, each as its record alone plays.
        Response playing(hz.size());
        // Added in the same ascending order as the sum above, because floating-point sums depend
        // on order and the comparison is exact. The silenced channels contributed zeros there,
        // which change nothing.
        for (int channel : {1, 3, 4, 5, 6, 7}) {
            const Response one = OfBlock(grid, block.outputs[channelToRecord[channel - 1]]);
            AddResponse(playing.h, playing.ht, one.h, one.ht);
        }
        for (std::size_t k = 0; k < hz.size(); ++k) {
            ASSERT_EQ(sum.h[k], playing.h[k]) << hz[k];
            ASSERT_EQ(sum.ht[k], playing.ht[k]) << hz[k];
        }
    }
}
