// The auto EQ fit: answers known by construction (measurements made from the
// amplifier's own filter words), the limits on cabin-like measurements, the
// refusals. Deviations are checked against an independent evaluation of the
// words (complex arithmetic at the measurement's points).
#include "SyntheticRoom.h"

#include "tune/AutoEq.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace sonalis;
using namespace sonalis::synthetic;

namespace {

// The sixth value is the bypass, so the 0 here makes the filter play, while the 1 in AllOff
// silences a slot. The frequency is a whole number of hertz.
FilterParams On(std::uint8_t kind, std::uint16_t hz, float db, float q) {
    return {kind, 0, hz, db, q, 0, {}};
}

// Wraps the array because a function cannot return a bare C array. Each test gets its own copy,
// which it can change before the fit.
struct Channel {
    FilterParams filters[kFiltersPerOutput];
};

// Gives every slot the same complete set of values. The flat-measurement test compares a fit's
// output with these slots byte by byte, so the unused values of a bypassed slot count as well.
Channel AllOff() {
    Channel c;
    for (auto& f : c.filters)
        f = {kPeak, 0, 1000, 0.0f, 1.0f, 1, {}};
    return c;
}

// std::to_string writes floats with six decimals, so a gain or Q that missed its 0.1 step is
// visible in the failure message.
std::string Show(const FilterParams& f) {
    return "kind " + std::to_string(f.kind) + " " + std::to_string(f.frequency) + " Hz " +
           std::to_string(f.gain) + " dB Q " + std::to_string(f.quality) + (f.bypass ? " off" : " on");
}

// Lists bypassed slots too, so that a failure also shows gaps between the filters that play.
std::string Show(const AutoEqResult& r) {
    std::string s = "rms " + std::to_string(r.rmsBeforeDb) + " -> " + std::to_string(r.rmsAfterDb) + "\n";
    for (const FilterParams& f : r.filters)
        s += "  " + Show(f) + "\n";
    return s;
}

// The deviation from a flat target over the band when the channel plays
// `after` instead of `before` during measurement `m`, with the level left free.
double IndependentRms(const Measurement& m, const FilterParams* before, const FilterParams* after,
                      double fromHz, double toHz, Transform transform = Transform::Bilinear) {
    // Filters in series add in dB, so swapping them moves each point by now minus was. A point at
    // 80 dB with 5 dB from the old filters and -3 dB from the new ones is predicted at 72 dB. The
    // transform must be the one the measurement was made with, or the difference between
    // generators would pass for a fit error.
    const std::vector<double> was = FiltersDb(before, kFiltersPerOutput, m.frequencyHz, transform);
    const std::vector<double> now = FiltersDb(after, kFiltersPerOutput, m.frequencyHz, transform);
    Measurement predicted = m;
    for (std::size_t k = 0; k < m.levelDb.size(); ++k)
        predicted.levelDb[k] += now[k] - was[k];
    const std::vector<double> onGrid = LevelsAt(predicted, BandGrid(fromHz, toHz));
    // Taking the mean off is what leaves the level free: 74 and 76 dB deviate by 1 dB rms around
    // 75, and 84 and 86 dB give the same answer. The band must yield at least one grid point,
    // because the count is the divisor.
    double mean = 0, sum = 0;
    for (double v : onGrid)
        mean += v;
    mean /= static_cast<double>(onGrid.size());
    for (double v : onGrid)
        sum += (v - mean) * (v - mean);
    return std::sqrt(sum / static_cast<double>(onGrid.size()));
}

// Sets the band and leaves the other options at their defaults, so a test states just the limits
// it is about.
AutoEqOptions Band(double from, double to) {
    AutoEqOptions o;
    o.fromHz = from;
    o.toHz = to;
    return o;
}

// The parameters are references to arrays, so sizeof covers all the slots and not a pointer.
// Comparing bytes is stricter than comparing values: 0.0 and -0.0 count as different.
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
    // The channel itself plays no filter, so these peaks stand for the room. The expected answer
    // has the same frequencies and Qs with the gains negated, which cancels each peak exactly.
    const FilterParams room[] = {On(kPeak, 63, 5.0f, 4.0f), On(kPeak, 120, -4.0f, 2.5f),
                                 On(kPeak, 250, 6.0f, 6.0f)};
    const Measurement m = Measure(hz, std::vector<double>(hz.size(), 75.0), room, 3, transform);
    const Channel off = AllOff();
    const AutoEqResult r = FitAutoEq(m, {}, off.filters, transform, Band(40, 400));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_LT(r.rmsAfterDb, 0.05) << Show(r);
    EXPECT_GT(r.rmsBeforeDb, 2.0);
    // The fit's own figure is held against the separate evaluation, so a fit that misjudged its
    // result could not pass by reporting a small number.
    EXPECT_NEAR(r.rmsAfterDb, IndependentRms(m, off.filters, r.filters, 40, 400, transform), 0.01);
    EXPECT_EQ(r.used, 3) << Show(r);
    const FilterParams inverted[] = {On(kPeak, 63, -5.0f, 4.0f), On(kPeak, 120, 4.0f, 2.5f),
                                     On(kPeak, 250, -6.0f, 6.0f)};
    // Compared slot by slot, so the filters must come back in the order 63, 120, 250 Hz. The
    // tolerances follow the 0.1 steps: 0.11 dB admits a gain one step off, 0.21 a Q two steps off.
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
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and each must be unique within the suite.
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
    // Shelves widen the choice of filters, so both settings have to resist adding one to a
    // response that needs nothing. The 88 dB level must not count as a deviation either.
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
    // The filters sit in slots 2 and 6 with bypassed slots between them, so the first fit starts
    // from a channel whose playing filters are not packed at the front.
    Channel first = AllOff();
    first.filters[2] = On(kPeak, 90, -3.0f, 2.0f); // something already plays
    first.filters[6] = On(kHighShelf, 8000, 2.0f, 0.7f);
    for (Transform transform : {Transform::Bilinear, Transform::MatchedZ}) {
        const Measurement m1 = Measure(hz, speaker, first.filters, kFiltersPerOutput, transform);
        AutoEqOptions o = Band(35, 500);
        o.shelves = true;
        const AutoEqResult r1 = FitAutoEq(m1, {}, first.filters, transform, o);
        // A first fit that kept the old filters would make the comparison below trivial, so the
        // test insists on a real change.
        ASSERT_TRUE(r1.ok && !r1.unchanged) << r1.error << Show(r1);
        // The same speaker is measured through the fitted filters, and these are also what the
        // second fit is told was playing. Passing first.filters there instead would make it remove
        // filters that were not in the measurement.
        const Measurement m2 = Measure(hz, speaker, r1.filters, kFiltersPerOutput, transform);
        const AutoEqResult r2 = FitAutoEq(m2, {}, r1.filters, transform, o);
        ASSERT_TRUE(r2.ok) << r2.error;
        EXPECT_TRUE(SameFilters(r1.filters, r2.filters)) << Show(r1) << Show(r2);
        // The second fit starts where the first one ended, so its deviation before fitting must
        // match the first one's deviation after.
        EXPECT_NEAR(r2.rmsBeforeDb, r1.rmsAfterDb, 0.01);
    }
}

// Cabin-like measurements under many limits: the fit stays within them, is
// never worse than the channel as it plays, and keeps only filters that earn their place.
struct LimitCase {
    // The cases fill these fields by position, so their order matters. maxCut is a signed gain:
    // -18 is the lowest gain allowed, and maxBoost is the highest.
    const char* name;
    int filters;
    double maxBoost, maxCut, maxQ;
    bool shelves;
    double from, to;
    unsigned seeds = 4; // cabins 1..seeds; wide bands take a while under the sanitizers
};

// GoogleTest finds this overload through the type's namespace and prints the case name; without it
// a failure would show the raw bytes of the struct.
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
        // Even seeds start with a filter already on, odd seeds with none. Two seeds are therefore
        // enough to cover both starting points.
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
        // With the same filters before and after, the correction is zero, so this checks the fit's
        // grid and averaging alone. That is why it can be tighter than the 0.01 allowed for the
        // fitted result.
        EXPECT_NEAR(r.rmsBeforeDb, IndependentRms(m, playing.filters, playing.filters, c.from, c.to), 1e-4);
        EXPECT_NEAR(r.rmsAfterDb, IndependentRms(m, playing.filters, r.filters, c.from, c.to), 0.01)
            << Show(r);
        // Filters that were already playing need not obey the new limits: the 4 dB boost at 150 Hz
        // would break the CutOnly case, whose maximum boost is 0. So the limit checks are skipped
        // when the fit keeps them.
        if (r.unchanged) {
            EXPECT_TRUE(SameFilters(r.filters, playing.filters));
            continue;
        }
        EXPECT_LE(r.used, c.filters);
        // Every playing filter must sit in a slot below r.used, and their number must equal
        // r.used. Together the two checks mean that the first slots are filled without a gap.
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
            // The band and the 20 Hz to 20 kHz range both bind a filter's frequency, and the
            // narrower limit wins. A band of 30 to 2000 Hz allows centres from 30 to 2000 Hz.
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
            // Switches off one filter and leaves the rest as fitted. The deviation must then grow,
            // or the filter was not worth its slot.
            std::copy(std::begin(r.filters), std::end(r.filters), without);
            without[i].bypass = 1;
            // The threshold is 0.04 and not 0.05 because the two figures come from different
            // evaluations, which are allowed to disagree by 0.01 dB above.
            EXPECT_GE(IndependentRms(m, playing.filters, without, c.from, c.to) - r.rmsAfterDb, 0.04)
                << Show(r);
        }
        EXPECT_EQ(on, r.used);
        EXPECT_LE(lowShelves, 1);
        EXPECT_LE(highShelves, 1);
    }
}

// The values are the filter count, highest gain, lowest gain, highest Q, shelves, band and, where
// given, the number of cabins.
INSTANTIATE_TEST_SUITE_P(Options, Limits,
                         ::testing::Values(LimitCase{"Defaults", 8, 6, -18, 10, false, 40, 400},
                                           LimitCase{"OneFilter", 1, 6, -18, 10, false, 40, 400},
                                           LimitCase{"ThreeWithShelves", 3, 6, -18, 10, true, 30, 2000},
                                           LimitCase{"CutOnly", 8, 0, -18, 10, false, 40, 400},
                                           LimitCase{"GentleFilters", 8, 3, -6, 2, true, 25, 1000, 2},
                                           LimitCase{"WholeRange", 8, 18, -18, 20, true, 20, 20000, 2}),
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
    // The band reaches well to both sides of the 60 Hz corner, so the rise counts as a deviation
    // in shape. The 10 dB boost limit leaves room for the 8 dB wanted.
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
    // Dropping 96 points moves each end by one octave. This leaves room for bands that are valid
    // in themselves but reach past the data.
    m.frequencyHz.assign(hz.begin() + 96, hz.end() - 96); // 40 Hz .. 10 kHz
    m.levelDb.assign(m.frequencyHz.size(), 80.0);
    const Channel off = AllOff();
    const AutoEqResult r = FitAutoEq(m, {}, off.filters, Transform::Bilinear, GetParam().options);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(GetParam().errorPart), std::string::npos) << r.error;
    EXPECT_EQ(r.used, 0);
    // The check on its own must give the same text as the fit, so a caller can show the problem
    // without starting one.
    EXPECT_EQ(CheckAutoEq(m, {}, GetParam().options), r.error);
}

// A lambda without captures converts to this function pointer. The base band of 50 to 500 Hz lies
// within the data and is wide enough, so the one changed option is the only thing to refuse.
AutoEqOptions With(void (*change)(AutoEqOptions&)) {
    AutoEqOptions o = Band(50, 500);
    change(o);
    return o;
}

// A band of 100 to 110 Hz spans log2(1.1), about 0.14 octave, which is under 1/6. A band of zero
// width has to report its direction, not its width. The NaN case matters because NaN compares
// false with everything, so a test for "too low or too high" would let it through.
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
                      BadInput{"NotANumber", With([](AutoEqOptions& o) { o.maxQ = std::nan(""); }), "Q"}),
    [](const auto& row) { return std::string(row.param.name); });

// The band is valid in both calls, so the missing data is what gets refused. The second target
// asks for a curve from a file but holds no points.
TEST(AutoEq, RefusesAnEmptyMeasurementOrTarget) {
    const Channel off = AllOff();
    EXPECT_EQ(FitAutoEq({}, {}, off.filters, Transform::Bilinear, Band(40, 400)).error,
              "no measurement data");
    Measurement m;
    m.frequencyHz = MeasurementPoints();
    m.levelDb.assign(m.frequencyHz.size(), 80.0);
    TargetCurve emptyFile;
    emptyFile.kind = TargetCurve::Kind::File;
    EXPECT_EQ(FitAutoEq(m, emptyFile, off.filters, Transform::Bilinear, Band(40, 400)).error,
              "no target data");
}
