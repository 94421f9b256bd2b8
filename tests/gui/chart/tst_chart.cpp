// The XY chart without pixels: data-set slots and ids, ranges, the marker
// rule, the plot rectangle, the context menu and its commands.
#include "ChartTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace {

// The values go in as all x first, then all y. Three points give x 20, 40, 60 and y -1, 0, 1;
// every x is above zero, so the curve also fits a logarithmic axis. Returns the id that AddData
// hands out.
int AddCurve(CXYChart& chart, int points = 3) {
    std::vector<int> values;
    for (int k = 0; k < points; ++k)
        values.push_back(20 * (k + 1));
    for (int k = 0; k < points; ++k)
        values.push_back(k - 1);
    return chart.AddData(2, points, values);
}

// Every command id of a menu, by the text path leading to it.
void CollectIds(const QMenu& menu, const QString& path, std::map<QString, int>& out) {
    // Walks the menu depth first. A sub-menu adds only its text to the path, while a plain item
    // gets an entry of its own; two items with the same path would share one entry, and the later
    // one would win.
    for (QAction* action : menu.actions()) {
        if (action->isSeparator())
            continue;
        const QString name = path.isEmpty() ? action->text() : path + " / " + action->text();
        if (action->menu() != nullptr)
            CollectIds(*action->menu(), name, out);
        else
            out[name] = action->data().toInt();
    }
}

std::map<QString, int> MenuIds(const CXYChart& chart) {
    QMenu menu;
    chart.BuildMenu(menu);
    std::map<QString, int> ids;
    CollectIds(menu, QString(), ids);
    return ids;
}

// Searches in menu order and goes into each sub-menu before moving on, so the first of several
// equal texts wins. The action belongs to the menu, so the result must not be used after the menu
// is gone.
const QAction* FindAction(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == text)
            return action;
        if (action->menu() != nullptr)
            if (const QAction* inner = FindAction(*action->menu(), text))
                return inner;
    }
    return nullptr;
}

} // namespace

TEST(ChartData, AddRefusesBadInputAndTheTwentyFirstSet) {
    CXYChart chart;
    const int values[4] = {1, 2, 3, 4};
    // The first argument is the number of dimensions, the second the number of points; a negative
    // value in either place is refused with -1 and takes up no slot.
    EXPECT_EQ(chart.AddData(-1, 2, values), -1);
    EXPECT_EQ(chart.AddData(2, -2, values), -1);
    EXPECT_EQ(chart.AddData(2, 3, values), -1); // six values promised, four given
    EXPECT_EQ(chart.AddData(2, 2, std::span<const int>()), -1);
    EXPECT_EQ(chart.DataCount(), 0);

    // Ids count from 1 and slots from 0, so after twenty additions slot 19 holds id 20.
    for (int i = 1; i <= 20; ++i)
        EXPECT_EQ(chart.AddData(2, 2, values), i);
    EXPECT_EQ(chart.AddData(2, 2, values), -1);
    EXPECT_EQ(chart.DataCount(), 20);
    EXPECT_EQ(chart.DataId(19), 20);

    const CChartData* data = chart.Data(0);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->IsDrawable());
    // Two points out of {1, 2, 3, 4} mean x = 1, 2 and y = 3, 4. Had the values been read as x, y
    // pairs, X(1) would be 3 and Y(0) would be 2.
    EXPECT_EQ(data->X(1), 2.0);
    EXPECT_EQ(data->Y(0), 3.0);
}

TEST(ChartData, IdsAreNeverReusedAndRemovalMovesAttributes) {
    CXYChart chart;
    const int first = AddCurve(chart);
    const int second = AddCurve(chart);
    const int third = AddCurve(chart);
    // Attributes and titles are addressed by slot, whereas RemoveData takes an id. Slot 1 belongs
    // to the second curve here and slot 2 to the third.
    chart.Attributes(1).color = QColor(1, 2, 3);
    chart.Attributes(1).lineSize = 7;
    chart.SetDataTitle(1, "second");
    chart.Attributes(2).markerShape = 4;

    // Removing the first curve closes the gap: the second moves from slot 1 to 0 and the third
    // from 2 to 1. Colour, line size, title and marker shape have to move along, or a curve would
    // take on its neighbour's look.
    EXPECT_TRUE(chart.RemoveData(first));
    EXPECT_FALSE(chart.RemoveData(first));
    EXPECT_FALSE(chart.RemoveData(99));
    EXPECT_EQ(chart.DataCount(), 2);
    EXPECT_EQ(chart.DataId(0), second);
    EXPECT_EQ(chart.Attributes(0).color, QColor(1, 2, 3));
    EXPECT_EQ(chart.Attributes(0).lineSize, 7);
    EXPECT_EQ(chart.DataTitle(0), "second");
    EXPECT_EQ(chart.DataId(1), third);
    EXPECT_EQ(chart.Attributes(1).markerShape, 4);
    EXPECT_EQ(chart.DataId(2), -1);
    EXPECT_EQ(chart.Attributes(2).markerShape, 0); // the freed slot is back to defaults

    chart.ClearData();
    EXPECT_EQ(chart.DataCount(), 0);
    EXPECT_EQ(chart.DataId(0), -1);
    // Clearing empties the slots but does not restart the numbering. Ids 1 to 3 have been given
    // out, so the next curve gets 4 and an id kept from before cannot name a new curve.
    EXPECT_EQ(AddCurve(chart), third + 1);
}

TEST(ChartData, RangesAndDefaults) {
    CXYChart chart;
    // The x values are 5, -2, 9 and the y values 10, 30, -4. The smallest x and the largest y sit
    // in the middle, so looking at the first and last point alone would not find them.
    const std::vector<double> values = {5, -2, 9, 10, 30, -4};
    ASSERT_EQ(chart.AddData(2, 3, values), 1);
    chart.ComputeRanges(-1);
    const CDataAttributes& a = chart.Attributes(0);
    EXPECT_TRUE(a.rangesValid);
    EXPECT_EQ(a.xMin, -2);
    EXPECT_EQ(a.xMax, 9);
    EXPECT_EQ(a.yMin, -4);
    EXPECT_EQ(a.yMax, 30);

    chart.Attributes(0).color = Qt::red;
    chart.Attributes(0).chartType = CXYChart::kHistogram;
    // Going back to the defaults also drops the computed range, so it has to be computed again
    // before it is used.
    chart.SetDataDefaults(0);
    const CDataAttributes defaults;
    EXPECT_EQ(chart.Attributes(0).color, QColor(255, 255, 255));
    EXPECT_EQ(chart.Attributes(0).chartType, CXYChart::kLine);
    EXPECT_EQ(chart.Attributes(0).markerFrequency, -10);
    EXPECT_EQ(chart.Attributes(0).markerSize, 10);
    EXPECT_EQ(chart.Attributes(0).lineSize, 1);
    EXPECT_FALSE(chart.Attributes(0).rangesValid);
}

TEST(ChartMarkers, FrequencyRule) {
    // Collects the indices k of n points that get a marker at frequency f. A positive f marks
    // every f-th point starting with the first, a negative one asks for |f| markers in total, and
    // 0 marks none.
    auto marked = [](int n, int f) {
        std::vector<int> ks;
        for (int k = 0; k < n; ++k)
            if (CXYChart::IsMarked(k, n, f))
                ks.push_back(k);
        return ks;
    };
    const std::vector<int> total10 = marked(1000, -10);
    ASSERT_EQ(total10.size(), 10u);
    // Ten markers on 1000 points stand 100 apart, each near the middle of its stretch: 49, 149 and
    // so on up to 949.
    for (std::size_t i = 0; i < total10.size(); ++i)
        EXPECT_EQ(total10[i], 49 + 100 * static_cast<int>(i));
    EXPECT_EQ(marked(10, 3), std::vector<int>({0, 3, 6, 9}));
    EXPECT_EQ(marked(4, 1), std::vector<int>({0, 1, 2, 3}));
    EXPECT_TRUE(marked(50, 0).empty());
    EXPECT_EQ(marked(3, -10), std::vector<int>({0, 1, 2})); // fewer points than markers: all of them
}

TEST(ChartPlotRect, AxesAndTitleTakeTheirRoom) {
    const CLogRect draw = CLogRect::ForPixels(QSize(1000, 500));
    CXYChart bare;
    // Without axes or a title only the fixed margin of 20 units is taken off each side.
    EXPECT_EQ(bare.GetPlotRect(draw), draw.shrunk(20));

    CXYChart chart;
    SetUpAxes(chart, 20, 20000, -40, 25, true);
    chart.SetupRanges();
    const CLogRect plot = chart.GetPlotRect(draw);
    const CAxis& left = *chart.AxisAt(kAxisLeft);
    const CAxis& bottom = *chart.AxisAt(kAxisBottom);
    const int labelHeight = chart::TextHeight(chart::MakeFont(left.labelFont));
    // Beside the left axis and the margin, half the width of the first bottom label is kept free,
    // and on the right half of the last one, so that labels at the ends of the axis have room
    // beyond the plot.
    EXPECT_EQ(plot.left, draw.left + left.RoomNeeded() + bottom.FirstLabelWidth() / 2 + 20);
    EXPECT_EQ(plot.right, draw.right - bottom.EndLabelWidth() / 2 - 20);
    // Logical y grows upwards, so room at the bottom is added and room at the top is subtracted.
    EXPECT_EQ(plot.bottom, draw.bottom + bottom.RoomNeeded() + labelHeight + 20);
    EXPECT_EQ(plot.top, draw.top - labelHeight - 20);

    chart.title = "Title";
    const CLogRect titled = chart.GetPlotRect(draw);
    // A chart title lowers the top edge by exactly the height of its own font; the bottom edge
    // must not move.
    EXPECT_EQ(titled.top, plot.top - chart::TextHeight(chart::MakeFont(chart.titleFont)));
    EXPECT_EQ(titled.bottom, plot.bottom);

    chart.AxisAt(kAxisLeft)->title = "dB";
    EXPECT_GT(chart.GetPlotRect(draw).left, plot.left); // the level title needs room too
}

TEST(ChartMenu, ItemsAndIds) {
    CXYChart chart;
    SetUpAxes(chart, 20, 20000, -40, 25, true);
    AddCurve(chart);
    AddCurve(chart);
    // Menu texts are cut after 15 characters and get three dots, which turns this title into "A
    // rather long d...".
    chart.SetDataTitle(1, "A rather long data set title");
    const std::map<QString, int> ids = MenuIds(chart);

    // Ids come in blocks of a hundred: 100 for the left axis, 200 for the bottom one, 1100 for the
    // first data set and 1200 for the second. An item keeps its offset within each block, so minor
    // ticks "Auto" is 125 on the left and 225 at the bottom, and an axis or data set has its
    // settings at offset 99.
    const std::map<QString, int> expected = {
        {"Grids / Major Horizontal Grids", 1},
        {"Grids / Minor Vertical Grids", 4},
        {"Left Axis / Auto range", 100},
        {"Left Axis / Title size / 8", 101},
        {"Left Axis / Label size / 48", 114},
        {"Left Axis / Major ticks / Auto", 115},
        {"Left Axis / Major ticks / 10", 124},
        {"Left Axis / Minor ticks / 2", 126},
        {"Left Axis / Settings...", 199},
        {"Bottom Axis / Minor ticks / Auto", 225},
        {"Data set 1 of 2 / XY Scatter", 1100},
        {"Data set 1 of 2 / Histogram", 1102},
        {"Data set 1 of 2 / Line size / 1", 1104},
        {"Data set 1 of 2 / Line size / 10", 1113},
        {"Data set 1 of 2 / Dash-Dot-Dot _ . .", 1119},
        {"Data set 1 of 2 / Markers / X marker", 1125},
        {"Data set 1 of 2 / Markers / Filled marker", 1126},
        {"Data set 1 of 2 / Markers / Marker size / 80", 1134},
        {"Data set 1 of 2 / Markers / Mark every point", 1135},
        {"Data set 1 of 2 / Markers / Mark every 10 points", 1136},
        {"Data set 1 of 2 / Markers / Mark 10 points", 1137},
        {"A rather long d... / Settings...", 1299},
        {"Settings...", 999},
    };
    for (const auto& [path, id] : expected) {
        // Looking the path up with find keeps an absent item apart from one whose id is 0, and the
        // ASSERT stops before the end iterator is read.
        const auto found = ids.find(path);
        ASSERT_NE(found, ids.end()) << path.toStdString();
        EXPECT_EQ(found->second, id) << path.toStdString();
    }
    // No title, no "Title size" entry.
    for (const auto& [path, id] : ids)
        EXPECT_FALSE(path.startsWith("Title size")) << path.toStdString();

    chart.title = "Graph";
    chart.titleFont.size = 24;
    QMenu menu;
    chart.BuildMenu(menu);
    // The title sizes come before the axes in the menu, so the first "24" found is the one for the
    // chart title.
    const QAction* size24 = FindAction(menu, "24");
    ASSERT_NE(size24, nullptr);
    EXPECT_EQ(size24->data().toInt(), 16);
    EXPECT_TRUE(size24->isChecked());
    EXPECT_EQ(menu.actions().size(),
              10); // grids, title size, separator, 2 axes, separator, 2 sets, separator, settings
}

TEST(ChartMenu, TicksShowCurrentValues) {
    CXYChart chart;
    SetUpAxes(chart, 20, 20000, -40, 25, false);
    AddCurve(chart);
    chart.majorVerticalGrids = true;
    // A total other than ten replaces the offered number: -7 turns the item with id 1137 into
    // "Mark 7 points" and ticks it.
    chart.Attributes(0).markerFrequency = -7;
    chart.AxisAt(kAxisLeft)->minorTicks = 4;
    QMenu menu;
    chart.BuildMenu(menu);
    auto checkedIds = [](const QMenu& m) {
        std::vector<int> ids;
        // A lambda cannot call itself by name, so the recursion goes through a std::function
        // captured by reference.
        std::function<void(const QMenu&)> walk = [&](const QMenu& sub) {
            for (QAction* a : sub.actions()) {
                if (a->menu() != nullptr)
                    walk(*a->menu());
                else if (a->isChecked())
                    ids.push_back(a->data().toInt());
            }
        };
        walk(m);
        return ids;
    };
    const std::vector<int> checked = checkedIds(menu);
    // Major ticks are offered as one more than the stored count and minor ticks as stored. The
    // items start at "2" with 116 and 126, so the left axis with 3 stored major ticks has "4"
    // ticked at 118, and 4 minor ticks give 128.
    for (int id : {2, 105, 118, 128, 1101, 1104, 1115, 1121, 1127, 1137})
        EXPECT_NE(std::find(checked.begin(), checked.end(), id), checked.end()) << id;
    // The user range, the fixed tick counts and the marker total are in force, so their "Auto" and
    // "Mark every" counterparts must be clear.
    for (int id : {1, 100, 115, 125, 1135, 1136})
        EXPECT_EQ(std::find(checked.begin(), checked.end(), id), checked.end()) << id;
    EXPECT_NE(FindAction(menu, "Mark 7 points"), nullptr);
}

TEST(ChartMenu, CommandsCalledDirectly) {
    CXYChart chart;
    SetUpAxes(chart, 20, 20000, -40, 25, true);
    AddCurve(chart);
    AddCurve(chart);

    EXPECT_EQ(chart.MenuCommand(3), CChart::kRedraw);
    EXPECT_TRUE(chart.minorHorizontalGrids);
    EXPECT_EQ(chart.MenuCommand(3), CChart::kRedraw); // twice: back as it was, redrawn both times
    EXPECT_FALSE(chart.minorHorizontalGrids);
    EXPECT_EQ(chart.MenuCommand(1), CChart::kRedraw);
    EXPECT_TRUE(chart.majorHorizontalGrids);
    // The chart has no title, so the menu would not offer this size, yet the command called
    // directly still sets it.
    EXPECT_EQ(chart.MenuCommand(18), CChart::kRedraw);
    EXPECT_EQ(chart.titleFont.size, 48);

    EXPECT_EQ(chart.MenuCommand(100), CChart::kRedraw); // left axis: auto range
    EXPECT_FALSE(chart.AxisAt(kAxisLeft)->userRange);
    EXPECT_EQ(chart.MenuCommand(216), CChart::kRedraw); // bottom axis: "2" major ticks
    EXPECT_EQ(chart.AxisAt(kAxisBottom)->majorTicks, 1);

    // The rows run in order on the same data set, and each starts from what the one before left
    // behind. The order matters for 1236, whose number depends on the current marker frequency.
    const struct {
        int id;
        std::function<bool(const CDataAttributes&)> holds;
    } data[] = {
        {1200, [](const CDataAttributes& a) { return a.chartType == CXYChart::kScatter; }},
        {1213, [](const CDataAttributes& a) { return a.lineSize == 10; }},
        {1217, [](const CDataAttributes& a) { return a.lineStyle == 2; }},
        {1223, [](const CDataAttributes& a) { return a.markerShape == 2; }},
        {1226, [](const CDataAttributes& a) { return a.filledMarker; }},
        {1229, [](const CDataAttributes& a) { return a.markerSize == 30; }},
        {1236, [](const CDataAttributes& a) { return a.markerFrequency == 10; }},
        {1237, [](const CDataAttributes& a) { return a.markerFrequency == -10; }},
        {1235, [](const CDataAttributes& a) { return a.markerFrequency == 1; }},
        {1236, [](const CDataAttributes& a) { return a.markerFrequency == 10; }}, // |f| = 1 offers 10
    };
    for (const auto& c : data) {
        EXPECT_EQ(chart.MenuCommand(c.id), CChart::kRedraw) << c.id;
        EXPECT_TRUE(c.holds(chart.Attributes(1))) << c.id;
    }
    EXPECT_EQ(chart.Attributes(0).chartType, CXYChart::kLine); // the other set is untouched

    // These ids fall into gaps between groups, such as 1103 and 1114, past the last item of a
    // block, such as 135 and 1139, or into blocks of axes and data sets that are not there, such
    // as 300 and 1300. From 3000 on an id counts as the caller's and comes back unchanged.
    for (int foreign : {0, 5, 11, 19, 135, 300, 500, 1103, 1114, 1199 - 60, 1300, 2999})
        EXPECT_EQ(chart.MenuCommand(foreign), CChart::kNotChartCommand) << foreign;
    EXPECT_EQ(chart.MenuCommand(3000), 3000);
    EXPECT_EQ(chart.MenuCommand(4711), 4711);

    CChart base;
    EXPECT_EQ(base.MenuCommand(1), CChart::kUnchanged);
    EXPECT_EQ(base.InteractiveMenu(nullptr, QPoint()), CChart::kUnchanged);
}

TEST(ChartConversions, DataAndScreenAgreeWithTheLastDrawing) {
    CXYChart chart;
    SetUpAxes(chart, 20, 20000, -40, 25, true);
    QPoint point;
    double x = 0, y = 0;
    // The conversions work from the rectangle of the last drawing, so the chart has to be rendered
    // before they are asked.
    Render(chart, QSize(800, 400));
    const CLogRect plot = chart.GetPlotRect(chart.LastDrawnRect());
    ASSERT_TRUE(chart.DataToScreen(20, -40, point));
    EXPECT_EQ(point, QPoint(plot.left, plot.bottom));
    ASSERT_TRUE(chart.DataToScreen(20000, 25, point));
    EXPECT_EQ(point, QPoint(plot.right, plot.top));
    ASSERT_TRUE(chart.ScreenToData(QPoint((plot.left + plot.right) / 2, plot.bottom), x, y));
    // The x axis is logarithmic, so halfway across lies the geometric mean, about 632, and not the
    // linear middle of 10010. The tolerance covers the rounding of the middle to a whole unit.
    EXPECT_NEAR(x, std::sqrt(20.0 * 20000.0), 3);
    EXPECT_NEAR(y, -40, 1e-9);

    chart.AxisAt(kAxisLeft)->rangeMax = -40; // no width: nothing converts
    // The value 123 serves as a marker: a conversion that fails must leave the output as it found
    // it.
    x = y = 123;
    EXPECT_FALSE(chart.ScreenToData(QPoint(0, 0), x, y));
    EXPECT_FALSE(chart.DataToScreen(1, 1, point));
    EXPECT_EQ(x, 123);
}

namespace {

// Chooses an item of the context menu once it is up, as a user would with the
// keyboard: `path` leads through sub-menus to the item; an empty path dismisses it.
void ChooseFromMenu(const QStringList& path) {
    // The menu blocks its caller while it is open, so the keys are queued beforehand and the timer
    // fires inside the menu's own event loop. The path is captured by value because the caller's
    // list is gone by then.
    QTimer::singleShot(0, [path] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        if (path.isEmpty()) {
            QTest::keyClick(menu, Qt::Key_Escape);
            return;
        }
        for (int i = 0; i < path.size(); ++i) {
            QAction* item = nullptr;
            for (QAction* action : menu->actions())
                if (action->text() == path[i])
                    item = action;
            ASSERT_NE(item, nullptr) << path[i].toStdString();
            menu->setActiveAction(item);
            if (i + 1 < path.size()) {
                // The right arrow opens the sub-menu of the active item, which then becomes the
                // active popup in which the next part of the path is looked up.
                QTest::keyClick(menu, Qt::Key_Right);
                menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                ASSERT_NE(menu, nullptr);
            } else {
                QTest::keyClick(menu, Qt::Key_Return);
            }
        }
    });
}

} // namespace

TEST(ChartMenu, InteractiveMenuTellsItsOwnItemsFromTheCallers) {
    CXYChart chart;
    SetUpAxes(chart, 20, 20000, -40, 25, true);
    // With all slots filled, the block of the last data set starts at 1100 + 19 * 100 = 3000,
    // exactly where the caller's ids begin.
    for (int i = 0; i < CChart::kMaxDataSets; ++i)
        AddCurve(chart);
    QMenu own;
    own.addAction("Copy curve")->setData(3000);
    // An id below 3000 on a caller's item is not handed back as it is; choosing the item yields
    // kNotChartCommand.
    own.addAction("Something else")->setData(12);

    ChooseFromMenu({"Copy curve"});
    EXPECT_EQ(chart.InteractiveMenu(&own, nullptr, QPoint(10, 10)), 3000);
    ChooseFromMenu({"Something else"});
    EXPECT_EQ(chart.InteractiveMenu(&own, nullptr, QPoint(10, 10)), CChart::kNotChartCommand);
    EXPECT_EQ(own.actions().size(), 2); // the caller's menu is left as it was

    // The twentieth data set's items carry ids from 3000 on, like the
    // caller's; chosen from the menu they still reach the data set.
    ChooseFromMenu({"Data set 20 of 20", "Histogram"});
    EXPECT_EQ(chart.InteractiveMenu(&own, nullptr, QPoint(10, 10)), CChart::kRedraw);
    EXPECT_EQ(chart.Attributes(19).chartType, CXYChart::kHistogram);
    // The neighbouring data set must keep its type, which shows that the choice landed in the
    // right slot.
    EXPECT_EQ(chart.Attributes(18).chartType, CXYChart::kLine);

    ChooseFromMenu({"Grids", "Major Vertical Grids"});
    EXPECT_EQ(chart.InteractiveMenu(nullptr, QPoint(10, 10)), CChart::kRedraw);
    EXPECT_TRUE(chart.majorVerticalGrids);

    // Dismissing the menu with Escape chooses nothing, which has to be told apart from a command
    // that calls for a redraw.
    ChooseFromMenu({});
    EXPECT_EQ(chart.InteractiveMenu(nullptr, QPoint(10, 10)), CChart::kUnchanged);
}
