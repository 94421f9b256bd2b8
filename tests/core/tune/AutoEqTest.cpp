// The auto EQ fit: answers known by construction (measurements made from the
// amplifier's own filter words), the limits on cabin-like measurements, the
// refusals. Deviations are checked against an independent evaluation of the
// words (complex arithmetic at the measurement's points).
#include "PlainFitter.h"
#include "SyntheticRoom.h"

#include "tune/AutoEq.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

using namespace sonalis;
using namespace sonalis::synthetic;

namespace {

FilterParams On(std::uint8_t kind, std::uint16_t hz, float db, float q) {
    return {kind, 0, hz, db, q, 0, {}};
}

struct Channel {
    FilterParams filters[kFiltersPerOutput];
};

Channel AllOff() {
    Channel c;
    for (auto& f : c.filters)
        f = {kPeak, 0, 1000, 0.0f, 1.0f, 1, {}};
    return c;
}

std::string Show(const FilterParams& f) {
    return "kind " + std::to_string(f.kind) + " " + std::to_string(f.frequency) + " Hz " +
           std::to_string(f.gain) + " dB Q " + std::to_string(f.quality) + (f.bypass ? " off" : " on");
}

std::string Show(const AutoEqResult& r) {
    std::string s = "rms " + std::to_string(r.rmsBeforeDb) + " -> " + std::to_string(r.rmsAfterDb) + "\n";
    for (const FilterParams& f : r.filters)
        s += "  " + Show(f) + "\n";
    return s;
}

AutoEqOptions Band(double from, double to) {
    AutoEqOptions o;
    o.fromHz = from;
    o.toHz = to;
    return o;
}

bool SameFilters(const FilterParams (&a)[kFiltersPerOutput], const FilterParams (&b)[kFiltersPerOutput]) {
    return std::memcmp(a, b, sizeof a) == 0;
}

} // namespace

// Flat level times three peaks on the page's steps: the fit finds the three,
// inverted, for every generator, and flattens the band.
class KnownPeaks : public ::testing::TestWithParam<Transform> {};

TEST_P(KnownPeaks, AreRecoveredInverted) {
    const Transform transform = GetParam();
    const std::vector<double> hz = MeasurementPoints();
    const FilterParams room[] = {On(kPeak, 63, 5.0f, 4.0f), On(kPeak, 120, -4.0f, 2.5f),
                                 On(kPeak, 250, 6.0f, 6.0f)};
    const Measurement m = Measure(hz, std::vector<double>(hz.size(), 75.0), room, 3, transform);
    const Channel off = AllOff();
    const AutoEqResult r = FitAutoEq(m, {}, off.filters, transform, Band(40, 400));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_LT(r.rmsAfterDb, 0.05) << Show(r);
    EXPECT_GT(r.rmsBeforeDb, 2.0);
    EXPECT_NEAR(r.rmsAfterDb, IndependentRms(m, off.filters, r.filters, 40, 400, transform), 0.01);
    EXPECT_EQ(r.used, 3) << Show(r);
    const FilterParams inverted[] = {On(kPeak, 63, -5.0f, 4.0f), On(kPeak, 120, 4.0f, 2.5f),
                                     On(kPeak, 250, -6.0f, 6.0f)};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.filters[i].kind, kPeak) << Show(r);
        EXPECT_NEAR(r.filters[i].frequency, inverted[i].frequency, 1) << Show(r);
        EXPECT_NEAR(r.filters[i].gain, inverted[i].gain, 0.11) << Show(r);
        EXPECT_NEAR(r.filters[i].quality, inverted[i].quality, 0.21) << Show(r);
    }
    for (int i = 3; i < kFiltersPerOutput; ++i)
        EXPECT_EQ(r.filters[i].bypass, 1) << Show(r);
}

INSTANTIATE_TEST_SUITE_P(Generators, KnownPeaks,
                         ::testing::Values(Transform::Bilinear, Transform::MatchedZ, Transform::Mixed),
                         [](const auto& row) {
                             return std::string(row.param == Transform::Bilinear   ? "BZT"
                                                : row.param == Transform::MatchedZ ? "MZT"
                                                                                   : "BZT_MZT");
                         });

TEST(AutoEq, FlatMeasurementGivesNoFilter) {
    const std::vector<double> hz = MeasurementPoints();
    Measurement m;
    m.frequencyHz = hz;
    m.levelDb.assign(hz.size(), 88.0);
    const Channel off = AllOff();
    for (bool shelves : {false, true}) {
        AutoEqOptions o = Band(30, 3000);
        o.shelves = shelves;
        const AutoEqResult r = FitAutoEq(m, {}, off.filters, Transform::Bilinear, o);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.used, 0) << Show(r);
        EXPECT_TRUE(SameFilters(r.filters, off.filters)) << Show(r);
        EXPECT_NEAR(r.rmsAfterDb, 0.0, 1e-9);
        EXPECT_NEAR(r.levelChangeDb, 0.0, 1e-9);
    }
}

// The measurement is of the channel as it plays: measured again with the
// fitted filters in place, the same speaker gives the same filters.
TEST(AutoEq, FittingTwiceGivesTheSameFilters) {
    const std::vector<double> hz = MeasurementPoints();
    const std::vector<double> speaker = CabinSpeaker(hz, 7);
    Channel first = AllOff();
    first.filters[2] = On(kPeak, 90, -3.0f, 2.0f); // something already plays
    first.filters[6] = On(kHighShelf, 8000, 2.0f, 0.7f);
    for (Transform transform : {Transform::Bilinear, Transform::MatchedZ}) {
        const Measurement m1 = Measure(hz, speaker, first.filters, kFiltersPerOutput, transform);
        AutoEqOptions o = Band(35, 500);
        o.shelves = true;
        const AutoEqResult r1 = FitAutoEq(m1, {}, first.filters, transform, o);
        ASSERT_TRUE(r1.ok && !r1.unchanged) << r1.error << Show(r1);
        const Measurement m2 = Measure(hz, speaker, r1.filters, kFiltersPerOutput, transform);
        const AutoEqResult r2 = FitAutoEq(m2, {}, r1.filters, transform, o);
        ASSERT_TRUE(r2.ok) << r2.error;
        EXPECT_TRUE(SameFilters(r1.filters, r2.filters)) << Show(r1) << Show(r2);
        EXPECT_NEAR(r2.rmsBeforeDb, r1.rmsAfterDb, 0.01);
    }
}

// Cabin-like measurements under many limits: the fit stays within them, is
// never worse than the channel as it plays, and keeps only filters that earn their place.
struct LimitCase {
    const char* name;
    int filters;
    double maxBoost, maxCut, maxQ;
    bool shelves;
    double from, to;
    unsigned seeds = 4; // cabins 1..seeds; wide bands take a while under the sanitizers
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

class Limits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(Limits, AreNeverLeftAndTheFitNeverWorsens) {
    const LimitCase& c = GetParam();
    const std::vector<double> hz = MeasurementPoints();
    for (unsigned seed = 1; seed <= c.seeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Channel playing = AllOff();
        if (seed % 2 == 0)
            playing.filters[0] = On(kPeak, 150, 4.0f, 1.5f); // a filter that does not help
        const Measurement m = Measure(hz, CabinSpeaker(hz, seed), playing.filters, kFiltersPerOutput);
        AutoEqOptions o = Band(c.from, c.to);
        o.filters = c.filters;
        o.maxBoostDb = c.maxBoost;
        o.maxCutDb = c.maxCut;
        o.maxQ = c.maxQ;
        o.shelves = c.shelves;
        const AutoEqResult r = FitAutoEq(m, {}, playing.filters, Transform::Bilinear, o);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_LE(r.rmsAfterDb, r.rmsBeforeDb) << Show(r);
        EXPECT_NEAR(r.rmsBeforeDb, IndependentRms(m, playing.filters, playing.filters, c.from, c.to), 1e-4);
        EXPECT_NEAR(r.rmsAfterDb, IndependentRms(m, playing.filters, r.filters, c.from, c.to), 0.01)
            << Show(r);
        if (r.unchanged) {
            EXPECT_TRUE(SameFilters(r.filters, playing.filters));
            continue;
        }
        EXPECT_LE(r.used, c.filters);
        int on = 0, lowShelves = 0, highShelves = 0;
        for (int i = 0; i < kFiltersPerOutput; ++i) {
            const FilterParams& f = r.filters[i];
            if (f.bypass)
                continue;
            ++on;
            EXPECT_LT(i, r.used) << "filters on in slots 1.." << r.used;
            EXPECT_TRUE(f.kind == kPeak || (c.shelves && (f.kind == kLowShelf || f.kind == kHighShelf)))
                << Show(f);
            lowShelves += f.kind == kLowShelf;
            highShelves += f.kind == kHighShelf;
            EXPECT_GE(f.frequency, std::max(20.0, c.from)) << Show(f);
            EXPECT_LE(f.frequency, std::min(20000.0, c.to)) << Show(f);
            EXPECT_GE(f.gain, c.maxCut - 1e-6) << Show(f);
            EXPECT_LE(f.gain, c.maxBoost + 1e-6) << Show(f);
            EXPECT_GE(f.quality, 0.1f - 1e-6f) << Show(f);
            EXPECT_LE(f.quality, c.maxQ + 1e-6) << Show(f);
            // On the page's steps.
            EXPECT_FLOAT_EQ(f.gain, static_cast<float>(std::round(f.gain * 10.0) / 10.0)) << Show(f);
            EXPECT_FLOAT_EQ(f.quality, static_cast<float>(std::round(f.quality * 10.0) / 10.0)) << Show(f);
            // Each filter kept earns at least 0.05 dB.
            FilterParams without[kFiltersPerOutput];
            std::copy(std::begin(r.filters), std::end(r.filters), without);
            without[i].bypass = 1;
            EXPECT_GE(IndependentRms(m, playing.filters, without, c.from, c.to) - r.rmsAfterDb, 0.04)
                << Show(r);
        }
        EXPECT_EQ(on, r.used);
        EXPECT_LE(lowShelves, 1);
        EXPECT_LE(highShelves, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Options, Limits,
                         ::testing::Values(LimitCase{"Defaults", 8, 6, -18, 10, false, 40, 400},
                                           LimitCase{"OneFilter", 1, 6, -18, 10, false, 40, 400},
                                           LimitCase{"ThreeWithShelves", 3, 6, -18, 10, true, 30, 2000},
                                           LimitCase{"CutOnly", 8, 0, -18, 10, false, 40, 400},
                                           LimitCase{"GentleFilters", 8, 3, -6, 2, true, 25, 1000, 2},
                                           LimitCase{"WholeRange", 8, 18, -18, 20, true, 20, 20000, 2},
                                           // Below the default minimum Q: that one Q is used.
                                           LimitCase{"MaximumQBelowTheMinimum", 8, 6, -18, 0.3, false, 40,
                                                     400, 1}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(AutoEq, HouseCurveTargetIsFollowed) {
    const std::vector<double> hz = MeasurementPoints();
    // A flat speaker; the target wants 8 dB more below 60 Hz: a low shelf or a broad peak does it.
    Measurement m;
    m.frequencyHz = hz;
    m.levelDb.assign(hz.size(), 80.0);
    TargetCurve house;
    house.kind = TargetCurve::Kind::House;
    house.lowRiseDb = 8;
    house.lowCornerHz = 60;
    house.highTiltDbPerDecade = 0;
    const Channel off = AllOff();
    AutoEqOptions o = Band(20, 400);
    o.shelves = true;
    o.maxBoostDb = 10;
    const AutoEqResult r = FitAutoEq(m, house, off.filters, Transform::Bilinear, o);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_GT(r.rmsBeforeDb, 2.0);
    EXPECT_LT(r.rmsAfterDb, 0.5) << Show(r);
    EXPECT_GT(r.levelChangeDb, 0.5) << "boosting the low end makes the channel louder";
}

struct BadInput {
    const char* name;
    AutoEqOptions options;
    std::string errorPart;
};

void PrintTo(const BadInput& c, std::ostream* os) {
    *os << c.name;
}

class Refusals : public ::testing::TestWithParam<BadInput> {};

TEST_P(Refusals, NameTheProblemAndFitNothing) {
    const std::vector<double> hz = MeasurementPoints(); // 20 Hz .. 20 kHz
    Measurement m;
    m.frequencyHz.assign(hz.begin() + 96, hz.end() - 96); // 40 Hz .. 10 kHz
    m.levelDb.assign(m.frequencyHz.size(), 80.0);
    const Channel off = AllOff();
    const AutoEqResult r = FitAutoEq(m, {}, off.filters, Transform::Bilinear, GetParam().options);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(GetParam().errorPart), std::string::npos) << r.error;
    EXPECT_EQ(r.used, 0);
    EXPECT_EQ(CheckAutoEq(m, {}, GetParam().options), r.error);
}

AutoEqOptions With(void (*change)(AutoEqOptions&)) {
    AutoEqOptions o = Band(50, 500);
    change(o);
    return o;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Refusals,
    ::testing::Values(BadInput{"WrongWayRound", Band(400, 40), "must run upwards"},
                      BadInput{"EmptyBand", Band(100, 100), "must run upwards"},
                      BadInput{"BelowTheData", Band(30, 400), "outside the measurement"},
                      BadInput{"AboveTheData", Band(100, 12000), "outside the measurement"},
                      BadInput{"NarrowerThanASixthOctave", Band(100, 110), "1/6 octave"},
                      BadInput{"NoFilters", With([](AutoEqOptions& o) { o.filters = 0; }), "1 to 8"},
                      BadInput{"NineFilters", With([](AutoEqOptions& o) { o.filters = 9; }), "1 to 8"},
                      BadInput{"BoostTooHigh", With([](AutoEqOptions& o) { o.maxBoostDb = 18.5; }), "boost"},
                      BadInput{"NegativeBoost", With([](AutoEqOptions& o) { o.maxBoostDb = -1; }), "boost"},
                      BadInput{"CutTooDeep", With([](AutoEqOptions& o) { o.maxCutDb = -24; }), "cut"},
                      BadInput{"PositiveCut", With([](AutoEqOptions& o) { o.maxCutDb = 2; }), "cut"},
                      BadInput{"QTooHigh", With([](AutoEqOptions& o) { o.maxQ = 25; }), "Q"},
                      BadInput{"QTooLow", With([](AutoEqOptions& o) { o.maxQ = 0.05; }), "Q"},
                      BadInput{"NotANumber", With([](AutoEqOptions& o) { o.maxQ = std::nan(""); }), "Q"},
                      BadInput{"MinimumQTooLow", With([](AutoEqOptions& o) { o.minQ = 0.05; }), "minimum Q"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(AutoEq, RefusesAnEmptyMeasurementOrTarget) {
    const Channel off = AllOff();
    EXPECT_EQ(FitAutoEq(Measurement{}, {}, off.filters, Transform::Bilinear, Band(40, 400)).error,
              "no measurement data");
    Measurement m;
    m.frequencyHz = MeasurementPoints();
    m.levelDb.assign(m.frequencyHz.size(), 80.0);
    TargetCurve emptyFile;
    emptyFile.kind = TargetCurve::Kind::File;
    EXPECT_EQ(FitAutoEq(m, emptyFile, off.filters, Transform::Bilinear, Band(40, 400)).error,
              "no target data");
}

// ---- limits on what the filters do together -----------------------------------

namespace {

// The fitted filters' summed gain at `hz`, from their words.
std::vector<double> SummedDb(const AutoEqResult& r, const std::vector<double>& hz) {
    return FiltersDb(r.filters, kFiltersPerOutput, hz);
}

// Log-spaced points within [from, to].
std::vector<double> Points(double from, double to, int perOctave) {
    std::vector<double> hz;
    for (double f = from; f <= to * 1.0001; f *= std::exp2(1.0 / perOctave))
        hz.push_back(f);
    return hz;
}

// What a room-measurement program writes: levels to three decimals.
Measurement Rounded(Measurement m) {
    for (double& v : m.levelDb)
        v = std::round(v * 1000.0) / 1000.0;
    return m;
}

// Every limit the fit promises, checked from the words: each filter within its
// own limits, the sum never above the boost on the fit grid, and more than half an
// octave outside the band within +-1.5 dB (over 20 Hz .. 20 kHz).
void ExpectWithinLimits(const AutoEqResult& r, const AutoEqOptions& o) {
    const double boost = o.cutsOnly ? 0.0 : o.maxBoostDb;
    for (const FilterParams& f : r.filters) {
        if (f.bypass)
            continue;
        EXPECT_GE(f.frequency, o.fromHz) << Show(r);
        EXPECT_LE(f.frequency, o.toHz) << Show(r);
        EXPECT_GE(f.gain, o.maxCutDb - 1e-6) << Show(r);
        EXPECT_LE(f.gain, boost + 1e-6) << Show(r);
        EXPECT_GE(f.quality, o.minQ - 1e-6) << Show(r);
        EXPECT_LE(f.quality, o.maxQ + 1e-6) << Show(r);
    }
    const std::vector<double> grid = BandGrid(o.fromHz, o.toHz);
    const std::vector<double> sum = SummedDb(r, grid);
    EXPECT_LE(*std::max_element(sum.begin(), sum.end()), boost + 0.011) << Show(r);
    std::vector<double> outside;
    for (double f : Points(20, 20000, 24))
        if (f < o.fromHz / std::sqrt(2.0) - 1e-9 || f > o.toHz * std::sqrt(2.0) + 1e-9)
            outside.push_back(f);
    const std::vector<double> out = SummedDb(r, outside);
    for (std::size_t k = 0; k < outside.size(); ++k)
        EXPECT_LE(std::fabs(out[k]), kAutoEqOutsideBandDb + 0.05) << outside[k] << " Hz\n" << Show(r);
}

// A flat speaker with a +8 dB mode at 55 Hz and a -6 dB dip at 130 Hz.
Measurement ModeAndDip() {
    const std::vector<double> hz = MeasurementPoints();
    const FilterParams room[] = {On(kPeak, 55, 8.0f, 4.0f), On(kPeak, 130, -6.0f, 3.0f)};
    return Measure(hz, std::vector<double>(hz.size(), 80.0), room, 2);
}

} // namespace

// The fit no longer wins a tenth of a dB by tilting the channel: the filters
// stay inside the band, the level change comes from cutting the mode, and a fit
// on the re-measured result keeps its filters.
TEST(AutoEqLimits, ModeAndDipStayInsideTheBandAndRefitKeepsTheFilters) {
    const Measurement m = ModeAndDip();
    const Channel off = AllOff();
    const AutoEqOptions o = Band(40, 400);
    const AutoEqResult r = FitAutoEq(m, {}, off.filters, Transform::Bilinear, o);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_LT(r.rmsAfterDb, 0.3) << Show(r);
    ExpectWithinLimits(r, o);
    EXPECT_GT(r.levelChangeDb, -2.0) << Show(r);
    EXPECT_LT(r.levelChangeDb, 1.0) << Show(r);
    // Measured again with the filters playing, as a measurement program writes it.
    const std::vector<double> hz = MeasurementPoints();
    Measurement again = m;
    const std::vector<double> eq = FiltersDb(r.filters, kFiltersPerOutput, hz);
    for (std::size_t k = 0; k < hz.size(); ++k)
        again.levelDb[k] += eq[k];
    const AutoEqResult r2 = FitAutoEq(Rounded(again), {}, r.filters, Transform::Bilinear, o);
    ASSERT_TRUE(r2.ok) << r2.error;
    EXPECT_TRUE(SameFilters(r.filters, r2.filters)) << Show(r) << Show(r2);
}

// Stacked boosts at the bottom of a wide band were the fault: the sum never
// passes the boost, and below the driver's roll-off nothing is lifted.
TEST(AutoEqLimits, SummedBoostAndRollOff) {
    const std::vector<double> hz = MeasurementPoints();
    const FilterParams room[] = {On(kPeak, 90, 6.0f, 4.0f), On(kPeak, 700, -5.0f, 2.0f)};
    std::vector<double> speaker = Measure(hz, std::vector<double>(hz.size(), 80.0), room, 2).levelDb;
    // A driver rolling off with 12 dB per octave below 45 Hz.
    for (std::size_t k = 0; k < hz.size(); ++k) {
        const double x = hz[k] / 45.0;
        speaker[k] += 20.0 * std::log10(x * x / std::hypot(1.0 - x * x, std::sqrt(2.0) * x));
    }
    const Channel off = AllOff();
    for (double boost : {6.0, 0.0}) {
        SCOPED_TRACE("boost " + std::to_string(boost));
        AutoEqOptions o = Band(20, 20000);
        o.maxBoostDb = boost;
        const AutoEqResult r =
            FitAutoEq(Measure(hz, speaker, nullptr, 0), {}, off.filters, Transform::Bilinear, o);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_LT(r.rmsAfterDb, r.rmsBeforeDb) << Show(r);
        ExpectWithinLimits(r, o);
        const std::vector<double> low = SummedDb(r, Points(20, 28, 48));
        EXPECT_LE(*std::max_element(low.begin(), low.end()), 0.011) << Show(r);
    }
}

// A narrow cancellation deeper than the boost is left alone, and reported.
TEST(AutoEqLimits, DeepNarrowDipIsLeftAndReported) {
    const std::vector<double> hz = MeasurementPoints();
    // The cut form widens with depth: Q 40 at -15 dB is about 1/7 octave wide at half depth.
    const FilterParams room[] = {On(kPeak, 200, -15.0f, 40.0f), On(kPeak, 70, 5.0f, 3.0f)};
    const Measurement m = Measure(hz, std::vector<double>(hz.size(), 80.0), room, 2);
    const Channel off = AllOff();
    const AutoEqOptions o = Band(40, 400);
    const AutoEqResult r = FitAutoEq(m, {}, off.filters, Transform::Bilinear, o);
    ASSERT_TRUE(r.ok) << r.error;
    ExpectWithinLimits(r, o);
    ASSERT_EQ(r.dipsLeft.size(), 1u) << Show(r);
    EXPECT_NEAR(r.dipsLeft[0].hz, 200.0, 10.0);
    EXPECT_GT(r.dipsLeft[0].depthDb, 6.0);
    EXPECT_LE(SummedDb(r, {r.dipsLeft[0].hz})[0], 0.011) << Show(r); // its deepest point on the grid
    // The mode is still cut.
    EXPECT_LT(SummedDb(r, {70.0})[0], -3.0) << Show(r);
}

// ---- the real cabin curves ------------------------------------------------------

namespace {

struct RealCurve {
    const char* file;
    double fromHz, toHz;
};

Measurement ReadCabin(const char* file) {
    const MeasurementImport in = ReadMeasurementFile(std::string(SONALIS_CABIN_DATA_DIR) + "/" + file);
    EXPECT_TRUE(in.ok) << in.error;
    return in.measurement;
}

class RealCurves : public ::testing::TestWithParam<RealCurve> {};

void PrintTo(const RealCurve& c, std::ostream* os) {
    *os << c.file;
}

} // namespace

// Each fit within the limits, never worse than the channel as it played or
// than the plain reference fitter, every filter earning its place and a free
// slot left only when no further filter would.
TEST_P(RealCurves, FitWithinLimitsAndBeatsThePlainFitter) {
    const RealCurve& c = GetParam();
    const Measurement m = ReadCabin(c.file);
    const Channel off = AllOff();
    const AutoEqOptions o = Band(c.fromHz, c.toHz);
    const AutoEqResult r = FitAutoEq(m, {}, off.filters, Transform::Bilinear, o);
    ASSERT_TRUE(r.ok) << r.error;
    ExpectWithinLimits(r, o);
    EXPECT_NEAR(r.rmsAfterDb, IndependentRms(m, off.filters, r.filters, c.fromHz, c.toHz), 1e-3);
    EXPECT_LT(r.rmsAfterDb, r.rmsBeforeDb);
    const std::vector<FilterParams> plain = PlainFit(m, c.fromHz, c.toHz);
    EXPECT_LE(r.rmsAfterDb, IndependentRms(m, off.filters, plain.data(), c.fromHz, c.toHz)) << Show(r);
    EXPECT_GE(r.withinThreeDbAfter, r.withinThreeDbBefore);
    EXPECT_GT(r.withinOneDbAfter, r.withinOneDbBefore);
    for (int i = 0; i < r.used; ++i) {
        FilterParams without[kFiltersPerOutput];
        std::copy(std::begin(r.filters), std::end(r.filters), without);
        without[i].bypass = 1;
        EXPECT_GE(IndependentRms(m, off.filters, without, c.fromHz, c.toHz) - r.rmsAfterDb,
                  kAutoEqMinGainDb - 0.01)
            << Show(r);
    }
    if (r.used < kFiltersPerOutput) {
        // A free slot: a fit with one filter fewer is not clearly worse, so no further one would earn much.
        AutoEqOptions fewer = o;
        fewer.filters = r.used;
        const AutoEqResult f = FitAutoEq(m, {}, off.filters, Transform::Bilinear, fewer);
        EXPECT_LT(f.rmsAfterDb - r.rmsAfterDb, 0.2) << Show(r) << Show(f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cabin, RealCurves,
                         ::testing::Values(RealCurve{"w_R.txt", 40, 400}, RealCurve{"m_R.txt", 300, 3000},
                                           RealCurve{"tw_R.txt", 3000, 16000}),
                         [](const auto& row) {
                             return std::string(row.param.file).substr(0, row.param.file[1] == 'w' ? 2 : 1) +
                                    "_R";
                         });

// Cuts only and the smoothings: within the limits, never worse than before.
TEST(AutoEqChoices, CutsOnlyAndSmoothingHoldTheLimits) {
    const Measurement m = ReadCabin("w_R.txt");
    const Channel off = AllOff();
    const struct {
        int smoothing;
        bool cutsOnly;
    } cases[] = {
        {kAutoEqNoSmoothing, true}, {48, false}, {12, true}, {3, false}, {kAutoEqVariableSmoothing, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE("smoothing " + std::to_string(c.smoothing) + (c.cutsOnly ? " cuts only" : ""));
        AutoEqOptions o = Band(40, 400);
        o.smoothing = c.smoothing;
        o.cutsOnly = c.cutsOnly;
        const AutoEqResult r = FitAutoEq(m, {}, off.filters, Transform::Bilinear, o);
        ASSERT_TRUE(r.ok) << r.error;
        ExpectWithinLimits(r, o);
        EXPECT_LE(r.rmsAfterDb, r.rmsBeforeDb) << Show(r);
        for (const FilterParams& f : r.filters) {
            if (c.cutsOnly && !f.bypass) {
                EXPECT_LE(f.gain, 0.0f) << Show(r);
            }
        }
    }
}

// Two identical positions average to the one; two different ones to their power mean.
TEST(AutoEqAverage, PowerAverageOfPositions) {
    const Measurement m = ReadCabin("w_R.txt");
    const Channel off = AllOff();
    const AutoEqOptions o = Band(40, 400);
    const AutoEqResult one = FitAutoEq(m, {}, off.filters, Transform::Bilinear, o);
    const std::vector<Measurement> twice{m, m};
    const AutoEqResult two = FitAutoEq(twice, {}, off.filters, Transform::Bilinear, o);
    ASSERT_TRUE(one.ok && two.ok) << two.error;
    EXPECT_TRUE(SameFilters(one.filters, two.filters)) << Show(one) << Show(two);
    EXPECT_NEAR(one.rmsAfterDb, two.rmsAfterDb, 1e-9);

    Measurement louder = m;
    for (double& v : louder.levelDb)
        v += 10.0;
    const std::vector<Measurement> pair{m, louder};
    const std::vector<double> at{100.0};
    // 10 log10((p + 10 p) / 2) = L + 7.40 dB
    EXPECT_NEAR(PowerAverageAt(pair, at)[0], LevelAt(m, 100.0) + 10.0 * std::log10(5.5), 1e-9);
    EXPECT_NE(CheckAutoEq(std::vector<Measurement>(kAutoEqMaxMeasurements + 1, m), {}, o), "");
    std::vector<Measurement> shortOne{m, m};
    shortOne[1].frequencyHz.resize(100);
    shortOne[1].levelDb.resize(100);
    EXPECT_NE(CheckAutoEq(shortOne, {}, o).find("outside the measurement"), std::string::npos);
}

// Measured again with the fitted filters playing, a real curve comes back with
// its own small differences (the last digit, +-0.3 dB of spread): the fit keeps
// the filters instead of wandering to another set that is not clearly better.
TEST(AutoEqLimits, RemeasuredRealCurveKeepsTheFilters) {
    const Measurement m = ReadCabin("w_R.txt");
    const Channel off = AllOff();
    const AutoEqOptions o = Band(40, 400);
    const AutoEqResult r = FitAutoEq(m, {}, off.filters, Transform::Bilinear, o);
    ASSERT_TRUE(r.ok) << r.error;
    Measurement again = m;
    const std::vector<double> eq = FiltersDb(r.filters, kFiltersPerOutput, m.frequencyHz);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> noise(-0.3, 0.3);
    for (std::size_t k = 0; k < again.levelDb.size(); ++k)
        again.levelDb[k] += eq[k] + noise(rng);
    const AutoEqResult r2 = FitAutoEq(Rounded(again), {}, r.filters, Transform::Bilinear, o);
    ASSERT_TRUE(r2.ok) << r2.error;
    EXPECT_TRUE(r2.unchanged) << Show(r) << Show(r2);
    EXPECT_TRUE(SameFilters(r.filters, r2.filters)) << Show(r) << Show(r2);
}
