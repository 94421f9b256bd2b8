// A held measurement follows the channel: what it predicts is the measurement
// moved by the change of the channel's sections since it was loaded, checked
// against a direct complex evaluation of the words.
#include "SyntheticRoom.h"

#include "app/SonalisApp.h"
#include "tune/ChannelMeasurement.h"

#include <gtest/gtest.h>

using namespace sonalis;
using namespace sonalis::synthetic;

namespace {

// Each filter is designed into the next free section, and count grows with it, so the sections
// keep the order of the list.
ChannelSections Sections(std::initializer_list<FilterParams> filters) {
    ChannelSections out;
    BilinearGenerator gen;
    for (const FilterParams& f : filters)
        DesignEqFilter(gen, f, out.sections[out.count++]);
    return out;
}

// Sections in series multiply, so their levels add in dB. With no sections the sum stays at 0 dB,
// the level of an untouched signal.
double NaiveDb(const ChannelSections& s, double hz) {
    double db = 0.0;
    for (const BiquadCoefficients& c : s.span())
        db += NaiveSectionDb(c, hz);
    return db;
}

} // namespace

TEST(ChannelMeasurement, PredictionMovesByTheChangeOfTheSections) {
    const std::vector<double> hz = MeasurementPoints();
    Measurement measured;
    measured.frequencyHz = hz;
    // The small ripple, 0.00 to 0.06 dB, makes neighbouring points differ, so a prediction shifted
    // by one point would fail.
    for (std::size_t k = 0; k < hz.size(); ++k)
        measured.levelDb.push_back(80.0 + 0.01 * static_cast<double>(k % 7));
    // The 120 Hz peak is in both states and cancels out. The prediction must move by the added 2
    // kHz cut alone; applying the present sections in full would count the 120 Hz peak twice.
    const ChannelSections atLoad = Sections({{kPeak, 0, 120, 6.0f, 2.0f, 0, {}}});
    const ChannelSections now =
        Sections({{kPeak, 0, 120, 6.0f, 2.0f, 0, {}}, {kPeak, 0, 2000, -9.0f, 4.0f, 0, {}}});
    const ChannelMeasurement held = HoldMeasurement(atLoad, "cabin.txt", measured);
    EXPECT_EQ(held.fileName, "cabin.txt");

    // Unchanged sections predict the measurement itself.
    const Measurement same = PredictedMeasurement(atLoad, held);
    ASSERT_EQ(same.levelDb.size(), hz.size());
    for (std::size_t k = 0; k < hz.size(); ++k)
        ASSERT_NEAR(same.levelDb[k], measured.levelDb[k], 1e-9) << hz[k];

    const Measurement predicted = PredictedMeasurement(now, held);
    ASSERT_EQ(predicted.frequencyHz, hz);
    for (std::size_t k = 0; k < hz.size(); ++k)
        ASSERT_NEAR(predicted.levelDb[k], measured.levelDb[k] + NaiveDb(now, hz[k]) - NaiveDb(atLoad, hz[k]),
                    1e-6)
            << hz[k];
}

TEST(ChannelMeasurement, MeanLevelOverABand) {
    const std::vector<double> hz = {50, 100, 200, 400, 800};
    const std::vector<double> db = {1, 2, 3, 4, 5};
    // Both band edges are included: 100 to 400 Hz averages 2, 3 and 4 dB to 3, and 150 to 900 Hz
    // averages 3, 4 and 5 dB to 4. It is a plain mean of the dB values, and a band without points
    // gives 0.
    struct Case {
        double from, to, mean;
    } cases[] = {{50, 800, 3.0}, {100, 400, 3.0}, {150, 900, 4.0}, {200, 200, 3.0}, {1000, 2000, 0.0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(MeanLevelDb(hz, db, c.from, c.to), c.mean) << c.from << ".." << c.to;
}

// A record outside the eight plays nothing: no sections, 0 dB, instead of another record's.
TEST(ChannelMeasurement, ARecordOutsideTheEightPlaysNothing) {
    CSonalisApp app;
    app.InstallStartupSets();
    FilterParams filters[kFiltersPerOutput];
    for (FilterParams& f : filters)
        f = {kPeak, 0, 1000, 3.0f, 1.0f, 0, {}};
    for (int record : {0, kOutputCount - 1})
        app.ImportOutputFilters(record, filters);
    // The first and last records must really play filters, or the zero counts below would prove
    // nothing.
    ASSERT_EQ(app.playingSections(0).count, static_cast<std::size_t>(kFiltersPerOutput));
    ASSERT_EQ(app.playingSections(kOutputCount - 1).count, static_cast<std::size_t>(kFiltersPerOutput));
    EXPECT_EQ(app.playingSections(-1).count, 0u);
    EXPECT_EQ(app.playingSections(kOutputCount).count, 0u);
}
