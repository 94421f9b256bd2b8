// The three filter designs against independent double-precision references:
// the bilinear design through a generic prewarped bilinear map of the analog
// prototype, the matched-z design through complex pole/zero mapping.
#include "dsp/CoefficientGenerator.h"
#include "dsp/PlayedDesign.h"
#include "dsp/ResponseCurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace sonalis;

namespace {

using Scaled = std::array<double, 5>; // b0/8, b1/8, b2/8, a1/2, a2/2
constexpr double kPi = std::numbers::pi;
constexpr std::int32_t kSentinel = 0x5A5A5A5A;

// Records as a set holds them; a negative frequency travels as its 16-bit two's complement.
FilterParams EqRecord(int kind, int frequency, float gain, float q) {
    return {static_cast<std::uint8_t>(kind), 0, static_cast<std::uint16_t>(frequency), gain, q, 0, {}};
}
CrossoverParams PassRecord(int mode, int frequency) {
    return {1, static_cast<std::uint8_t>(mode), static_cast<std::uint16_t>(frequency), 2, 0};
}

// The level rule of the designs: |G|/20 and V both held in single precision.
double LinearGain(float gainDb) {
    const float exponent = std::fabs(gainDb) / 20.0f;
    return static_cast<double>(static_cast<float>(std::pow(10.0, static_cast<double>(exponent))));
}

Scaled ScaleSection(double b0, double b1, double b2, double a1, double a2) {
    return {b0 / 8, b1 / 8, b2 / 8, a1 / 2, a2 / 2};
}

// ---- bilinear reference ----

// Analog H(s) = (n0 s^2 + n1 s + n2) / (d0 s^2 + d1 s + d2), s normalised to the design frequency.
struct Analog {
    double n[3];
    double d[3];
};

// s = (1/K) (1 - z^-1) / (1 + z^-1), multiplied through by K^2 (1 + z^-1)^2, normalised to a0 = 1.
Scaled BilinearMap(const Analog& h, double k) {
    auto map = [k](const double c[3], double out[3]) {
        out[0] = c[0] + c[1] * k + c[2] * k * k;
        out[1] = 2 * (c[2] * k * k - c[0]);
        out[2] = c[0] - c[1] * k + c[2] * k * k;
    };
    double n[3];
    double d[3];
    map(h.n, n);
    map(h.d, d);
    return ScaleSection(n[0] / d[0], n[1] / d[0], n[2] / d[0], d[1] / d[0], d[2] / d[0]);
}

Analog EqPrototype(int kind, float gainDb, double q) {
    const double v = LinearGain(gainDb);
    const double sv = std::sqrt(v);
    const Analog plain{{1, 1 / q, 1}, {1, 1 / q, 1}};
    Analog shaped{};
    switch (kind) {
    case kHighShelf:
        shaped = {{v, sv / q, 1}, {1, 1 / q, 1}};
        break;
    case kLowShelf:
        shaped = {{1, sv / q, v}, {1, 1 / q, 1}};
        break;
    default:
        shaped = {{1, v / q, 1}, {1, 1 / q, 1}};
        break;
    }
    if (gainDb >= 0)
        return shaped;
    // Cut: the boost prototype turned upside down.
    return {{plain.n[0], plain.n[1], plain.n[2]}, {shaped.n[0], shaped.n[1], shaped.n[2]}};
}

Scaled BilinearEq(int kind, double f, float gainDb, float q, double fs) {
    return BilinearMap(EqPrototype(kind, gainDb, q), std::tan(kPi * f / fs));
}

Scaled BilinearPass(int mode, double f) {
    const Analog hp{{1, 0, 0}, {1, std::sqrt(2.0), 1}};
    const Analog lp{{0, 0, 1}, {1, std::sqrt(2.0), 1}};
    return BilinearMap(mode == 0 ? hp : lp, std::tan(kPi * f / 44100.0));
}

// ---- matched-z reference ----

constexpr double kT = 1.0 / 44100.0;

// Roots of s^2 + (wr/qr) s + wr^2 mapped to z = e^(sT); returns (c1, c2) of
// (1 - z1 z^-1)(1 - z2 z^-1).
std::array<double, 2> Matched(double wr, double qr) {
    using C = std::complex<double>;
    const double p = wr / qr;
    const C root = std::sqrt(C(p * p - 4 * wr * wr, 0));
    const C z1 = std::exp((-p + root) / 2.0 * kT);
    const C z2 = std::exp((-p - root) / 2.0 * kT);
    return {-(z1 + z2).real(), (z1 * z2).real()};
}

Scaled MatchedEq(int kind, double f, float gainDb, float q) {
    const double w0 = 2 * kPi * f;
    const double v = LinearGain(gainDb);
    const auto plain = Matched(w0, q);
    std::array<double, 2> shaped{};
    switch (kind) {
    case kHighShelf:
        shaped = Matched(w0 / std::sqrt(v), q);
        break;
    case kLowShelf:
        shaped = Matched(w0 * std::sqrt(v), q);
        break;
    default:
        shaped = Matched(w0, q / v);
        break;
    }
    const auto& zeros = gainDb >= 0 ? shaped : plain;
    const auto& poles = gainDb >= 0 ? plain : shaped;
    return ScaleSection(1, zeros[0], zeros[1], poles[0], poles[1]);
}

Scaled MatchedPass(int mode, double f) {
    const auto poles = Matched(2 * kPi * f, 1.0 / static_cast<double>(static_cast<float>(std::sqrt(2.0))));
    if (mode == 0)
        return ScaleSection(1, -2, 1, poles[0], poles[1]);
    return ScaleSection(1, 2 * std::exp(-kT), std::exp(-2 * kT), poles[0], poles[1]);
}

Scaled Mean(const Scaled& a, const Scaled& b) {
    Scaled m{};
    for (int i = 0; i < 5; ++i)
        m[i] = (a[i] + b[i]) / 2;
    return m;
}

// ---- comparison ----

// The generator's words must be the reference's truncated words within one step; a reference
// value outside [-1, 1) means the design must fail there, with the earlier words final, that
// word 0 and the later ones untouched.
// The loudest the reference plays from 10 Hz to 24 kHz at 49500 Hz, sampled densely.
double SampledPeakDb(const Scaled& ref) {
    const double b0 = ref[0] * 8, b1 = ref[1] * 8, b2 = ref[2] * 8, a1 = ref[3] * 2, a2 = ref[4] * 2;
    double peak = 0.0;
    constexpr int kSamples = 20000;
    for (int i = 0; i <= kSamples; ++i) {
        const double hz = 10.0 * std::pow(24000.0 / 10.0, static_cast<double>(i) / kSamples);
        const std::complex<double> z = std::polar(1.0, -2 * kPi * hz / 49500.0);
        peak = std::max(peak, std::norm(b0 + b1 * z + b2 * z * z) / std::norm(1.0 + a1 * z + a2 * z * z));
    }
    return 10 * std::log10(peak);
}

// Words in range that play louder than +30 dB somewhere are refused: five zero words, false.
// Within a hair of the limit the verdict is the design's own; only the words are not compared.
enum class Loudness { Fine, TooLoud, AtTheLimit };
Loudness LoudnessOf(const Scaled& ref) {
    const double peak = SampledPeakDb(ref);
    return peak > 30.05 ? Loudness::TooLoud : peak < 29.95 ? Loudness::Fine : Loudness::AtTheLimit;
}

void ExpectWords(const Scaled& ref, bool ok, const BiquadCoefficients& got) {
    int failAt = 5;
    for (int i = 0; i < 5; ++i) {
        if (ref[i] < -1 || ref[i] >= 1) {
            failAt = i;
            break;
        }
    }
    if (failAt == 5 && !std::isnan(ref[0])) {
        switch (LoudnessOf(ref)) {
        case Loudness::TooLoud:
            EXPECT_FALSE(ok);
            EXPECT_EQ(got, BiquadCoefficients{});
            return;
        case Loudness::AtTheLimit:
            return;
        case Loudness::Fine:
            break;
        }
    }
    EXPECT_EQ(ok, failAt == 5);
    for (int i = 0; i < failAt; ++i) {
        const double expected = std::trunc(ref[i] * 2147483648.0);
        EXPECT_LE(std::fabs(static_cast<double>(got.words[i]) - expected), 1.0)
            << "word " << i << " reference " << ref[i];
    }
    if (failAt < 5) {
        EXPECT_EQ(got.words[failAt], 0);
    }
    for (int i = failAt + 1; i < 5; ++i) {
        EXPECT_EQ(got.words[i], kSentinel);
    }
}

BiquadCoefficients Filled() {
    return {{kSentinel, kSentinel, kSentinel, kSentinel, kSentinel}};
}

struct EqCase {
    int kind;
    int frequency;
    float gain;
    float q;
};

std::vector<EqCase> EqTable() {
    std::vector<EqCase> cases;
    for (int kind : {0, 1, 2})
        for (int f : {20, 60, 1000, 8000, 16000})
            for (float g : {-30.0f, -12.0f, -3.5f, 0.5f, 6.0f, 12.0f, 30.0f})
                for (float q : {0.3f, 0.707f, 2.0f, 5.0f})
                    cases.push_back({kind, f, g, q});
    return cases;
}

struct PassCase {
    int mode;
    int frequency; // negative values travel as their 16-bit two's complement
};

const PassCase kPassTable[] = {{0, 20},   {0, 80},    {0, 1000}, {0, 5000}, {0, 15000}, {0, -1000},
                               {1, 20},   {1, 80},    {1, 1000}, {1, 5000}, {1, 15000}, {1, -1000},
                               {7, 1000}, {255, 300}, {0, 0},    {1, 0}};

// Runs a generator over a table and compares every record with the reference.
template <class Generator, class Reference> void CheckEqTable(Reference reference) {
    for (const EqCase& c : EqTable()) {
        SCOPED_TRACE(testing::Message()
                     << "kind " << c.kind << " f " << c.frequency << " g " << c.gain << " q " << c.q);
        Generator gen;
        BiquadCoefficients out = Filled();
        const bool ok = gen.designEq(EqRecord(c.kind, c.frequency, c.gain, c.q), out);
        ExpectWords(reference(c), ok, out);
    }
}

// Pass designs; the reference takes mode 0 (high-pass) or 1 (any other value: low-pass).
template <class Generator, class Reference> void CheckPassTable(Reference reference) {
    for (const PassCase& c : kPassTable) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " f " << c.frequency);
        Generator gen;
        BiquadCoefficients out = Filled();
        const bool ok = gen.designCrossover(PassRecord(c.mode, c.frequency), out);
        ExpectWords(reference(c.mode == 0 ? 0 : 1, c.frequency), ok, out);
    }
}

struct Warnings {
    std::vector<std::string> seen;
    WarningHandler handler() {
        return [this](std::string_view m) { seen.emplace_back(m); };
    }
};

} // namespace

TEST(Bilinear, EqTableMatchesPrewarpedPrototypeAt49500) {
    CheckEqTable<BilinearGenerator>(
        [](const EqCase& c) { return BilinearEq(c.kind, c.frequency, c.gain, c.q, 49500.0); });
}

TEST(Bilinear, PassTableMatchesButterworthPrototypeAt44100) {
    CheckPassTable<BilinearGenerator>(BilinearPass);
}

TEST(Bilinear, HighPassAt1kHzHasSymmetricNumerator) {
    BilinearGenerator gen;
    BiquadCoefficients out{};
    ASSERT_TRUE(gen.designCrossover(PassRecord(kHighPass, 1000), out));
    EXPECT_EQ(out.words[0], out.words[2]);
    EXPECT_LE(std::abs(out.words[1] + 2 * out.words[0]), 1);
}

TEST(Bilinear, EqualiserIsDesignedAt49500NotAt44100) {
    BilinearGenerator gen;
    BiquadCoefficients out = Filled();
    ASSERT_TRUE(gen.designEq(EqRecord(kPeak, 1000, 10.0f, 2.0f), out));
    ExpectWords(BilinearEq(kPeak, 1000, 10.0f, 2.0f, 49500.0), true, out);
    const Scaled at44100 = BilinearEq(kPeak, 1000, 10.0f, 2.0f, 44100.0);
    EXPECT_GT(std::fabs(out.words[3] - at44100[3] * 2147483648.0), 1000.0);
}

TEST(MatchedZ, EqTableMatchesComplexRootMapping) {
    CheckEqTable<MatchedZGenerator>(
        [](const EqCase& c) { return MatchedEq(c.kind, c.frequency, c.gain, c.q); });
}

TEST(MatchedZ, PassTableMatchesComplexRootMapping) {
    CheckPassTable<MatchedZGenerator>(MatchedPass);
}

TEST(MatchedZ, LowPassZerosDoNotDependOnFrequency) {
    MatchedZGenerator gen;
    BiquadCoefficients low{};
    BiquadCoefficients high{};
    // Above about 2.5 kHz: lower ones play louder than +30 dB and are refused.
    ASSERT_TRUE(gen.designCrossover(PassRecord(kLowPass, 5000), low));
    ASSERT_TRUE(gen.designCrossover(PassRecord(kLowPass, 10000), high));
    EXPECT_EQ(low.words[0], 1 << 28);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(low.words[i], high.words[i]);
    EXPECT_NE(low.words[3], high.words[3]);
}

TEST(Mixed, EqTableIsConversionOfMeanOfScaledDesigns) {
    // Both halves at 44100 Hz, the bilinear one included.
    CheckEqTable<MixedGenerator>([](const EqCase& c) {
        return Mean(BilinearEq(c.kind, c.frequency, c.gain, c.q, 44100.0),
                    MatchedEq(c.kind, c.frequency, c.gain, c.q));
    });
}

TEST(Mixed, PassTableIsConversionOfMeanOfScaledDesigns) {
    CheckPassTable<MixedGenerator>(
        [](int mode, double f) { return Mean(BilinearPass(mode, f), MatchedPass(mode, f)); });
}

namespace {

std::vector<std::unique_ptr<ICoefficientGenerator>> AllGenerators() {
    std::vector<std::unique_ptr<ICoefficientGenerator>> gens;
    gens.push_back(std::make_unique<BilinearGenerator>());
    gens.push_back(std::make_unique<MatchedZGenerator>());
    gens.push_back(std::make_unique<MixedGenerator>());
    return gens;
}

} // namespace

TEST(AllGenerators, ZeroGainPassesTheSignalUnchanged) {
    for (auto& gen : AllGenerators())
        for (int kind : {0, 1, 2})
            for (int f : {50, 1000, 12000})
                for (float q : {0.3f, 0.707f, 4.0f}) {
                    SCOPED_TRACE(testing::Message() << "kind " << kind << " f " << f << " q " << q);
                    BiquadCoefficients out{};
                    ASSERT_TRUE(gen->designEq(EqRecord(kind, f, 0.0f, q), out));
                    EXPECT_EQ(out.words[0], 1 << 28); // b0 = 1
                    // b1 = a1 and b2 = a2: same value, b held with two bits less.
                    EXPECT_EQ(out.words[1], out.words[3] / 4);
                    EXPECT_EQ(out.words[2], out.words[4] / 4);
                }
}

TEST(AllGenerators, UnknownKindLeavesRecordAndWarningAlone) {
    Warnings warnings;
    for (auto& gen : AllGenerators()) {
        gen->setWarningHandler(warnings.handler());
        for (int kind : {3, 17, 255}) {
            BiquadCoefficients out = Filled();
            EXPECT_FALSE(gen->designEq(EqRecord(kind, 1000, 6.0f, 1.0f), out));
            EXPECT_EQ(out, Filled());
        }
        EXPECT_TRUE(gen->warnUnstable());
    }
    EXPECT_TRUE(warnings.seen.empty());
}

TEST(AllGenerators, FrequencyIsReadAsSigned16Bits) {
    // 0xFC18 is -1000: the designs must equal those of a -1000 Hz record, not of 64536 Hz.
    BilinearGenerator bzt;
    BiquadCoefficients out = Filled();
    const bool ok = bzt.designEq(EqRecord(kPeak, 0xFC18, 6.0f, 1.0f), out);
    ExpectWords(BilinearEq(kPeak, -1000, 6.0f, 1.0f, 49500.0), ok, out);

    MatchedZGenerator mzt;
    out = Filled();
    const bool mok = mzt.designCrossover(PassRecord(kHighPass, 0xFC18), out);
    ExpectWords(MatchedPass(0, -1000), mok, out);
}

// A design reads the kind (or pass mode), frequency, gain and Q of its record, nothing else:
// the spare bytes, the bypass flag, a crossover's switch and order leave the words alone.
TEST(AllGenerators, DesignsReadOnlyTheirFieldsOfTheRecord) {
    for (auto& gen : AllGenerators()) {
        FilterParams plain = EqRecord(kLowShelf, 1000, 3.0f, 0.9f);
        FilterParams filled = plain;
        filled.reserved = 0x7E;
        filled.bypass = 1;
        filled.pad[0] = filled.pad[1] = filled.pad[2] = 0xA5;
        BiquadCoefficients a = Filled(), b{};
        EXPECT_EQ(gen->designEq(plain, a), gen->designEq(filled, b));
        EXPECT_EQ(a, b);

        const CrossoverParams on = PassRecord(kLowPass, 250);
        const CrossoverParams off{0, kLowPass, 250, 4, 0x5A};
        a = Filled();
        b = BiquadCoefficients{};
        EXPECT_EQ(gen->designCrossover(on, a), gen->designCrossover(off, b));
        EXPECT_EQ(a, b);
    }
}

// Records drawn with a fixed seed over the whole range a set can hold, against the references.
TEST(AllGenerators, SeededRecordsMatchTheReferences) {
    std::mt19937 rng(20261219);
    std::uniform_int_distribution<int> kind(0, 2), mode(0, 1), hz(10, 21000);
    std::uniform_real_distribution<float> gain(-24.0f, 24.0f), q(0.2f, 10.0f);
    for (int i = 0; i < 400; ++i) {
        const EqCase c{kind(rng), hz(rng), gain(rng), q(rng)};
        const int m = mode(rng);
        const int pf = hz(rng);
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " f " << c.frequency << " g " << c.gain
                                        << " q " << c.q << " pass " << m << " at " << pf);
        const FilterParams eq = EqRecord(c.kind, c.frequency, c.gain, c.q);
        const CrossoverParams pass = PassRecord(m, pf);
        BiquadCoefficients out = Filled();
        BilinearGenerator bilinear;
        ExpectWords(BilinearEq(c.kind, c.frequency, c.gain, c.q, 49500.0), bilinear.designEq(eq, out), out);
        out = Filled();
        ExpectWords(BilinearPass(m, pf), bilinear.designCrossover(pass, out), out);
        MatchedZGenerator matched;
        out = Filled();
        ExpectWords(MatchedEq(c.kind, c.frequency, c.gain, c.q), matched.designEq(eq, out), out);
        out = Filled();
        ExpectWords(MatchedPass(m, pf), matched.designCrossover(pass, out), out);
        MixedGenerator mixed;
        out = Filled();
        ExpectWords(Mean(BilinearEq(c.kind, c.frequency, c.gain, c.q, 44100.0),
                         MatchedEq(c.kind, c.frequency, c.gain, c.q)),
                    mixed.designEq(eq, out), out);
        out = Filled();
        ExpectWords(Mean(BilinearPass(m, pf), MatchedPass(m, pf)), mixed.designCrossover(pass, out), out);
    }
}

TEST(Warning, ShownOncePerGeneratorAndIndependentAcrossGenerators) {
    // A +30 dB high shelf leaves the range of b0 in the bilinear and the mixed designs; the
    // matched-z design keeps b0 = 1, so it is made to fail by a negative Q (poles outside the circle).
    struct Failing {
        ICoefficientGenerator* gen;
        float gain;
        float q;
    };
    BilinearGenerator bzt;
    MatchedZGenerator mzt;
    MixedGenerator mixed;
    const Failing failing[] = {{&bzt, 30.0f, 0.707f}, {&mzt, 0.0f, -0.05f}, {&mixed, 30.0f, 0.707f}};
    Warnings warnings;
    for (const Failing& f : failing)
        f.gen->setWarningHandler(warnings.handler());

    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < std::size(failing); ++i) {
            BiquadCoefficients out{};
            EXPECT_FALSE(
                failing[i].gen->designEq(EqRecord(kHighShelf, 1000, failing[i].gain, failing[i].q), out));
            EXPECT_FALSE(failing[i].gen->warnUnstable());
            // One warning per generator, on its first failure only.
            EXPECT_EQ(warnings.seen.size(), round == 0 ? i + 1 : std::size(failing));
        }
    }
    for (const std::string& w : warnings.seen)
        EXPECT_EQ(w, kUnstableFilterWarning);

    // A generator without a handler still spends its one warning.
    BilinearGenerator silent;
    BiquadCoefficients out{};
    EXPECT_FALSE(silent.designEq(EqRecord(kHighShelf, 1000, 30.0f, 0.707f), out));
    EXPECT_FALSE(silent.warnUnstable());
}

// Whatever the transform, words in range that would play louder than +30 dB between 10 Hz and
// 24 kHz are the unstable case: false, a cleared record and the generator's one warning.
TEST(AllGenerators, DesignsThatPlayFarTooLoudAreRefused) {
    struct Case {
        const char* name;
        std::unique_ptr<ICoefficientGenerator> gen;
        CrossoverParams pass;
        bool refused;
    };
    Case cases[] = {
        {"matched-z low-pass 80 Hz", std::make_unique<MatchedZGenerator>(), PassRecord(kLowPass, 80), true},
        {"mixed low-pass 80 Hz", std::make_unique<MixedGenerator>(), PassRecord(kLowPass, 80), true},
        {"matched-z low-pass 12 kHz", std::make_unique<MatchedZGenerator>(), PassRecord(kLowPass, 12000),
         false},
        {"bilinear low-pass 80 Hz", std::make_unique<BilinearGenerator>(), PassRecord(kLowPass, 80), false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Warnings warnings;
        c.gen->setWarningHandler(warnings.handler());
        BiquadCoefficients out = Filled();
        EXPECT_EQ(c.gen->designCrossover(c.pass, out), !c.refused);
        EXPECT_EQ(warnings.seen.size(), c.refused ? 1u : 0u);
        if (c.refused)
            EXPECT_EQ(out, BiquadCoefficients{});
        else
            EXPECT_NE(out, BiquadCoefficients{});
    }
    // A boost of exactly +30 dB is allowed; a little more is not.
    BilinearGenerator bilinear;
    BiquadCoefficients out{};
    EXPECT_TRUE(bilinear.designEq(EqRecord(kLowShelf, 1000, 30.0f, 0.707f), out));
    EXPECT_FALSE(bilinear.designEq(EqRecord(kLowShelf, 1000, 30.5f, 0.707f), out));
    EXPECT_EQ(out, BiquadCoefficients{});
}

// The exact peak of a section against dense sampling of its words.
TEST(PeakGain, MatchesTheSampledResponseOfTheWords) {
    MatchedZGenerator mzt;
    BilinearGenerator bzt;
    struct Designed {
        const char* name;
        BiquadCoefficients words;
    };
    std::vector<Designed> sections;
    const auto words = [](auto design) {
        BiquadCoefficients w{};
        design(w);
        return w;
    };
    // A matched-z low-pass as its (in-range) words would play, designed by hand: the generator refuses it.
    const double poleRadius = std::exp(-std::sqrt(0.5) * 2 * kPi * 80 * kT);
    const double poleAngle = std::sqrt(0.5) * 2 * kPi * 80 * kT;
    const Scaled lowPass80 = ScaleSection(1, 2 * std::exp(-kT), std::exp(-2 * kT),
                                          -2 * poleRadius * std::cos(poleAngle), poleRadius * poleRadius);
    BiquadCoefficients raw{};
    ASSERT_TRUE(quantizeCoefficients(lowPass80.data(), raw));
    sections.push_back({"matched-z low-pass 80 Hz", raw});
    sections.push_back({"peak +12 dB Q 8 at 3001 Hz", words([&](BiquadCoefficients& w) {
                            bzt.designEq(EqRecord(kPeak, 3001, 12.0f, 8.0f), w);
                        })});
    sections.push_back({"matched-z peak +18 dB Q 2 at 200 Hz", words([&](BiquadCoefficients& w) {
                            mzt.designEq(EqRecord(kPeak, 200, 18.0f, 2.0f), w);
                        })});
    sections.push_back({"high-pass 20 kHz", words([&](BiquadCoefficients& w) {
                            bzt.designCrossover(PassRecord(kHighPass, 20000), w);
                        })});
    for (const Designed& d : sections) {
        SCOPED_TRACE(d.name);
        Scaled asScaled{};
        for (int i = 0; i < 5; ++i)
            asScaled[i] = d.words.words[i] / 2147483648.0;
        const double exact = PeakGainDb(d.words, 10.0, 24000.0);
        const double sampled = SampledPeakDb(asScaled);
        EXPECT_GE(exact, sampled - 1e-9);
        EXPECT_NEAR(exact, sampled, 0.01);
    }
    // The figure the low-pass plays at 20 Hz.
    EXPECT_NEAR(PeakGainDb(raw, 20.0, 20.0), 89.8, 0.05);
}

namespace {
// |H| in dB of the words at `hz`, played at 49500 Hz.
double PlayedDb(const BiquadCoefficients& w, double hz) {
    const BiquadValues v = ValuesOf(w);
    const std::complex<double> z = std::polar(1.0, -2 * kPi * hz / 49500.0);
    return 10 *
           std::log10(std::norm(v.b0 + v.b1 * z + v.b2 * z * z) / std::norm(1.0 + v.a1 * z + v.a2 * z * z));
}
} // namespace

// Where a stored frequency plays is where the amplifier, at 49500 Hz, puts its -3 dB point or peak.
TEST(PlayedFrequency, IsWhereTheWordsPlayTheirCornerOrPeak) {
    BilinearGenerator bzt;
    MatchedZGenerator mzt;
    MixedGenerator mixed;
    BiquadCoefficients w{};
    ASSERT_TRUE(bzt.designCrossover(PassRecord(kLowPass, 2500), w));
    EXPECT_NEAR(PlayedHz(2500, Transform::Bilinear, DesignUse::Crossover), 2806.1, 0.05);
    EXPECT_NEAR(PlayedDb(w, PlayedHz(2500, Transform::Bilinear, DesignUse::Crossover)), -3.0103, 0.001);
    EXPECT_LT(PlayedDb(w, 2500), -1.0); // not where it is stored
    EXPECT_GT(PlayedDb(w, 2500), -3.0);
    // Peaks: the bilinear equaliser plays where it is stored, the matched-z and mixed ones 12 % higher.
    struct Peak {
        ICoefficientGenerator* gen;
        Transform transform;
    };
    for (const Peak& p :
         {Peak{&bzt, Transform::Bilinear}, Peak{&mzt, Transform::MatchedZ}, Peak{&mixed, Transform::Mixed}}) {
        SCOPED_TRACE(static_cast<int>(p.transform));
        ASSERT_TRUE(p.gen->designEq(EqRecord(kPeak, 891, 12.0f, 4.0f), w));
        const double played = PlayedHz(891, p.transform, DesignUse::Equaliser);
        double loudestHz = 0, loudest = -1e9;
        for (double hz = 500; hz < 1500; hz += 0.25)
            if (const double db = PlayedDb(w, hz); db > loudest)
                std::tie(loudest, loudestHz) = std::pair(db, hz);
        EXPECT_NEAR(loudestHz, played, played * 0.004);
    }
    EXPECT_EQ(PlayedHz(891, Transform::Bilinear, DesignUse::Equaliser), 891.0);
}

TEST(PlayedFrequency, AFrequencyToBePlayedIsStoredAsTheWholeOneNearestToIt) {
    const auto stored = [](double played, Transform t, DesignUse use) {
        return StoredHzForPlayed(played, t, use, 20, 20000);
    };
    EXPECT_EQ(stored(2806, Transform::Bilinear, DesignUse::Crossover), 2500);
    EXPECT_EQ(stored(2500, Transform::Bilinear, DesignUse::Crossover), 2227); // plays at 2499.7
    EXPECT_EQ(stored(90, Transform::Mixed, DesignUse::Crossover), 80);
    EXPECT_EQ(stored(1000, Transform::Bilinear, DesignUse::Equaliser), 1000);
    EXPECT_EQ(stored(1000, Transform::MatchedZ, DesignUse::Equaliser), 891);
    // Held within the stored range; not a number reads as its bottom.
    EXPECT_EQ(stored(5, Transform::Bilinear, DesignUse::Crossover), 20);
    EXPECT_EQ(stored(30000, Transform::Bilinear, DesignUse::Crossover), 20000);
    EXPECT_EQ(stored(std::nan(""), Transform::Bilinear, DesignUse::Crossover), 20);
    // Every stored crossover frequency comes back from where it plays.
    for (int hz = 20; hz <= 20000; ++hz)
        ASSERT_EQ(stored(PlayedWholeHz(hz, Transform::Bilinear, DesignUse::Crossover), Transform::Bilinear,
                         DesignUse::Crossover),
                  hz);
}

TEST(AllGenerators, UntrustedRecordsNeverBreakDesignOrCurve) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int frequencies[] = {0, -1, -32768, 22050, 24750, 32767, 0xFFFF};
    const float gains[] = {nan, inf, -inf, 1e30f, -1e30f, 0.0f, -0.0f, 12.0f};
    const float qs[] = {nan, inf, 0.0f, -0.0f, -1.0f, 1e-30f, 1e30f, 0.707f};
    for (auto& gen : AllGenerators()) {
        int warnings = 0;
        gen->setWarningHandler([&](std::string_view) { ++warnings; });
        int failures = 0;
        std::vector<BiquadCoefficients> chain;
        for (int f : frequencies) {
            for (int mode : {0, 1}) {
                BiquadCoefficients out{};
                failures += gen->designCrossover(PassRecord(mode, f), out) ? 0 : 1;
                chain.push_back(out);
            }
            for (int kind : {0, 1, 2})
                for (float g : gains)
                    for (float q : qs) {
                        BiquadCoefficients out{};
                        failures += gen->designEq(EqRecord(kind, f, g, q), out) ? 0 : 1;
                        chain.push_back(out);
                    }
        }
        EXPECT_GT(failures, 0);
        EXPECT_EQ(warnings, 1);
        ResponseCurve curve;
        ComputeResponse(chain, curve);
        for (double g : curve.gainDb)
            ASSERT_TRUE(std::isfinite(g));
    }
}
