// Axes: rounding, interval choice, automatic ranges, range set-up, tick values
// and labels, the log scale and the axis menu commands.
#include "chart/Axis.h"
#include "chart/Chart.h"
#include "chart/ChartCommands.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace chart;
namespace Item = ChartCommand::AxisItem;

TEST(AxisRounding, HalvesGoUpward) {
    const struct {
        double in, out;
    } cases[] = {{2.5, 3}, {-2.5, -2}, {2.4, 2}, {-2.6, -3}, {0.0, 0}, {10.5, 11}, {-0.5, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundHalfUp(c.in), c.out) << c.in;
    // The value is rounded as a count of steps: 1050 / 100 = 10.5 goes up to 11, hence 1100.
    // Below, -45.1 / 10 = -4.51 is past the half and goes to -5, hence -50.
    EXPECT_DOUBLE_EQ(RoundToStep(1050, 100), 1100);
    EXPECT_DOUBLE_EQ(RoundToStep(-45.1, 10), -50);
}

// The arguments are the widths of ranges used again further down: 25 - (-40) = 65 and 20000 - 20 =
// 19980. The range set-up tests build their tick counts on these intervals.
TEST(AxisInterval, WorkedExamples) {
    EXPECT_DOUBLE_EQ(ChooseInterval(65), 13);      // divisor 5
    EXPECT_DOUBLE_EQ(ChooseInterval(19980), 4995); // divisor 4
}

TEST(AxisAutoRange, WorkedExamplesAndTightening) {
    const struct {
        double a, b, margin, threshold;
        double low, high, step;
        // The interval count is stored less one, which is the number of ticks strictly between the
        // ends: (30 - (-50)) / 10 = 8 intervals gives 7, and 1200 / 200 = 6 gives 5.
        int intervalsMinusOne, minor;
    } cases[] = {
        {-40, 25, 0.01, 0.8, -50, 30, 10, 7, 10},      // level data on a left axis
        {0, 1000, 0, 0.9, 0, 1200, 200, 5, 10},        // 1100 and N = 11 first, then the step doubles
        {1.3, 2.6, 0.01, 0.8, 1.25, 2.75, 0.25, 5, 5}, // loose fit: tightened by half a step
    };
    for (const auto& c : cases) {
        const AutoRangeResult r = AutoRange(c.a, c.b, c.margin, c.threshold);
        EXPECT_DOUBLE_EQ(r.low, c.low) << c.a << ".." << c.b;
        EXPECT_DOUBLE_EQ(r.high, c.high) << c.a << ".." << c.b;
        EXPECT_DOUBLE_EQ(r.step, c.step) << c.a << ".." << c.b;
        EXPECT_EQ(r.intervalsMinusOne, c.intervalsMinusOne) << c.a << ".." << c.b;
        EXPECT_EQ(r.minorCount, c.minor) << c.a << ".." << c.b;
    }
}

// Equal ends have no span to derive a step from. The exact range is left open here; it must
// enclose the value on both sides and have at least two intervals.
TEST(AxisAutoRange, SingleValueStillGivesARange) {
    const AutoRangeResult r = AutoRange(5, 5, 0.01, 0.8);
    EXPECT_LT(r.low, 5);
    EXPECT_GT(r.high, 5);
    EXPECT_GT(r.intervalsMinusOne, 0);
}

// A positive majorTicks is a fixed count that set-up must keep, while a negative one marks an
// automatic count that it may replace.
TEST(AxisRangeSetup, UserRangeKeepsAPositiveTickCount) {
    CAxis axis(kAxisLeft);
    axis.rangeMin = -40;
    axis.rangeMax = 25;
    axis.userRange = true;
    axis.majorTicks = 3; // the automatic count would be 4
    // The low end lies above the high end, which stands for no data, so only the user range can
    // supply the numbers.
    axis.SetupRange(1e30, -1e30);
    EXPECT_EQ(axis.majorTicks, 3);
    // The minor count comes from the chosen interval 65 / 5 = 13, not from the 16.25 between the
    // ticks that the fixed count gives.
    EXPECT_EQ(axis.minorTicks, -10); // interval 13, minor interval 1.3
    // Three ticks between the ends plus the two ends themselves.
    EXPECT_EQ(axis.MajorTickValues().size(), 5u);
    EXPECT_DOUBLE_EQ(axis.rangeMin, -40);
    EXPECT_DOUBLE_EQ(axis.rangeMax, 25);
    EXPECT_TRUE(axis.userRange);
}

TEST(AxisRangeSetup, AutomaticCountsFollowTheInterval) {
    CAxis axis(kAxisBottom);
    axis.rangeMin = 20;
    axis.rangeMax = 20000;
    axis.userRange = true;
    axis.majorTicks = -4;
    axis.SetupRange(1e30, -1e30);
    // 19980 / 4995 = 4 intervals leave 3 ticks between the ends; the minus sign keeps the count
    // marked as automatic, so a later set-up can change it again.
    EXPECT_EQ(axis.majorTicks, -3); // interval 4995: four intervals

    CAxis level(kAxisLeft);
    level.SetupRange(-40, 25); // automatic range from the data
    EXPECT_FALSE(level.userRange);
    EXPECT_DOUBLE_EQ(level.rangeMin, -50);
    EXPECT_DOUBLE_EQ(level.rangeMax, 30);
    // The range -50 to 30 in steps of 10 has 8 intervals, so 7 inner ticks, the same result as the
    // first row of the AutoRange table.
    EXPECT_EQ(level.majorTicks, -7);
    EXPECT_EQ(level.minorTicks, -10);
}

TEST(AxisRangeSetup, NothingToFitLeavesTheAxisAlone) {
    CAxis empty(kAxisLeft);
    empty.rangeMin = -3;
    empty.rangeMax = 7;
    empty.SetupRange(1e30, -1e30); // no data sets
    EXPECT_DOUBLE_EQ(empty.rangeMin, -3);
    EXPECT_DOUBLE_EQ(empty.rangeMax, 7);
    EXPECT_EQ(empty.majorTicks, -4);

    // A user range of zero width gives no interval to compute, so the automatic count must stay at
    // its initial -4.
    CAxis flat(kAxisLeft);
    flat.rangeMin = flat.rangeMax = -10;
    flat.userRange = true;
    flat.SetupRange(1e30, -1e30);
    EXPECT_EQ(flat.majorTicks, -4);
    EXPECT_FALSE(flat.HasWidth());
}

TEST(AxisRangeSetup, LogAxisFitsWholeDecadeSteps) {
    CAxis axis(kAxisBottom);
    axis.SetLogarithmic(true);
    axis.SetupRange(20, 20000);
    EXPECT_DOUBLE_EQ(axis.rangeMin, 20);
    EXPECT_DOUBLE_EQ(axis.rangeMax, 20000);
    // The ends move outwards to the nearest 1, 2 or 5 times a power of ten: 33 down to 20, 7000 up
    // to 10000. The second call also shows that the fit starts from the new data, since the upper
    // end shrinks from 20000.
    axis.SetupRange(33, 7000);
    EXPECT_DOUBLE_EQ(axis.rangeMin, 20);
    EXPECT_DOUBLE_EQ(axis.rangeMax, 10000);
}

TEST(AxisLabels, TickValuesAndText) {
    CAxis level(kAxisLeft);
    level.rangeMin = -40;
    level.rangeMax = 25;
    level.majorTicks = 3;
    const std::vector<double> ticks = level.MajorTickValues();
    const QStringList expected = {"-40", "-23.75", "-7.5", "8.75", "25"};
    // Stops the test here on a wrong count, because the loop below indexes five elements.
    ASSERT_EQ(ticks.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(level.LabelText(ticks[i]), expected[i]);

    // Horizontal axes read their far ends in kHz.
    CAxis frequency(kAxisBottom);
    // From the larger values on, the text is the value / 1000 rounded half up, so 1500 reads "2".
    // Exactly 20 is treated the same way and reads "0", while 21 and 999 keep their plain number.
    const struct {
        double value;
        const char* text;
    } horizontal[] = {{500, "500"},  {1500, "2"},  {20, "0"}, {2018, "2"},
                      {20000, "20"}, {999, "999"}, {21, "21"}};
    for (const auto& c : horizontal)
        EXPECT_EQ(frequency.LabelText(c.value), QString::fromLatin1(c.text)) << c.value;
    EXPECT_EQ(level.LabelText(1500), "1500"); // vertical axes do not

    CAxis fiveIntervals(kAxisLeft);
    fiveIntervals.rangeMax = 10;
    // Zero does not mean a bare pair of ends: it yields five intervals, hence six tick values.
    fiveIntervals.majorTicks = 0;
    EXPECT_EQ(fiveIntervals.MajorTickValues().size(), 6u);
}

TEST(AxisLog, TicksLabelsAndMinorLinesOnDecades) {
    CAxis axis(kAxisBottom);
    axis.rangeMin = 20;
    axis.rangeMax = 20000;
    axis.SetLogarithmic(true);
    QStringList labels;
    for (double v : axis.MajorTickValues())
        labels << axis.LabelText(v);
    // Major ticks sit at 1, 2 and 5 in each decade, both range ends included. Log labels carry a
    // "k", unlike the linear horizontal axis, which shows the bare number.
    EXPECT_EQ(labels, QStringList({"20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k"}));

    const std::vector<double> minor = axis.MinorGridValues(-1);
    ASSERT_EQ(minor.size(), 18u); // 3, 4, 6, 7, 8, 9 times 10, 100 and 1000
    EXPECT_DOUBLE_EQ(minor.front(), 30);
    // Index 5 closes the first decade: 30, 40, 60, 70, 80, 90.
    EXPECT_DOUBLE_EQ(minor[5], 90);
    EXPECT_DOUBLE_EQ(minor.back(), 9000);

    // A range that is not positive falls back to the linear scale.
    axis.rangeMin = 0;
    EXPECT_FALSE(axis.Scale().isLog());
    // The missing "k" proves that the labels follow the fallback too, not just the scale.
    EXPECT_EQ(axis.LabelText(20000), "20");
}

TEST(AxisLog, EndsOnThePlotEdgesForAnyWidth) {
    CAxis axis(kAxisBottom);
    axis.rangeMin = 20;
    axis.rangeMax = 20000;
    axis.SetLogarithmic(true);
    for (int width : {500, 1353, 2000, 2598, 4000}) {
        const CLogRect plot{100, -100, 100 + width, -900};
        EXPECT_DOUBLE_EQ(axis.Position(20, plot), 100) << width;
        EXPECT_NEAR(axis.Position(20000, plot), 100 + width, 1e-9) << width;
        // On a log scale the midpoint is the geometric mean of the ends, about 632.5 here, and
        // ValueAt must lead back from that position to the same value.
        EXPECT_NEAR(axis.Position(std::sqrt(20.0 * 20000.0), plot), 100 + width / 2.0, 1e-9) << width;
        EXPECT_NEAR(axis.ValueAt(100 + width / 2.0, plot), std::sqrt(20.0 * 20000.0), 1e-6) << width;
    }
    // Without the attribute the axis is linear.
    axis.SetLogarithmic(false);
    const CLogRect plot{0, 0, 2000, -1000};
    // (10010 - 20) / 19980 = 0.5, so half of the 2000 wide plot.
    EXPECT_DOUBLE_EQ(axis.Position(10010, plot), 1000);
    CAxis level(kAxisLeft);
    level.rangeMin = -40;
    level.rangeMax = 25;
    // Vertical positions grow upwards from the negative bottom edge: the minimum lies at -1000 and
    // the maximum at the top edge, 0.
    EXPECT_DOUBLE_EQ(level.Position(-40, plot), -1000);
    EXPECT_DOUBLE_EQ(level.Position(25, plot), 0);
}

TEST(AxisWidth, TinyOrEmptyRangesHaveNone) {
    // Width depends on the size of the difference, not its sign: 0.001 down to 0 counts as a
    // width, whereas a difference of 0.00001 does not, in either direction.
    const struct {
        double min, max;
        bool width;
    } cases[] = {{0, 0, false},    {-10, -10, false},   {0, 1, true},   {1, 1.00001, false},
                 {0.001, 0, true}, {0.00001, 0, false}, {-40, 25, true}};
    for (const auto& c : cases) {
        CAxis axis;
        axis.rangeMin = c.min;
        axis.rangeMax = c.max;
        EXPECT_EQ(axis.HasWidth(), c.width) << c.min << ".." << c.max;
    }
}

TEST(AxisMenu, CommandsChangeTheirFields) {
    CAxis axis(kAxisLeft);
    axis.majorTicks = 3;
    axis.minorTicks = 4;
    // The command toggles userRange, so the first call turns the user range on and the second
    // turns it off.
    EXPECT_TRUE(axis.Command(Item::AutoRange));
    EXPECT_TRUE(axis.userRange);
    EXPECT_TRUE(axis.Command(Item::AutoRange));
    EXPECT_FALSE(axis.userRange);
    EXPECT_TRUE(axis.Command(Item::TitleSize(2)));
    EXPECT_EQ(axis.titleFont.size, 12);
    EXPECT_TRUE(axis.Command(Item::LabelSize(6)));
    EXPECT_EQ(axis.labelFont.size, 48);
    EXPECT_TRUE(axis.Command(Item::MajorTicksAuto));
    // Switching to automatic negates the count and keeps its size. Repeating the command must not
    // flip it back to a fixed 3.
    EXPECT_EQ(axis.majorTicks, -3);
    EXPECT_TRUE(axis.Command(Item::MajorTicksAuto)); // stays automatic
    EXPECT_EQ(axis.majorTicks, -3);
    EXPECT_TRUE(axis.Command(Item::MajorTicks(2))); // none between the ends
    EXPECT_EQ(axis.majorTicks, 1);
    EXPECT_TRUE(axis.Command(Item::MajorTicks(10)));
    // The stored major count is one below the menu's number, 10 becoming 9, while the minor count
    // further down is stored as given.
    EXPECT_EQ(axis.majorTicks, 9);
    EXPECT_TRUE(axis.Command(Item::MinorTicksAuto));
    EXPECT_EQ(axis.minorTicks, -4);
    EXPECT_TRUE(axis.Command(Item::MinorTicks(6)));
    EXPECT_EQ(axis.minorTicks, 6);
    // Past the last minor tick count, gaps, the axis's "Settings..." (the chart
    // opens the dialog) and below the first.
    for (int unknown : {Item::MinorTicks(10) + 1, 50, ChartCommand::Settings - 1, ChartCommand::Settings, -1})
        EXPECT_FALSE(axis.Command(unknown)) << unknown;
}

TEST(AxisMenu, DrawingFixesMinorTicks) {
    CAxis bottom(kAxisBottom);
    bottom.Command(Item::MinorTicks(5)); // on a bottom axis it has no lasting effect
    EXPECT_EQ(bottom.minorTicks, 5);
    bottom.ApplyDrawingMinorTicks();
    // Drawing overwrites whatever the menu set, here 5, with a value that depends on the axis
    // location: -1 at the bottom, 10 on the left.
    EXPECT_EQ(bottom.minorTicks, -1);
    CAxis left(kAxisLeft);
    left.ApplyDrawingMinorTicks();
    EXPECT_EQ(left.minorTicks, 10);
}

TEST(ChartAxes, AddAxisReinitialisesAndLimitsToFour) {
    CChart chart;
    CAxis* left = chart.AddAxis(kAxisLeft);
    ASSERT_NE(left, nullptr);
    left->rangeMax = 99;
    left->title = "dB";
    left->SetLogarithmic(true);
    // Adding a location that exists returns the same object reset to its defaults. Pointers held
    // by callers stay valid, but range, title and log attribute must be set again after the call.
    EXPECT_EQ(chart.AddAxis(kAxisLeft), left);
    EXPECT_EQ(left->rangeMax, 0);
    EXPECT_TRUE(left->title.isEmpty());
    EXPECT_FALSE(left->IsLogarithmic());
    EXPECT_EQ(left->location, kAxisLeft);
    for (int location : {kAxisBottom, kAxisRight, kAxisTop})
        EXPECT_NE(chart.AddAxis(location), nullptr);
    // The repeated left axis was not counted twice. Location 4 lies past the last valid one and is
    // refused with a null pointer.
    EXPECT_EQ(chart.AxisCount(), 4);
    EXPECT_EQ(chart.AddAxis(4), nullptr);
    EXPECT_EQ(chart.XAxis()->location, kAxisBottom);
    EXPECT_EQ(chart.YAxis()->location, kAxisLeft);

    // With no bottom or left axis present, the top and right ones take over as X and Y axis; in
    // the full chart above, bottom and left win.
    CChart topOnly;
    topOnly.AddAxis(kAxisTop);
    topOnly.AddAxis(kAxisRight);
    EXPECT_EQ(topOnly.XAxis()->location, kAxisTop);
    EXPECT_EQ(topOnly.YAxis()->location, kAxisRight);
}
