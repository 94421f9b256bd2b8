// The XY chart without pixels: data-set slots and ids, ranges, the marker
// rule, the plot rectangle, the context menu and its commands.
#include "ChartTestSupport.h"

#include "chart/ChartCommands.h"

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

namespace Cmd = ChartCommand;
namespace AxisItem = ChartCommand::AxisItem;
namespace DataItem = ChartCommand::DataItem;
// The bases of the first two axes (left, bottom) and of the first two data sets.
constexpr int kLeft = Cmd::Axis(0), kBottom = Cmd::Axis(1);
// A command number is one of these bases plus an offset from AxisItem or DataItem, so the same
// offset added to kFirst and kSecond addresses the same item of two different data sets.
constexpr int kFirst = Cmd::DataSet(0), kSecond = Cmd::DataSet(1);

// Returns what AddData returns: the new set's id, which counts from 1, not its slot, which counts
// from 0. The tests that go on to use Attributes() need the slot.
int AddCurve(CXYChart& chart, int points = 3) {
    // AddData takes one flat array, first all x values and then all y values. With the default
    // three points it is {20, 40, 60, -1, 0, 1}.
    std::vector<int> values;
    for (int k = 0; k < points; ++k)
        values.push_back(20 * (k + 1));
    for (int k = 0; k < points; ++k)
        values.push_back(k - 1);
    // The 2 is the number of dimensions, so AddData expects 2 * points values, which is what the
    // two loops have pushed.
    return chart.AddData(2, points, values);
}

// Every command id of a menu, by the text path leading to it.
void CollectIds(const QMenu& menu, const QString& path, std::map<QString, int>& out) {
    // Walks the menu depth first. An entry that opens a sub-menu is not recorded itself; it only
    // lends its text to the paths of the items below it.
    for (QAction* action : menu.actions()) {
        if (action->isSeparator())
            continue;
        // The separator must match the keys the tests look up, such as "Left Axis / Title size /
        // 8". Two items with the same full path would share one key, and the later one would win.
        const QString name = path.isEmpty() ? action->text() : path + " / " + action->text();
        if (action->menu() != nullptr)
            CollectIds(*action->menu(), name, out);
        else
            out[name] = action->data().toInt();
    }
}

// The menu lives only inside this function, so the result holds copies of texts and numbers and no
// pointers to actions.
std::map<QString, int> MenuIds(const CXYChart& chart) {
    QMenu menu;
    chart.BuildMenu(menu);
    std::map<QString, int> ids;
    CollectIds(menu, QString(), ids);
    return ids;
}

// Depth-first search that returns the first match, or null if there is none. An entry's own text
// is compared before its sub-menu is searched, so a sub-menu's title can match too. The action
// belongs to the menu and must not outlive it.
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

// Covers the limits of AddData: a refusal returns -1 and leaves the chart as it was, and an
// accepted set gets the next id.
TEST(ChartData, AddRefusesBadInputAndTheTwentyFirstSet) {
    CXYChart chart;
    const int values[4] = {1, 2, 3, 4};
    EXPECT_EQ(chart.AddData(-1, 2, values), -1);
    EXPECT_EQ(chart.AddData(2, -2, values), -1);
    EXPECT_EQ(chart.AddData(2, 3, values), -1); // six values promised, four given
    EXPECT_EQ(chart.AddData(2, 2, std::span<const int>()), -1);
    // The refused calls used up neither a slot nor an id, which is why the first accepted set
    // below still gets id 1.
    EXPECT_EQ(chart.DataCount(), 0);

    for (int i = 1; i <= 20; ++i)
        EXPECT_EQ(chart.AddData(2, 2, values), i);
    EXPECT_EQ(chart.AddData(2, 2, values), -1);
    EXPECT_EQ(chart.DataCount(), 20);
    // Slots count from 0 and ids from 1, so the last of the twenty slots, 19, holds id 20.
    EXPECT_EQ(chart.DataId(19), 20);

    const CChartData* data = chart.Data(0);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->IsDrawable());
    // With two points, the four values split into x = {1, 2} and y = {3, 4}. X(1) is therefore the
    // second value and Y(0) the third.
    EXPECT_EQ(data->X(1), 2.0);
    EXPECT_EQ(data->Y(0), 3.0);
}

// Tells slots from ids: Attributes(), SetDataTitle() and DataId() take a slot, RemoveData() takes
// an id. Removing a set closes the gap, so later sets change slot but keep their id.
TEST(ChartData, IdsAreNeverReusedAndRemovalMovesAttributes) {
    CXYChart chart;
    const int first = AddCurve(chart);
    const int second = AddCurve(chart);
    const int third = AddCurve(chart);
    // Slots 1 and 2 get values that differ from the defaults, so that it shows whether colour,
    // line size, title and marker shape travel with their set when slot 0 is removed.
    chart.Attributes(1).color = QColor(1, 2, 3);
    chart.Attributes(1).lineSize = 7;
    chart.SetDataTitle(1, "second");
    chart.Attributes(2).markerShape = 4;

    EXPECT_TRUE(chart.RemoveData(first));
    // The id went with its set, so a second removal finds nothing, and neither does an id that was
    // not handed out.
    EXPECT_FALSE(chart.RemoveData(first));
    EXPECT_FALSE(chart.RemoveData(99));
    EXPECT_EQ(chart.DataCount(), 2);
    // The second set has moved from slot 1 to slot 0, and the checks below expect its attributes
    // and title there as well.
    EXPECT_EQ(chart.DataId(0), second);
    EXPECT_EQ(chart.Attributes(0).color, QColor(1, 2, 3));
    EXPECT_EQ(chart.Attributes(0).lineSize, 7);
    EXPECT_EQ(chart.DataTitle(0), "second");
    EXPECT_EQ(chart.DataId(1), third);
    EXPECT_EQ(chart.Attributes(1).markerShape, 4);
    // A slot past the last set has no id and reports -1, though its attributes can still be read.
    EXPECT_EQ(chart.DataId(2), -1);
    EXPECT_EQ(chart.Attributes(2).markerShape, 0); // the freed slot is back to defaults

    chart.ClearData();
    EXPECT_EQ(chart.DataCount(), 0);
    EXPECT_EQ(chart.DataId(0), -1);
    // Clearing empties the slots but does not restart the numbering: ids 1 to 3 were given out
    // before, so the next set gets 4.
    EXPECT_EQ(AddCurve(chart), third + 1);
}

TEST(ChartData, RangesAndDefaults) {
    CXYChart chart;
    // Three points: x = {5, -2, 9} and y = {10, 30, -4}. The extremes are neither sorted nor all
    // at the ends, so a range taken from the first and last points would fail.
    const std::vector<double> values = {5, -2, 9, 10, 30, -4};
    ASSERT_EQ(chart.AddData(2, 3, values), 1);
    // The argument -1 names no single slot; the call still fills in the ranges of slot 0.
    chart.ComputeRanges(-1);
    const CDataAttributes& a = chart.Attributes(0);
    EXPECT_TRUE(a.rangesValid);
    EXPECT_EQ(a.xMin, -2);
    EXPECT_EQ(a.xMax, 9);
    EXPECT_EQ(a.yMin, -4);
    EXPECT_EQ(a.yMax, 30);

    chart.Attributes(0).color = Qt::red;
    chart.Attributes(0).chartType = CXYChart::kHistogram;
    // Besides the look of the curve, the reset also drops the computed ranges, so rangesValid is
    // false afterwards and ComputeRanges has to run again before they are used.
    chart.SetDataDefaults(0);
    const CDataAttributes defaults;
    EXPECT_EQ(chart.Attributes(0).color, QColor(255, 255, 255));
    EXPECT_EQ(chart.Attributes(0).chartType, CXYChart::kLine);
    // A negative frequency gives the total number of markers and a positive one the step between
    // them, so the default asks for ten markers however many points there are.
    EXPECT_EQ(chart.Attributes(0).markerFrequency, -10);
    EXPECT_EQ(chart.Attributes(0).markerSize, 10);
    EXPECT_EQ(chart.Attributes(0).lineSize, 1);
    EXPECT_FALSE(chart.Attributes(0).rangesValid);
}

TEST(ChartMarkers, FrequencyRule) {
    // Lists the indices k of n points that get a marker at frequency f, so that the rule can be
    // compared as a whole sequence.
    auto marked = [](int n, int f) {
        std::vector<int> ks;
        for (int k = 0; k < n; ++k)
            if (CXYChart::IsMarked(k, n, f))
                ks.push_back(k);
        return ks;
    };
    // Ten markers on 1000 points are 100 points apart, and the first sits near the middle of its
    // stretch, not at its start: 49, 149, and so on up to 949.
    const std::vector<int> total10 = marked(1000, -10);
    ASSERT_EQ(total10.size(), 10u);
    for (std::size_t i = 0; i < total10.size(); ++i)
        EXPECT_EQ(total10[i], 49 + 100 * static_cast<int>(i));
    // A positive frequency counts from the first point, so with 3 the indices divisible by 3 are
    // marked.
    EXPECT_EQ(marked(10, 3), std::vector<int>({0, 3, 6, 9}));
    EXPECT_EQ(marked(4, 1), std::vector<int>({0, 1, 2, 3}));
    // Zero turns markers off altogether.
    EXPECT_TRUE(marked(50, 0).empty());
    EXPECT_EQ(marked(3, -10), std::vector<int>({0, 1, 2})); // fewer points than markers: all of them
}

TEST(ChartPlotRect, AxesAndTitleTakeTheirRoom) {
    const CLogRect draw = CLogRect::ForPixels(QSize(1000, 500));
    CXYChart bare;
    // With no axes and no title only the fixed margin of 20 logical units on each side remains.
    EXPECT_EQ(bare.GetPlotRect(draw), draw.shrunk(20));

    CXYChart chart;
    SetUpAxes(chart, 20, 20000, -40, 25, true);
    chart.SetupRanges();
    const CLogRect plot = chart.GetPlotRect(draw);
    const CAxis& left = *chart.AxisAt(kAxisLeft);
    const CAxis& bottom = *chart.AxisAt(kAxisBottom);
    // Half a row of labels may stick out beyond an axis end, but the layout reserves the full text
    // height of the left axis's label font, both above and below the plot.
    const int labelHeight = chart::TextHeight(chart::MakeFont(left.labelFont));
    // The left edge has to clear the level axis and also half of the first frequency label, which
    // is centred on the plot's left end.
    EXPECT_EQ(plot.left, draw.left + left.RoomNeeded() + bottom.FirstLabelWidth() / 2 + 20);
    EXPECT_EQ(plot.right, draw.right - bottom.EndLabelWidth() / 2 - 20);
    // Logical y grows upwards: room at the bottom is added to draw.bottom, and room at the top is
    // subtracted from draw.top.
    EXPECT_EQ(plot.bottom, draw.bottom + bottom.RoomNeeded() + labelHeight + 20);
    EXPECT_EQ(plot.top, draw.top - labelHeight - 20);

    chart.title = "Title";
    const CLogRect titled = chart.GetPlotRect(draw);
    // The chart title takes exactly one text height off the top and leaves the bottom edge where
    // it was.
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
    // A title this long is cut in the menu to its first 15 characters plus "...", giving "A rather
    // long d...". The first set has no title and appears as "Data set 1 of 2".
    chart.SetDataTitle(1, "A rather long data set title");
    const std::map<QString, int> ids = MenuIds(chart);

    // A sample of the menu, not a full list: the loop below looks up these paths and lets other
    // entries pass. Size items are numbered by their index in the list of choices, so size 8 is
    // TitleSize(0) and 48 is LabelSize(6).
    const std::map<QString, int> expected = {
        {"Grids / Major Horizontal Grids", Cmd::MajorHorizontalGrids},
        {"Grids / Minor Vertical Grids", Cmd::MinorVerticalGrids},
        {"Left Axis / Auto range", kLeft + AxisItem::AutoRange},
        {"Left Axis / Title size / 8", kLeft + AxisItem::TitleSize(0)},
        {"Left Axis / Label size / 48", kLeft + AxisItem::LabelSize(6)},
        {"Left Axis / Major ticks / Auto", kLeft + AxisItem::MajorTicksAuto},
        {"Left Axis / Major ticks / 10", kLeft + AxisItem::MajorTicks(10)},
        {"Left Axis / Minor ticks / 2", kLeft + AxisItem::MinorTicks(2)},
        {"Left Axis / Settings...", kLeft + Cmd::Settings},
        {"Bottom Axis / Minor ticks / Auto", kBottom + AxisItem::MinorTicksAuto},
        {"Data set 1 of 2 / XY Scatter", kFirst + DataItem::ChartType(CXYChart::kScatter)},
        {"Data set 1 of 2 / Histogram", kFirst + DataItem::ChartType(CXYChart::kHistogram)},
        {"Data set 1 of 2 / Line size / 1", kFirst + DataItem::LineSize(1)},
        {"Data set 1 of 2 / Line size / 10", kFirst + DataItem::LineSize(10)},
        {"Data set 1 of 2 / Dash-Dot-Dot _ . .", kFirst + DataItem::LineStyle(4)},
        {"Data set 1 of 2 / Markers / X marker", kFirst + DataItem::MarkerShape(4)},
        {"Data set 1 of 2 / Markers / Filled marker", kFirst + DataItem::FilledMarker},
        {"Data set 1 of 2 / Markers / Marker size / 80", kFirst + DataItem::MarkerSize(80)},
        {"Data set 1 of 2 / Markers / Mark every point", kFirst + DataItem::MarkEveryPoint},
        {"Data set 1 of 2 / Markers / Mark every 10 points", kFirst + DataItem::MarkEveryN},
        {"Data set 1 of 2 / Markers / Mark 10 points", kFirst + DataItem::MarkTotal},
        {"A rather long d... / Settings...", kSecond + Cmd::Settings},
        {"Settings...", Cmd::PlotSettings},
    };
    for (const auto& [path, id] : expected) {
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
    // The axis menus have a "24" of their own. This finds the chart's because its "Title size"
    // sub-menu comes before the axes and the search returns the first match.
    const QAction* size24 = FindAction(menu, "24");
    ASSERT_NE(size24, nullptr);
    EXPECT_EQ(size24->data().toInt(), Cmd::TitleSize(4)); // kFontSizeChoices[4] is 24
    EXPECT_TRUE(size24->isChecked());
    EXPECT_EQ(menu.actions().size(),
              10); // grids, title size, separator, 2 axes, separator, 2 sets, separator, settings
}

TEST(ChartMenu, TicksShowCurrentValues) {
    CXYChart chart;
    SetUpAxes(chart, 20, 20000, -40, 25, false);
    AddCurve(chart);
    // The values must be set before BuildMenu, since the check marks are read from the finished
    // menu.
    chart.majorVerticalGrids = true;
    // Seven markers in total is not the usual ten, so the menu text has to follow the value: it
    // becomes "Mark 7 points", while the command stays MarkTotal.
    chart.Attributes(0).markerFrequency = -7;
    chart.AxisAt(kAxisLeft)->minorTicks = 4;
    QMenu menu;
    chart.BuildMenu(menu);
    auto checkedIds = [](const QMenu& m) {
        std::vector<int> ids;
        // A std::function, because the lambda has to call itself by name to go down into
        // sub-menus.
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
    // The left axis: a 24 point title (kFontSizeChoices[4]), "4" major ticks (the 3 between the
    // ends, plus one) and 4 minor ones; the data set: lines of size 1, solid, no markers.
    for (int id :
         {Cmd::MajorVerticalGrids, kLeft + AxisItem::TitleSize(4), kLeft + AxisItem::MajorTicks(4),
          kLeft + AxisItem::MinorTicks(4), kFirst + DataItem::ChartType(CXYChart::kLine),
          kFirst + DataItem::LineSize(1), kFirst + DataItem::LineStyle(0), kFirst + DataItem::MarkerShape(0),
          kFirst + DataItem::MarkerSize(10), kFirst + DataItem::MarkTotal})
        EXPECT_NE(std::find(checked.begin(), checked.end(), id), checked.end()) << id;
    // The alternatives to the items above must stay unchecked: the axis has a user range and fixed
    // tick counts, and a negative marker frequency is neither "every point" nor "every n points".
    for (int id :
         {Cmd::MajorHorizontalGrids, kLeft + AxisItem::AutoRange, kLeft + AxisItem::MajorTicksAuto,
          kLeft + AxisItem::MinorTicksAuto, kFirst + DataItem::MarkEveryPoint, kFirst + DataItem::MarkEveryN})
        EXPECT_EQ(std::find(checked.begin(), checked.end(), id), checked.end()) << id;
    EXPECT_NE(FindAction(menu, "Mark 7 points"), nullptr);
}

// Sends command numbers straight to MenuCommand without a menu, and checks both the state they
// change and the result that tells the caller whether to redraw.
TEST(ChartMenu, CommandsCalledDirectly) {
    CXYChart chart;
    SetUpAxes(chart, 20, 20000, -40, 25, true);
    AddCurve(chart);
    AddCurve(chart);

    EXPECT_EQ(chart.MenuCommand(Cmd::MinorHorizontalGrids), CChart::kRedraw);
    EXPECT_TRUE(chart.minorHorizontalGrids);
    EXPECT_EQ(chart.MenuCommand(Cmd::MinorHorizontalGrids),
              CChart::kRedraw); // twice: back as it was, redrawn both times
    EXPECT_FALSE(chart.minorHorizontalGrids);
    EXPECT_EQ(chart.MenuCommand(Cmd::MajorHorizontalGrids), CChart::kRedraw);
    EXPECT_TRUE(chart.majorHorizontalGrids);
    EXPECT_EQ(chart.MenuCommand(Cmd::TitleSize(6)), CChart::kRedraw);
    EXPECT_EQ(chart.titleFont.size, 48);

    EXPECT_EQ(chart.MenuCommand(kLeft + AxisItem::AutoRange), CChart::kRedraw);
    EXPECT_FALSE(chart.AxisAt(kAxisLeft)->userRange);
    // The menu counts intervals while the axis stores the ticks between its ends, so choosing 2
    // stores 1. This is the reverse of the 3 stored ticks that show as "4" in the menu.
    EXPECT_EQ(chart.MenuCommand(kBottom + AxisItem::MajorTicks(2)), CChart::kRedraw);
    EXPECT_EQ(chart.AxisAt(kAxisBottom)->majorTicks, 1);

    // The commands run in this order on the same data set and their effects add up. MarkEveryN
    // depends on the frequency before it: the default -10 gives 10, and after MarkEveryPoint has
    // set 1 it gives 10 again.
    const struct {
        int id;
        std::function<bool(const CDataAttributes&)> holds;
    } data[] = {
        {kSecond + DataItem::ChartType(CXYChart::kScatter),
         [](const CDataAttributes& a) { return a.chartType == CXYChart::kScatter; }},
        {kSecond + DataItem::LineSize(10), [](const CDataAttributes& a) { return a.lineSize == 10; }},
        {kSecond + DataItem::LineStyle(2), [](const CDataAttributes& a) { return a.lineStyle == 2; }},
        {kSecond + DataItem::MarkerShape(2), [](const CDataAttributes& a) { return a.markerShape == 2; }},
        {kSecond + DataItem::FilledMarker, [](const CDataAttributes& a) { return a.filledMarker; }},
        {kSecond + DataItem::MarkerSize(30), [](const CDataAttributes& a) { return a.markerSize == 30; }},
        {kSecond + DataItem::MarkEveryN, [](const CDataAttributes& a) { return a.markerFrequency == 10; }},
        {kSecond + DataItem::MarkTotal, [](const CDataAttributes& a) { return a.markerFrequency == -10; }},
        {kSecond + DataItem::MarkEveryPoint, [](const CDataAttributes& a) { return a.markerFrequency == 1; }},
        {kSecond + DataItem::MarkEveryN,
         [](const CDataAttributes& a) { return a.markerFrequency == 10; }}, // |f| = 1 offers 10
    };
    for (const auto& c : data) {
        EXPECT_EQ(chart.MenuCommand(c.id), CChart::kRedraw) << c.id;
        // The ids are built on kSecond, so their effect must show in slot 1.
        EXPECT_TRUE(c.holds(chart.Attributes(1))) << c.id;
    }
    EXPECT_EQ(chart.Attributes(0).chartType, CXYChart::kLine); // the other set is untouched

    // The gaps between the chart's numbers, items past an axis's or a data set's
    // last, a third axis and a third data set that do not exist.
    const int foreigners[] = {0,
                              Cmd::MinorVerticalGrids + 1,
                              Cmd::TitleSize(0) - 1,
                              Cmd::TitleSize(6) + 1,
                              kLeft + AxisItem::MinorTicks(10) + 1,
                              Cmd::Axis(2),
                              Cmd::Axis(CChart::kMaxAxes),
                              kFirst + DataItem::LineSize(0),
                              kFirst + DataItem::LineSize(10) + 1,
                              kFirst + DataItem::MarkTotal + 2,
                              Cmd::DataSet(2),
                              CChart::kFirstCallerCommand - 1};
    // A number inside the chart's range that matches no existing item must be reported as
    // kNotChartCommand, not passed back as if it were the caller's.
    for (int foreign : foreigners)
        EXPECT_EQ(chart.MenuCommand(foreign), CChart::kNotChartCommand) << foreign;
    // Numbers from kFirstCallerCommand on belong to the caller and come back unchanged, so the
    // caller can act on the result directly.
    EXPECT_EQ(chart.MenuCommand(CChart::kFirstCallerCommand), CChart::kFirstCallerCommand);
    EXPECT_EQ(chart.MenuCommand(4711), 4711);

    CChart base;
    EXPECT_EQ(base.MenuCommand(Cmd::MajorHorizontalGrids), CChart::kUnchanged);
    // The base class opens no menu: nothing is scheduled here to close one, so the call has to
    // return by itself.
    EXPECT_EQ(base.InteractiveMenu(nullptr, QPoint()), CChart::kUnchanged);
}

TEST(ChartConversions, DataAndScreenAgreeWithTheLastDrawing) {
    CXYChart chart;
    SetUpAxes(chart, 20, 20000, -40, 25, true);
    QPoint point;
    double x = 0, y = 0;
    // The conversions refer to the last drawing, so the chart has to be drawn once before they are
    // used.
    Render(chart, QSize(800, 400));
    const CLogRect plot = chart.GetPlotRect(chart.LastDrawnRect());
    // The minimum of both axes falls on the lower left corner of the plot, and further down the
    // maximum of both on the upper right.
    ASSERT_TRUE(chart.DataToScreen(20, -40, point));
    EXPECT_EQ(point, QPoint(plot.left, plot.bottom));
    ASSERT_TRUE(chart.DataToScreen(20000, 25, point));
    EXPECT_EQ(point, QPoint(plot.right, plot.top));
    ASSERT_TRUE(chart.ScreenToData(QPoint((plot.left + plot.right) / 2, plot.bottom), x, y));
    // Halfway along a logarithmic axis lies the geometric mean of its ends, sqrt(20 * 20000),
    // about 632, and not the arithmetic mean of 10010. The tolerance allows for the midpoint being
    // rounded to a whole unit.
    EXPECT_NEAR(x, std::sqrt(20.0 * 20000.0), 3);
    EXPECT_NEAR(y, -40, 1e-9);

    // There is no new drawing after this change, so the conversions must look at the axis's
    // present range and not only at what was last drawn.
    chart.AxisAt(kAxisLeft)->rangeMax = -40; // no width: nothing converts
    x = y = 123;
    EXPECT_FALSE(chart.ScreenToData(QPoint(0, 0), x, y));
    EXPECT_FALSE(chart.DataToScreen(1, 1, point));
    // A failed conversion leaves the output as it was; 123 is there only to make a write visible.
    EXPECT_EQ(x, 123);
}

namespace {

// Chooses an item of the context menu once it is up, as a user would with the
// keyboard: `path` leads through sub-menus to the item; an empty path dismisses it.
void ChooseFromMenu(const QStringList& path) {
    // Must be called before InteractiveMenu, which does not return until the menu closes. The
    // timer fires once the menu's event loop runs, and by then this function has returned, so the
    // path is captured by value.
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
            // Key presses act on the highlighted item, so it has to be made active first.
            menu->setActiveAction(item);
            if (i + 1 < path.size()) {
                // The right arrow opens the sub-menu, which then becomes the active popup. The
                // next step of the path must search that one, hence the new pointer.
                QTest::keyClick(menu, Qt::Key_Right);
                menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                ASSERT_NE(menu, nullptr);
            } else {
                // The last step of the path is a plain item; Return triggers it and closes the
                // menu, which lets InteractiveMenu return.
                QTest::keyClick(menu, Qt::Key_Return);
            }
        }
    });
}

} // namespace

TEST(ChartMenu, InteractiveMenuTellsItsOwnItemsFromTheCallers) {
    CXYChart chart;
    SetUpAxes(chart, 20, 20000, -40, 25, true);
    // Fills the chart to its limit, so that the highest data-set numbers are in use next to the
    // caller's own.
    for (int i = 0; i < CChart::kMaxDataSets; ++i)
        AddCurve(chart);
    QMenu own;
    own.addAction("Copy curve")->setData(CChart::kFirstCallerCommand);
    own.addAction("Something else")->setData(Cmd::TitleSize(0)); // a chart number, on the caller's item

    ChooseFromMenu({"Copy curve"});
    EXPECT_EQ(chart.InteractiveMenu(&own, nullptr, QPoint(10, 10)), CChart::kFirstCallerCommand);
    ChooseFromMenu({"Something else"});
    // The origin of the item counts, not just its number: the chart neither changes its title size
    // nor hands the number on.
    EXPECT_EQ(chart.InteractiveMenu(&own, nullptr, QPoint(10, 10)), CChart::kNotChartCommand);
    EXPECT_EQ(own.actions().size(), 2); // the caller's menu is left as it was

    // The twentieth data set's items have numbers of their own, below the caller's: from
    // the menu and as a command they reach the data set, and the caller's first number
    // stays the caller's with all twenty data sets in the chart.
    ChooseFromMenu({"Data set 20 of 20", "Histogram"});
    EXPECT_EQ(chart.InteractiveMenu(&own, nullptr, QPoint(10, 10)), CChart::kRedraw);
    EXPECT_EQ(chart.Attributes(19).chartType, CXYChart::kHistogram);
    // The neighbouring set keeps its default, so the number was not attributed to the wrong slot.
    EXPECT_EQ(chart.Attributes(18).chartType, CXYChart::kLine);
    const int lastSet = Cmd::DataSet(CChart::kMaxDataSets - 1);
    // With twenty sets the last base is DataSet(19), and its Settings item must still lie below
    // the caller's first number. Raising kMaxDataSets or widening a set's block of numbers can
    // break this.
    EXPECT_LT(lastSet + Cmd::Settings, CChart::kFirstCallerCommand);
    EXPECT_EQ(chart.MenuCommand(lastSet + Cmd::DataItem::ChartType(CXYChart::kScatter)), CChart::kRedraw);
    EXPECT_EQ(chart.Attributes(19).chartType, CXYChart::kScatter);
    EXPECT_EQ(chart.MenuCommand(CChart::kFirstCallerCommand), CChart::kFirstCallerCommand);
    // The caller's number passed through the chart without touching the last data set.
    EXPECT_EQ(chart.Attributes(19).chartType, CXYChart::kScatter);

    ChooseFromMenu({"Grids", "Major Vertical Grids"});
    // This form takes no caller's menu, so the popup holds only the chart's own items.
    EXPECT_EQ(chart.InteractiveMenu(nullptr, QPoint(10, 10)), CChart::kRedraw);
    EXPECT_TRUE(chart.majorVerticalGrids);

    ChooseFromMenu({});
    // Dismissing the menu counts as no change, so the caller has nothing to redraw.
    EXPECT_EQ(chart.InteractiveMenu(nullptr, QPoint(10, 10)), CChart::kUnchanged);
}
