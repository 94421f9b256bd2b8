// Response of a chain of stored sections on the fixed logarithmic grid.
#include "dsp/ResponseCurve.h"
#include "dsp/CoefficientGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

using namespace sonalis;

namespace {

// A filter record as a set holds it.
FilterParams EqRecord(int kind, int frequency, float gain, float q) {
    return {static_cast<std::uint8_t>(kind), 0, static_cast<std::uint16_t>(frequency), gain, q, 0, {}};
}

// Direct complex evaluation of |H(e^jw)| in dB, summed over the chain, at 49.5 kHz.
double NaiveDb(const std::vector<BiquadCoefficients>& chain, double hz) {
    const double w = 2 * std::numbers::pi * hz / 49500.0;
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = std::polar(1.0, -2 * w);
    double db = 0;
    for (const BiquadCoefficients& c : chain) {
        const auto b = [&](int i) { return std::ldexp(static_cast<double>(c.words[i]), -28); };
        const auto a = [&](int i) { return std::ldexp(static_cast<double>(c.words[i]), -30); };
        const std::complex<double> h = (b(0) + b(1) * z1 + b(2) * z2) / (1.0 + a(3) * z1 + a(4) * z2);
        db += 20 * std::log10(std::abs(h));
    }
    return db;
}

void ExpectMatchesNaive(const std::vector<BiquadCoefficients>& chain) {
    ResponseCurve curve;
    ComputeResponse(chain, curve);
    for (std::size_t k = 0; k < kCurvePoints; ++k) {
        const double expected = NaiveDb(chain, curve.frequencyHz[k]);
        ASSERT_TRUE(std::isfinite(expected));
        ASSERT_NEAR(curve.gainDb[k], std::clamp(expected, -200.0, 200.0), 1e-7) << "point " << k;
    }
}

// Thirteen zero-dB input filters: ten bands, bass, mid and treble.
std::vector<BiquadCoefficients> FlatInputChain(ICoefficientGenerator& gen) {
    const int bands[] = {31, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
    std::vector<BiquadCoefficients> chain;
    for (int f : bands) {
        BiquadCoefficients c{};
        EXPECT_TRUE(gen.designEq(EqRecord(kPeak, f, 0.0f, 1.4f), c));
        chain.push_back(c);
    }
    const int tones[][2] = {{kLowShelf, 100}, {kPeak, 1000}, {kHighShelf, 10000}};
    for (const auto& t : tones) {
        BiquadCoefficients c{};
        EXPECT_TRUE(gen.designEq(EqRecord(t[0], t[1], 0.0f, 0.707f), c));
        chain.push_back(c);
    }
    return chain;
}

// Peak and shelf designs drawn over the page's whole range from a fixed seed, so every run sees
// the same ones.
class RandomDesigns {
public:
    explicit RandomDesigns(unsigned seed) : rng_(seed) {
        gen_.setWarningHandler([](std::string_view) {}); // some leave the range; plotted as stored
    }
    // As the generator leaves it, also a refused design.
    BiquadCoefficients Stored() {
        BiquadCoefficients c{};
        gen_.designEq(Next(), c);
        return c;
    }
    // One the generator accepts.
    BiquadCoefficients Accepted() {
        BiquadCoefficients c{};
        while (!gen_.designEq(Next(), c)) {
        }
        return c;
    }
    std::mt19937& rng() { return rng_; }

private:
    FilterParams Next() { return EqRecord(kind_(rng_), hz_(rng_), gain_(rng_), q_(rng_)); }

    std::mt19937 rng_;
    std::uniform_real_distribution<float> gain_{-18.0f, 18.0f};
    std::uniform_real_distribution<float> q_{0.1f, 20.0f};
    std::uniform_int_distribution<int> hz_{20, 20000};
    std::uniform_int_distribution<int> kind_{0, 2};
    BilinearGenerator gen_;
};

} // namespace

TEST(ResponseCurve, GridIsLogSpacedFrom20HzTo20kHz) {
    const auto& f = CurveFrequencies();
    EXPECT_EQ(f.front(), 20.0);
    EXPECT_EQ(f.back(), 20000.0);
    const double ratio = std::pow(1000.0, 1.0 / 999.0);
    for (std::size_t k = 1; k < kCurvePoints; ++k)
        ASSERT_NEAR(f[k] / f[k - 1], ratio, 1e-12) << k;
    // The bass region, where tuning mostly happens, is densely sampled.
    EXPECT_GT(std::count_if(f.begin(), f.end(), [](double hz) { return hz <= 200.0; }), 300);

    ResponseCurve curve;
    ComputeResponse({}, curve);
    EXPECT_EQ(curve.frequencyHz, f);
    for (double g : curve.gainDb)
        EXPECT_EQ(g, 0.0);
}

TEST(ResponseCurve, ZeroDbSectionsGiveAFlatCurve) {
    BilinearGenerator bzt;
    MatchedZGenerator mzt;
    MixedGenerator mixed;
    for (ICoefficientGenerator* gen : std::initializer_list<ICoefficientGenerator*>{&bzt, &mzt, &mixed}) {
        ResponseCurve curve;
        ComputeResponse(FlatInputChain(*gen), curve);
        // b carries two fraction bits fewer than a, so narrow bass bands, whose poles sit close
        // to the unit circle, are off by a few thousandths of a dB.
        for (double g : curve.gainDb)
            ASSERT_NEAR(g, 0.0, 0.01);
    }
}

TEST(ResponseCurve, TenDbPeakAt1kHzShowsAt1kHz) {
    BilinearGenerator gen;
    std::vector<BiquadCoefficients> chain = FlatInputChain(gen);
    ASSERT_TRUE(gen.designEq(EqRecord(kPeak, 1000, 10.0f, 2.0f), chain[5]));
    ResponseCurve curve;
    ComputeResponse(chain, curve);
    const auto peak = std::max_element(curve.gainDb.begin(), curve.gainDb.end());
    const double peakHz = curve.frequencyHz[static_cast<std::size_t>(peak - curve.gainDb.begin())];
    EXPECT_NEAR(peakHz, 1000.0, 5.0);
    EXPECT_NEAR(*peak, 10.0, 0.01);
    // Fractional, not whole decibels, on the flanks.
    EXPECT_TRUE(std::any_of(curve.gainDb.begin(), curve.gainDb.end(),
                            [](double g) { return g > 1.0 && std::fabs(g - std::round(g)) > 0.1; }));
    EXPECT_NEAR(curve.gainDb.front(), 0.0, 0.05);
    EXPECT_NEAR(curve.gainDb.back(), 0.0, 0.05);
}

TEST(ResponseCurve, MatchesDirectComplexEvaluationOnRandomSections) {
    std::mt19937 rng(1234567);
    std::uniform_int_distribution<std::int32_t> word(std::numeric_limits<std::int32_t>::min(),
                                                     std::numeric_limits<std::int32_t>::max());
    for (int trial = 0; trial < 20; ++trial) {
        std::vector<BiquadCoefficients> chain(trial % 2 == 0 ? 13 : 10);
        for (BiquadCoefficients& c : chain)
            for (std::int32_t& w : c.words)
                w = word(rng);
        SCOPED_TRACE(trial);
        ExpectMatchesNaive(chain);
    }
}

TEST(ResponseCurve, LongChainsAreSummedAcrossLogBatches) {
    // More sections than one product of ratios holds: realistic peaks with random settings.
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> gain(-12.0f, 12.0f);
    std::uniform_real_distribution<float> q(0.5f, 4.0f);
    std::uniform_int_distribution<int> hz(20, 20000);
    BilinearGenerator gen;
    std::vector<BiquadCoefficients> chain(40);
    for (BiquadCoefficients& c : chain)
        ASSERT_TRUE(gen.designEq(EqRecord(kPeak, hz(rng), gain(rng), q(rng)), c));
    ExpectMatchesNaive(chain);
}

TEST(ResponseCurve, ManyExtremeSectionsNeitherOverflowNorUnderflow) {
    // 40 resonators with poles a hair inside the unit circle at one grid point (about +130 dB
    // each there), then 40 notches at the same place: the product of all ratios would leave the
    // double range long before the notches bring it back.
    const double w = 2 * std::numbers::pi * CurveFrequencies()[500] / 49500.0;
    const double r = 1.0 - 1e-6;
    const auto q = [](double x, int fractionBits) {
        return static_cast<std::int32_t>(std::trunc(std::ldexp(x, fractionBits)));
    };
    const BiquadCoefficients resonator{{1 << 28, 0, 0, q(-2 * r * std::cos(w), 30), q(r * r, 30)}};
    const BiquadCoefficients notch{{1 << 28, q(-2 * r * std::cos(w), 28), q(r * r, 28), 0, 0}};
    std::vector<BiquadCoefficients> chain(40, resonator);
    chain.insert(chain.end(), 40, notch);
    ResponseCurve single;
    ComputeResponse(std::span(&resonator, 1), single);
    EXPECT_GT(single.gainDb[500], 100.0);
    ExpectMatchesNaive(chain);
}

TEST(ResponseCurve, DegenerateRecordsStayFiniteAndInRange) {
    const std::int32_t lo = std::numeric_limits<std::int32_t>::min();
    const std::int32_t hi = std::numeric_limits<std::int32_t>::max();
    struct Case {
        const char* what;
        BiquadCoefficients section;
    };
    const Case cases[] = {
        {"all words zero (design failed at word 0)", {{0, 0, 0, 0, 0}}},
        {"zero numerator over a double pole at DC", {{0, 0, 0, lo, 1 << 30}}},
        {"extreme words", {{lo, lo, lo, lo, lo}}},
        {"extreme positive words", {{hi, hi, hi, hi, hi}}},
        {"double pole at DC", {{1 << 28, 0, 0, lo, 1 << 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::size_t copies : {std::size_t{1}, std::size_t{13}}) {
            const std::vector<BiquadCoefficients> chain(copies, c.section);
            ResponseCurve curve;
            ComputeResponse(chain, curve);
            for (double g : curve.gainDb) {
                ASSERT_TRUE(std::isfinite(g));
                ASSERT_GE(g, -200.0);
                ASSERT_LE(g, 200.0);
            }
        }
    }
    // A record whose numerator vanishes sits at the floor everywhere.
    ResponseCurve curve;
    const BiquadCoefficients zero{};
    ComputeResponse(std::span(&zero, 1), curve);
    for (double g : curve.gainDb)
        EXPECT_EQ(g, -200.0);
}

// The old formula (cos/sin of w and 2w, one logarithm per section) as a naive reference:
// every kernel and the per-section cache agree with it to 1e-6 dB on random designs.
TEST(ResponseCurve, EveryKernelAndTheStepCacheMatchTheNaiveFormula) {
    RandomDesigns designs(20261219);
    const auto design = [&] { return designs.Stored(); };
    const auto expectNaive = [](const std::vector<BiquadCoefficients>& chain, const ResponseCurve& curve) {
        for (std::size_t k = 0; k < kCurvePoints; ++k)
            ASSERT_NEAR(curve.gainDb[k], std::clamp(NaiveDb(chain, curve.frequencyHz[k]), -200.0, 200.0),
                        1e-6)
                << "point " << k;
    };
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        std::vector<BiquadCoefficients> chain(trial % 2 == 0 ? 13 : 10);
        for (BiquadCoefficients& c : chain)
            c = design();
        for (CurveKernel kernel : {CurveKernel::Best, CurveKernel::Baseline}) {
            ResponseCurve curve;
            ComputeResponse(chain, curve, kernel);
            expectNaive(chain, curve);
            // A drag: one section after another changes, each step drawn through the cache.
            CResponseCache cache;
            std::vector<BiquadCoefficients> dragged = chain;
            cache.Compute(dragged, curve, kernel);
            expectNaive(dragged, curve);
            for (int step = 0; step < 6; ++step) {
                dragged[static_cast<std::size_t>(step / 2) % dragged.size()] = design();
                cache.Compute(dragged, curve, kernel);
                expectNaive(dragged, curve);
            }
            cache.Compute(dragged, curve, kernel); // nothing changed
            expectNaive(dragged, curve);
            dragged.pop_back(); // another chain
            cache.Compute(dragged, curve, kernel);
            expectNaive(dragged, curve);
        }
    }
}

// The magnitude evaluator the plot, the fit and the prediction share, at points of any count
// and order (tails shorter than a vector included), written or added, on both kernels.
TEST(ResponseCurve, SectionsAtAnyPointsMatchTheNaiveFormula) {
    RandomDesigns designs(31337);
    std::uniform_real_distribution<double> point(1.0, 24000.0);
    for (std::size_t n :
         {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{257}, std::size_t{1001}}) {
        std::vector<BiquadCoefficients> chain(n % 2 == 0 ? 13 : 40); // 40: more than one pass
        for (BiquadCoefficients& c : chain)
            c = designs.Accepted();
        std::vector<double> f(n), cosW(n), sinW(n);
        for (std::size_t k = 0; k < n; ++k) {
            f[k] = point(designs.rng());
            const double w = 2 * std::numbers::pi * f[k] / 49500.0;
            cosW[k] = std::cos(w);
            sinW[k] = std::sin(w);
        }
        for (CurveKernel kernel : {CurveKernel::Best, CurveKernel::Baseline}) {
            SCOPED_TRACE(testing::Message() << n << " points, kernel " << static_cast<int>(kernel));
            std::vector<double> db(n, 0.0), added(n, 5.0);
            SectionsGainDb(chain, cosW.data(), sinW.data(), n, db.data(), false, kernel);
            SectionsGainDb(chain, cosW.data(), sinW.data(), n, added.data(), true, kernel);
            for (std::size_t k = 0; k < n; ++k) {
                const double expected = NaiveDb(chain, f[k]);
                ASSERT_NEAR(db[k], expected, 1e-6) << f[k] << " Hz";
                ASSERT_NEAR(added[k], expected + 5.0, 1e-6) << f[k] << " Hz";
            }
        }
    }
}
