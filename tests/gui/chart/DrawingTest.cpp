// Drawings of the XY chart, checked by reading the pixels of rendered images:
// the log frequency axis, ticks against grid lines, the chart types,
// clamping and clipping, and that cached layers follow every change.
#include "ChartTestSupport.h"

#include "chart/ChartCommands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const QColor kLeftAxis(0, 255, 0);
const QColor kBottomAxis(0, 200, 0);
const QColor kFrame(255, 255, 255);
const QColor kMajorGrid(255, 0, 255);
const QColor kMinorGrid(0, 255, 255);
const QColor kCurve(28, 134, 238);
const QColor kRed(255, 0, 0);

// The plot window's kind of chart, in colours a test can tell apart.
void StyleForPixels(CXYChart& chart) {
    chart.AxisAt(kAxisLeft)->color = kLeftAxis;
    chart.AxisAt(kAxisBottom)->color = kBottomAxis;
    chart.frameColor = kFrame;
    chart.majorGridColor = kMajorGrid;
    chart.minorGridColor = kMinorGrid;
    chart.minorGridStyle = 0; // solid, so every pixel of the line shows
}

// The response curve's grid: 1000 points log-spaced from 20 Hz to 20 kHz.
std::vector<double> LogFrequencies() {
    std::vector<double> f(1000);
    for (int k = 0; k < 1000; ++k)
        f[k] = 20.0 * std::pow(1000.0, k / 999.0);
    return f;
}

bool NearColour(const QImage& image, double x, double y, QColor color, int radius = 2) {
    const int cx = static_cast<int>(std::lround(x));
    const int cy = static_cast<int>(std::lround(y));
    return AnyIn(image, QRect(cx - radius, cy - radius, 2 * radius + 1, 2 * radius + 1), color);
}

} // namespace

TEST(ChartLogAxis, CurveRunsFromLeftEdgeToRightEdgeAtAnyWidth) {
    for (int width : {420, 1000, 1700}) {
        CXYChart chart;
        SetUpAxes(chart, 20, 20000, -40, 25, true);
        StyleForPixels(chart);
        // A level rising with the logarithm of the frequency: a straight
        // diagonal from the bottom-left to the top-right corner on a log axis.
        const std::vector<double> f = LogFrequencies();
        std::vector<double> level;
        for (double hz : f)
            level.push_back(-40 + 65 * std::log(hz / 20) / std::log(1000.0));
        AddPoints(chart, f, level);
        chart.Attributes(0).color = kCurve;

        const QImage image = Render(chart, QSize(width, 400));
        const PixelPlot plot = FindPlot(image, kLeftAxis, kBottomAxis, kFrame);
        ASSERT_GT(plot.right - plot.left, width / 2) << width;
        for (double t : {0.01, 0.1, 0.25, 0.5, 0.75, 0.9, 0.99}) {
            const double x = plot.left + t * (plot.right - plot.left);
            const double y = plot.bottom - t * (plot.bottom - plot.top);
            EXPECT_TRUE(NearColour(image, x, y, kCurve)) << "width " << width << " at " << t;
        }
        // The ends of the axis are labelled on the edges: "20" and "20k" are
        // centred on the left and right edges.
        for (int edge : {plot.left, plot.right}) {
            const auto [first, last] = TextAround(image, edge, plot.bottom + 5, 20, kBottomAxis);
            ASSERT_GE(first, 0) << width;
            EXPECT_NEAR((first + last) / 2.0, edge, 2) << width;
        }
    }
}

TEST(ChartLogAxis, TickLabelAndGridLineShareTheirPosition) {
    CXYChart chart;
    SetUpAxes(chart, 20, 20000, -40, 25, true);
    StyleForPixels(chart);
    chart.majorVerticalGrids = true;
    chart.minorVerticalGrids = true;
    const QImage image = Render(chart, QSize(1000, 500));
    const PixelPlot plot = FindPlot(image, kLeftAxis, kBottomAxis, kFrame);
    const int middle = (plot.top + plot.bottom) / 2;
    auto expectedX = [&](double hz) {
        return plot.left + (plot.right - plot.left) * std::log(hz / 20) / std::log(1000.0);
    };
    for (double hz : {50.0, 100.0, 1000.0, 2000.0, 10000.0}) {
        const double x = expectedX(hz);
        EXPECT_TRUE(NearColour(image, x, middle, kMajorGrid, 1)) << hz << " Hz grid line";
        EXPECT_TRUE(NearColour(image, x, plot.bottom + 2, kBottomAxis, 1)) << hz << " Hz tick";
        const auto [first, last] =
            TextAround(image, static_cast<int>(std::lround(x)), plot.bottom + 5, 20, kBottomAxis);
        ASSERT_GE(first, 0) << hz << " Hz label";
        EXPECT_NEAR((first + last) / 2.0, x, 3) << hz << " Hz label";
    }
    for (double hz : {30.0, 300.0, 7000.0})
        EXPECT_TRUE(NearColour(image, expectedX(hz), middle, kMinorGrid, 1)) << hz << " Hz minor grid line";
    // Halfway between two major values there is no line.
    EXPECT_FALSE(NearColour(image, expectedX(std::sqrt(1000.0 * 2000.0)), middle, kMajorGrid, 1));
}

// Every label drawn under the frequency axis stands centred on its tick, to
// the pixel, at every width: its ink, not just its advance box.
TEST(ChartLogAxis, EveryDrawnLabelIsCentredOnItsTick) {
    int checked = 0;
    for (int width : {420, 640, 1000, 1700}) {
        CXYChart chart;
        SetUpAxes(chart, 20, 20000, -40, 25, true);
        StyleForPixels(chart);
        const QImage image = Render(chart, QSize(width, 400));
        const PixelPlot plot = FindPlot(image, kLeftAxis, kBottomAxis, kFrame);
        const CAxis& axis = *chart.AxisAt(kAxisBottom);
        const int tickRow = plot.bottom + 2; // below the axis line, within the tick marks
        for (double hz : axis.MajorTickValues()) {
            const double x = plot.left + (plot.right - plot.left) * std::log(hz / 20) / std::log(1000.0);
            const std::vector<int> tick =
                ColumnsWith(image, tickRow, kBottomAxis, static_cast<int>(x) - 2, static_cast<int>(x) + 2);
            ASSERT_EQ(tick.size(), 1u) << hz << " Hz tick at width " << width;
            // The lower half of the labels, clear of the left axis's lowest label; a label left
            // out for want of room leaves no ink there.
            const auto [first, last] = InkAround(image, tick[0], plot.bottom + 12, 14, kOutside);
            if (first < 0)
                continue;
            ++checked;
            EXPECT_NEAR((first + last + 1) / 2.0, tick[0] + 0.5, 1.0)
                << axis.LabelText(hz).toStdString() << " at width " << width;
        }
    }
    EXPECT_GE(checked, 30);
}

// However narrow the chart, the frequency labels never run into one another
// ("50100", "5k10k20k"): labels without room are left out, the two ends stay,
// and a wide chart shows every one.
TEST(ChartLogAxis, LabelsThatWouldOverlapAreLeftOut) {
    for (int width = 110; width <= 1700; width += 15) {
        CXYChart chart;
        SetUpAxes(chart, 20, 20000, -40, 25, true);
        StyleForPixels(chart);
        chart.AxisAt(kAxisLeft)->color = kOutside; // only the frequency labels leave green ink below the plot
        const QImage image = Render(chart, QSize(width, 300));
        const CLogRect logical = chart.GetPlotRect(chart.LastDrawnRect());
        const int left = ToPixel(logical.left, logical.top).x();
        const int right = ToPixel(logical.right, logical.bottom).x();
        const int bottom = ToPixel(logical.right, logical.bottom).y();
        // Columns with label ink (green, unlike the white axis title) below the tick marks.
        auto inked = [&](int x) {
            for (int y = bottom + 4; y < image.height(); ++y) {
                const QColor c = image.pixelColor(x, y);
                if (c.green() - c.red() > 20)
                    return true;
            }
            return false;
        };
        // Runs of ink; two empty columns or more part two labels.
        std::vector<std::pair<int, int>> runs;
        for (int x = 0, gap = 2; x < image.width(); ++x) {
            if (!inked(x)) {
                ++gap;
                continue;
            }
            if (gap >= 2)
                runs.emplace_back(x, x);
            runs.back().second = x;
            gap = 0;
        }
        // Each run is one label centred on its own tick: two labels run together would be
        // centred between theirs.
        const CAxis& axis = *chart.AxisAt(kAxisBottom);
        const std::vector<double> ticks = axis.MajorTickValues();
        std::vector<int> owner;
        for (const auto& [first, last] : runs) {
            const double centre = (first + last + 1) / 2.0;
            int best = -1;
            for (std::size_t i = 0; i < ticks.size(); ++i) {
                const double x = left + (right - left) * std::log(ticks[i] / 20) / std::log(1000.0) + 0.5;
                if (std::fabs(centre - x) <= 2.5)
                    best = static_cast<int>(i);
            }
            EXPECT_GE(best, 0) << "text from " << first << " to " << last << " stands on no tick at width "
                               << width;
            owner.push_back(best);
        }
        ASSERT_GE(owner.size(), 2u) << width;
        EXPECT_EQ(owner.front(), 0) << "20 at width " << width;
        EXPECT_EQ(owner.back(), static_cast<int>(ticks.size()) - 1) << "20k at width " << width;
        if (width >= 1000) {
            EXPECT_EQ(owner.size(), ticks.size()) << width;
        }
    }
}

// A data set's line size is its width in pixels.
TEST(ChartDrawing, LineSizeIsTheCurvesWidthInPixels) {
    for (int size : {1, 3, 6}) {
        CXYChart chart;
        SetUpAxes(chart, 20, 20000, -40, 25, true);
        StyleForPixels(chart);
        AddPoints(chart, LogFrequencies(), std::vector<double>(1000, -7.5));
        chart.Attributes(0).color = kCurve;
        chart.Attributes(0).lineSize = size;
        const QImage image = Render(chart, QSize(800, 400));
        const PixelPlot plot = FindPlot(image, kLeftAxis, kBottomAxis, kFrame);
        for (int x : {plot.left + 100, (plot.left + plot.right) / 2, plot.right - 100}) {
            int rows = 0;
            for (int y = plot.top; y <= plot.bottom; ++y)
                rows += image.pixelColor(x, y) == kCurve ? 1 : 0;
            EXPECT_EQ(rows, size) << "line size " << size << " at column " << x;
        }
    }
}

TEST(ChartDrawing, ScatterOnALinearAxisPlacesPointsLinearly) {
    CXYChart chart;
    SetUpAxes(chart, 20, 20000, -40, 25, false);
    StyleForPixels(chart);
    AddPoints(chart, {20, 10010, 20000}, {-7.5, -7.5, -7.5});
    CDataAttributes& a = chart.Attributes(0);
    a.chartType = CXYChart::kScatter;
    a.markerShape = 2;
    a.filledMarker = true;
    a.markerFrequency = 1;
    a.color = kRed;
    const QImage image = Render(chart, QSize(1000, 500));
    const PixelPlot plot = FindPlot(image, kLeftAxis, kBottomAxis, kFrame);
    const int row = (plot.top + plot.bottom) / 2;
    const int centre = (plot.left + plot.right) / 2;
    const auto [first, last] = ExtentX(image, QRect(centre - 40, row, 80, 1), kRed);
    ASSERT_GE(first, 0);
    EXPECT_NEAR((first + last) / 2.0, centre, 1.5);
    // No line joins the points.
    EXPECT_FALSE(NearColour(image, plot.left + (plot.right - plot.left) / 4.0, row, kRed, 1));
}

TEST(ChartDrawing, HistogramStepsAtTheMidpoints) {
    CXYChart chart;
    SetUpAxes(chart, 0, 20, 0, 4, false);
    StyleForPixels(chart);
    AddPoints(chart, {0, 10, 20}, {1, 2, 3});
    chart.Attributes(0).chartType = CXYChart::kHistogram;
    chart.Attributes(0).color = kRed;
    const QImage image = Render(chart, QSize(800, 400));
    const PixelPlot p = FindPlot(image, kLeftAxis, kBottomAxis, kFrame);
    const double w = p.right - p.left;
    auto yOf = [&](double level) { return p.bottom - level / 4 * (p.bottom - p.top); };
    EXPECT_TRUE(NearColour(image, p.left + w / 8, yOf(1), kRed));
    EXPECT_TRUE(NearColour(image, p.left + w / 4, yOf(1.5), kRed)); // the step up at a quarter
    EXPECT_TRUE(NearColour(image, p.left + w / 2, yOf(2), kRed));
    EXPECT_TRUE(NearColour(image, p.left + 3 * w / 4, yOf(2.5), kRed));
    EXPECT_TRUE(NearColour(image, p.left + 7 * w / 8, yOf(3), kRed));
    EXPECT_FALSE(NearColour(image, p.left + w / 2, yOf(1), kRed));
    EXPECT_FALSE(NearColour(image, p.left + w / 8, yOf(2), kRed));
    EXPECT_FALSE(NearColour(image, p.left + 3 * w / 8, yOf(1.5), kRed));
}

TEST(ChartDrawing, FirstPointIsClampedAndTheRestClipped) {
    CXYChart chart;
    SetUpAxes(chart, 0, 10, 0, 10, false);
    StyleForPixels(chart);
    AddPoints(chart, {0, 10}, {100, 5}); // starts far above the plot
    chart.Attributes(0).color = kRed;
    const QImage image = Render(chart, QSize(800, 400));
    const PixelPlot p = FindPlot(image, kLeftAxis, kBottomAxis, kFrame);
    // From the top-left corner to the right edge at half height.
    EXPECT_TRUE(NearColour(image, (p.left + p.right) / 2.0, p.top + (p.bottom - p.top) / 4.0, kRed));
    EXPECT_TRUE(NearColour(image, p.right - 3, (p.top + p.bottom) / 2.0, kRed));
    EXPECT_FALSE(AnyIn(image, QRect(0, 0, image.width(), p.top - 1), kRed));

    // A later point beyond the range is cut at the plot's edge.
    CXYChart beyond;
    SetUpAxes(beyond, 0, 10, 0, 10, false);
    StyleForPixels(beyond);
    AddPoints(beyond, {0, 5, 10}, {5, 5, 1000});
    beyond.Attributes(0).color = kRed;
    const QImage cut = Render(beyond, QSize(800, 400));
    const PixelPlot q = FindPlot(cut, kLeftAxis, kBottomAxis, kFrame);
    EXPECT_TRUE(NearColour(cut, (q.left + q.right) / 2.0 - 20, (q.top + q.bottom) / 2.0, kRed));
    EXPECT_FALSE(AnyIn(cut, QRect(0, 0, cut.width(), q.top - 1), kRed));
}

TEST(ChartDrawing, MarkersOnlyAtMarkedPoints) {
    CXYChart chart;
    SetUpAxes(chart, 0, 6, 0, 10, false);
    StyleForPixels(chart);
    AddPoints(chart, {0, 1, 2, 3, 4, 5, 6}, {5, 5, 5, 5, 5, 5, 5});
    CDataAttributes& a = chart.Attributes(0);
    a.color = kRed;
    a.markerShape = 2;
    a.markerSize = 20; // 2 mm: about 7.5 pixels each way
    a.filledMarker = true;
    a.markerFrequency = 3;
    const QImage image = Render(chart, QSize(900, 400));
    const PixelPlot p = FindPlot(image, kLeftAxis, kBottomAxis, kFrame);
    const double row = (p.top + p.bottom) / 2.0 - 5; // above the line, inside a marker
    for (int k = 1; k <= 5; ++k) {
        const double x = p.left + k * (p.right - p.left) / 6.0;
        EXPECT_EQ(NearColour(image, x, row, kRed, 1), k % 3 == 0) << "point " << k;
    }
}

TEST(ChartDrawing, EmptyChartStillDrawsItsFrameGridsAndAxes) {
    CXYChart chart;
    SetUpAxes(chart, 20, 20000, -40, 25, true);
    StyleForPixels(chart);
    chart.majorHorizontalGrids = true;
    chart.title = "No Plot";
    chart.titleColor = QColor(255, 255, 0);
    const QImage image = Render(chart, QSize(600, 300));
    const PixelPlot p = FindPlot(image, kLeftAxis, kBottomAxis, kFrame);
    EXPECT_GT(p.right - p.left, 300);
    EXPECT_TRUE(AnyIn(image, QRect(0, p.top, p.left - 3, p.bottom - p.top), kLeftAxis)); // level labels
    EXPECT_TRUE(AnyIn(image, QRect(p.left + 5, p.top + 5, 5, p.bottom - p.top - 10), kMajorGrid));
    EXPECT_TRUE(AnyIn(image, QRect(0, 0, image.width(), p.top), QColor(255, 255, 0)));
    EXPECT_EQ(image.pixelColor((p.left + p.right) / 2, (p.top + p.bottom) / 3), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(2, 2), kOutside); // outside the plot: the target's background
}

TEST(ChartDrawing, RangeWithoutWidthDrawsNoTicksOrLabels) {
    CXYChart chart;
    SetUpAxes(chart, 20, 20000, -10, -10, true);
    StyleForPixels(chart);
    const QImage image = Render(chart, QSize(600, 300));
    EXPECT_FALSE(AnyIn(image, image.rect(), kLeftAxis));
    EXPECT_TRUE(AnyIn(image, image.rect(), kBottomAxis));
}

TEST(ChartDrawing, LongTitleShrinksToFitButKeepsItsSize) {
    CXYChart chart;
    SetUpAxes(chart, 20, 20000, -40, 25, true);
    chart.title = "A title far too long to be shown at thirty-six points in this narrow chart";
    chart.titleColor = QColor(255, 255, 0);
    const QImage image = Render(chart, QSize(400, 300));
    const auto [first, last] = ExtentX(image, image.rect(), QColor(255, 255, 0));
    EXPECT_GT(first, 0);
    EXPECT_LT(last, image.width() - 1);
    EXPECT_GT(last - first, image.width() / 2);
    EXPECT_EQ(chart.titleFont.size, 36);
}

TEST(ChartDrawing, EveryChangeShowsInTheNextDrawing) {
    CXYChart chart;
    SetUpAxes(chart, 20, 20000, -40, 25, true);
    StyleForPixels(chart);
    chart.majorVerticalGrids = true;
    const std::vector<double> f = LogFrequencies();
    AddPoints(chart, f, std::vector<double>(f.size(), 10.0));
    chart.Attributes(0).color = kCurve;

    const QImage before = Render(chart, QSize(800, 400));
    const PixelPlot p = FindPlot(before, kLeftAxis, kBottomAxis, kFrame);
    const double x1k = p.left + (p.right - p.left) * std::log(50.0) / std::log(1000.0);
    auto yOf = [&](double level) { return p.bottom - (level + 40) / 65 * (p.bottom - p.top); };
    ASSERT_TRUE(NearColour(before, x1k, yOf(-30), kMajorGrid, 1));
    ASSERT_TRUE(NearColour(before, x1k + 10, yOf(10), kCurve, 1));

    EXPECT_EQ(chart.MenuCommand(ChartCommand::MajorVerticalGrids), CChart::kRedraw); // off
    chart.ClearData();
    const int id = AddPoints(chart, f, std::vector<double>(f.size(), -20.0));
    chart.Attributes(chart.SlotOfId(id)).color = kCurve;
    const QImage after = Render(chart, QSize(800, 400));
    EXPECT_FALSE(NearColour(after, x1k, yOf(-30), kMajorGrid, 1));
    EXPECT_FALSE(NearColour(after, x1k + 10, yOf(10), kCurve, 1));
    EXPECT_TRUE(NearColour(after, x1k + 10, yOf(-20), kCurve, 1));

    // A new size redraws the layers at that size.
    const QImage wider = Render(chart, QSize(1000, 400));
    const PixelPlot w = FindPlot(wider, kLeftAxis, kBottomAxis, kFrame);
    EXPECT_GT(w.right, p.right + 150);
}

// The chart keeps where the last column of frequencies was placed; each drawing of one chart,
// whatever changed since the last, must match a new chart's first drawing of the same state.
TEST(ChartDrawing, DrawingAgainMatchesAFirstDrawing) {
    const std::vector<double> f = LogFrequencies();
    std::vector<double> lower(f.size()), other(f.size());
    for (std::size_t k = 0; k < f.size(); ++k) {
        lower[k] = f[k] * 0.5;
        other[k] = -30 + 50 * std::sin(static_cast<double>(k) / 70);
    }
    struct State {
        const char* name;
        double xMin, xMax;
        bool logX;
        QSize size;
        const std::vector<double>* hz;
    };
    const State states[] = {
        {"first", 20, 20000, true, {800, 400}, &f},
        {"again", 20, 20000, true, {800, 400}, &f},
        {"zoomed", 100, 5000, true, {800, 400}, &f},
        {"wider", 100, 5000, true, {1100, 400}, &f},
        {"linear", 100, 5000, false, {1100, 400}, &f},
        {"other frequencies", 20, 20000, true, {1100, 400}, &lower},
        {"back", 20, 20000, true, {800, 400}, &f},
    };
    const auto drawOn = [&](CXYChart& chart, const State& state) {
        chart.AxisAt(kAxisBottom)->SetUserRange(state.xMin, state.xMax);
        chart.AxisAt(kAxisBottom)->SetLogarithmic(state.logX);
        chart.ClearData();
        // Two curves on one column of frequencies, as a plot of two channels has.
        chart.Attributes(chart.SlotOfId(AddPoints(chart, *state.hz, other))).color = kCurve;
        chart.Attributes(chart.SlotOfId(AddPoints(chart, *state.hz, std::vector<double>(f.size(), 5.0))))
            .color = kRed;
        return Render(chart, state.size);
    };
    CXYChart kept;
    SetUpAxes(kept, 20, 20000, -40, 25, true);
    StyleForPixels(kept);
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        const QImage again = drawOn(kept, state);
        CXYChart fresh;
        SetUpAxes(fresh, 20, 20000, -40, 25, true);
        StyleForPixels(fresh);
        const QImage first = drawOn(fresh, state);
        ASSERT_TRUE(AnyIn(first, first.rect(), kCurve));
        EXPECT_EQ(again, first);
    }
}

TEST(ChartDrawing, ValuesWithoutAPlaceAreDrawnAtTheEdge) {
    // A chain with a dead section gives minus infinity; NaN must not upset anything either.
    CXYChart chart;
    chart.AddAxis(kAxisLeft);
    chart.AddAxis(kAxisBottom)->SetLogarithmic(true);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    AddPoints(chart, {20, 200, 2000, 20000, 0, nan}, {-inf, 3, nan, 7, 5, 1e300});
    chart.Attributes(0).color = kRed;
    const QImage image = Render(chart, QSize(600, 300));
    const CAxis& level = *chart.AxisAt(kAxisLeft);
    EXPECT_TRUE(std::isfinite(level.rangeMin));
    EXPECT_TRUE(std::isfinite(level.rangeMax));
    EXPECT_TRUE(AnyIn(image, image.rect(), kRed));
    const CAxis& frequency = *chart.AxisAt(kAxisBottom);
    EXPECT_LE(frequency.rangeMin, 0); // a point at 0 Hz: the axis falls back to linear
}

TEST(ChartDrawing, ADrawingClippedToPartOfTheChartPaintsThatPartAsAFullDrawingDoes) {
    // A jagged curve that runs off the top and bottom of the plot, in each look the chart
    // draws; a repaint of part of a window draws with its painter clipped to that part.
    CXYChart chart;
    SetUpAxes(chart, 20, 20000, -40, 25, true);
    StyleForPixels(chart);
    const std::vector<double> f = LogFrequencies();
    std::vector<double> level(f.size());
    for (std::size_t k = 0; k < f.size(); ++k)
        level[k] =
            40.0 * std::sin(0.05 * static_cast<double>(k)) + 9.0 * std::sin(1.7 * static_cast<double>(k));
    AddPoints(chart, f, level);
    struct Look {
        int chartType, lineSize, lineStyle, markerShape;
    };
    const Look looks[] = {{CXYChart::kLine, 1, 0, 0},   {CXYChart::kLine, 2, 0, 0},
                          {CXYChart::kLine, 3, 0, 0},   {CXYChart::kLine, 1, 1, 0},
                          {CXYChart::kLine, 3, 0, 2},   {CXYChart::kHistogram, 3, 0, 0},
                          {CXYChart::kScatter, 1, 0, 1}};
    const QSize size(900, 450);
    const QRect parts[] = {{300, 100, 40, 250}, {0, 0, 200, 450}, {450, 200, 3, 3}, {600, 20, 280, 60}};
    for (const Look& look : looks) {
        CDataAttributes& a = chart.Attributes(0);
        a.color = kCurve;
        a.chartType = look.chartType;
        a.lineSize = look.lineSize;
        a.lineStyle = look.lineStyle;
        a.markerShape = look.markerShape;
        a.markerFrequency = 7;
        const QImage full = Render(chart, size);
        int partsWithCurve = 0;
        for (const QRect& part : parts) {
            QImage clipped(size, QImage::Format_RGB32);
            clipped.fill(kRed);
            {
                QPainter painter(&clipped);
                painter.setClipRect(part);
                painter.setBackground(kOutside);
                painter.setTransform(chart::LogicalTransform());
                chart.OnDraw(painter, CLogRect::ForPixels(size));
            }
            int different = 0;
            for (int y = part.top(); y <= part.bottom(); ++y)
                for (int x = part.left(); x <= part.right(); ++x)
                    different += clipped.pixel(x, y) != full.pixel(x, y) ? 1 : 0;
            EXPECT_EQ(different, 0) << "type " << look.chartType << " size " << look.lineSize << " style "
                                    << look.lineStyle << " marker " << look.markerShape << " in " << part.x()
                                    << "," << part.y();
            partsWithCurve += AnyIn(full, part, kCurve) ? 1 : 0;
        }
        EXPECT_GE(partsWithCurve, 2) << "type " << look.chartType; // the parts hold some of the curve
    }
}
