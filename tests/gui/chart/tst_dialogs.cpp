// The chart's settings dialogs, driven through their real controls: what they
// show, what OK writes back, what Cancel leaves alone, Next/Previous,
// validation, colour swatches and font choosers.
#include "ChartTestSupport.h"

#include "chart/AxisSettings.h"
#include "chart/ChartPrompt.h"
#include "chart/ColorControl.h"
#include "chart/DataSettingsDialog.h"
#include "chart/PlotSettingsDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Answers for the choosers and a record of the validation messages.
class ScriptedPrompt final : public IChartPrompt {
public:
    // An empty optional stands for a user who cancels the chooser; a test fills it in to have the
    // next question answered.
    std::optional<QColor> colour;
    std::optional<CFontDescription> font;
    QStringList messages;
    // Counting the questions tells a cancelled chooser from one that never opened, since both
    // leave the colour as it was.
    int colourQuestions = 0;

    std::optional<QColor> ChooseColor(QWidget*, const QColor&) override {
        ++colourQuestions;
        return colour;
    }
    std::optional<CFontDescription> ChooseFont(QWidget*, const CFontDescription&) override { return font; }
    void ShowInvalid(QWidget*, const QString& message) override { messages << message; }
};

// Puts the scripted prompt in place for each test and takes it out again afterwards. The prompt is
// a member of the fixture, so the pointer must be withdrawn before the fixture is destroyed.
class ChartDialogs : public ::testing::Test {
protected:
    void SetUp() override { SetChartPrompt(&prompt); }
    void TearDown() override { SetChartPrompt(nullptr); }

    ScriptedPrompt prompt;
};

// Replaces the content of an edit field with real key strokes. Calling setText would not emit
// textEdited, and several tests depend on what the dialog does when the user types.
void Type(QWidget* edit, const QString& text) {
    auto* line = qobject_cast<QLineEdit*>(edit);
    ASSERT_NE(line, nullptr);
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Backspace);
    QTest::keyClicks(line, text);
}

// The placeholder keeps a control that does not exist apart from an edit field that is empty, and
// it shows up in the failure message.
QString Text(const CChartDialog& dialog, int id) {
    const auto* edit = dialog.Control<QLineEdit>(id);
    return edit != nullptr ? edit->text() : QStringLiteral("<missing>");
}

// A control that cannot be found counts as unchecked, so only a true result also proves that the
// id exists.
bool Checked(const CChartDialog& dialog, int id) {
    const auto* button = dialog.Control<QAbstractButton>(id);
    return button != nullptr && button->isChecked();
}

// A failed ASSERT leaves only this helper and the test carries on, so the id is printed to show
// which control was missing.
void Click(const CChartDialog& dialog, int id) {
    auto* button = dialog.Control<QAbstractButton>(id);
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

// Runs `act` on the chart dialog that a modal operation opens. When none
// opens, `opened` stays false and the safety timer ends any stray loop.
void OnModal(bool& opened, std::function<void(CChartDialog&)> act) {
    // Has to be called before the modal operation, which blocks until its dialog closes; the timer
    // then fires inside the dialog's event loop. The flag is captured by reference and must
    // outlive the timer, while the action is copied.
    QTimer::singleShot(0, [&opened, act] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<CChartDialog*>(widget);
                dialog != nullptr && dialog->isVisible()) {
                opened = true;
                act(*dialog);
                return;
            }
    });
}

CXYChart& TwoAxisChart(CXYChart& chart) {
    SetUpAxes(chart, 20, 20000, -40, 25, true);
    return chart;
}

} // namespace

TEST_F(ChartDialogs, AxisTickCountsAreShownAndStoredAsDescribed) {
    CXYChart chart;
    TwoAxisChart(chart);
    CAxisSettings dialog(chart, 1, nullptr); // the bottom axis, 9 ticks
    // The field shows one more than the stored major ticks: 9 appears as 10, and typing 5 below
    // stores 4.
    EXPECT_EQ(Text(dialog, 11023), "10");
    EXPECT_FALSE(Checked(dialog, 11025));
    EXPECT_EQ(Text(dialog, 11034), "2"); // 20 units = 2 mm
    EXPECT_EQ(dialog.Control<QGroupBox>(11022)->title(), "Axis 2 of 2, (bottom)");
    Type(dialog.Control(11023), "5");
    Click(dialog, CChartDialog::kOkId);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(chart.AxisAt(kAxisBottom)->majorTicks, 4);

    // Typing a count clears its "Auto" box; a checked box stores the count negated.
    chart.AxisAt(kAxisBottom)->majorTicks = -6;
    CAxisSettings again(chart, 1, nullptr);
    EXPECT_TRUE(Checked(again, 11025));
    Type(again.Control(11023), "8");
    EXPECT_FALSE(Checked(again, 11025));
    Click(again, 11025);
    Type(again.Control(11024), "3");
    Click(again, 11026);
    Click(again, CChartDialog::kOkId);
    // The typed 8 becomes 7, negated because "Auto" was checked again after typing. Minor ticks
    // have no such offset, so 3 is stored as -3.
    EXPECT_EQ(chart.AxisAt(kAxisBottom)->majorTicks, -7);
    EXPECT_EQ(chart.AxisAt(kAxisBottom)->minorTicks, -3);
}

TEST_F(ChartDialogs, AxisDialogAfterADrawingShowsTheForcedMinorTicks) {
    CXYChart chart;
    TwoAxisChart(chart);
    // The drawing must come before the dialogs are built, because the counts expected below are
    // those the axes hold after it: 10 without "Auto" on the left, 1 with "Auto" at the bottom.
    Render(chart, QSize(600, 300));
    CAxisSettings left(chart, 0, nullptr);
    EXPECT_EQ(Text(left, 11024), "10");
    EXPECT_FALSE(Checked(left, 11026));
    CAxisSettings bottom(chart, 1, nullptr);
    EXPECT_EQ(Text(bottom, 11024), "1");
    EXPECT_TRUE(Checked(bottom, 11026));
}

TEST_F(ChartDialogs, AxisNextPreviousCancelAndOk) {
    CXYChart chart;
    TwoAxisChart(chart);
    {
        CAxisSettings dialog(chart, 1, nullptr);
        Type(dialog.Control(11030), "Hz");
        // Leaving a page puts its input into the dialog's own copy of that axis. With two axes,
        // Next from index 1 leads to 0, and Previous from 0 leads back to 1.
        Click(dialog, 11021); // Next >> wraps to the first axis
        EXPECT_EQ(dialog.CurrentIndex(), 0);
        EXPECT_EQ(dialog.Control<QGroupBox>(11022)->title(), "Axis 1 of 2, (left)");
        Type(dialog.Control(11030), "Level");
        Click(dialog, 11020); // << Previous from the first goes to the last
        EXPECT_EQ(dialog.CurrentIndex(), 1);
        // The text comes back from the dialog's copy, as the chart itself has not been written to
        // yet.
        EXPECT_EQ(Text(dialog, 11030), "Hz");
        Click(dialog, CChartDialog::kCancelId);
    }
    // Both pages were edited and stepped through, yet neither title may reach the chart after
    // Cancel.
    EXPECT_TRUE(chart.AxisAt(kAxisLeft)->title.isEmpty());
    EXPECT_TRUE(chart.AxisAt(kAxisBottom)->title.isEmpty());

    CAxisSettings dialog(chart, 0, nullptr);
    Type(dialog.Control(11030), "dB");
    Type(dialog.Control(11029), "-60"); // typing a range clears its "Auto" box
    EXPECT_FALSE(Checked(dialog, 11027));
    Type(dialog.Control(11028), "6");
    Type(dialog.Control(11034), "5");
    // Next puts the left axis page into its copy, so the OK pressed later on the bottom axis page
    // writes both axes.
    Click(dialog, 11021);
    Type(dialog.Control(11030), "Frequency");
    Click(dialog, 11027);                   // back to an automatic range
    chart.AxisAt(kAxisLeft)->lineWidth = 3; // the dialog does not carry the pen width
    Click(dialog, CChartDialog::kOkId);
    const CAxis& left = *chart.AxisAt(kAxisLeft);
    EXPECT_EQ(left.title, "dB");
    EXPECT_TRUE(left.userRange);
    EXPECT_EQ(left.rangeMin, -60);
    EXPECT_EQ(left.rangeMax, 6);
    // The field is in millimetres and the chart stores tenths of them, so the typed 5 becomes 50.
    EXPECT_EQ(left.majorTickLength, 50);
    EXPECT_EQ(left.lineWidth, 3);
    EXPECT_EQ(chart.AxisAt(kAxisBottom)->title, "Frequency");
    EXPECT_FALSE(chart.AxisAt(kAxisBottom)->userRange);
    EXPECT_TRUE(chart.AxisAt(kAxisBottom)->IsLogarithmic()); // kept through the copies
}

TEST_F(ChartDialogs, BadInputKeepsTheDialogOpenOrSkipsTheCopy) {
    CXYChart chart;
    TwoAxisChart(chart);
    CAxisSettings dialog(chart, 0, nullptr);
    Type(dialog.Control(11023), "many");
    Click(dialog, CChartDialog::kOkId);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(prompt.messages.size(), 1);
    // After a refused OK the focus sits on the field at fault, so the user can correct it at once.
    EXPECT_EQ(dialog.focusWidget(), dialog.Control(11023));
    EXPECT_EQ(chart.AxisAt(kAxisLeft)->majorTicks, 3);

    // On Next the bad copy stays as it was and the dialog moves on.
    Type(dialog.Control(11030), "lost");
    Click(dialog, 11021);
    EXPECT_EQ(dialog.CurrentIndex(), 1);
    EXPECT_EQ(prompt.messages.size(), 2);
    // A page is taken over as a whole: the new title is fine by itself, but the unreadable tick
    // count next to it keeps both out of the copy.
    EXPECT_TRUE(dialog.Copy(0).title.isEmpty());
    EXPECT_EQ(dialog.Copy(0).majorTicks, 3);

    CXYChart plotted;
    TwoAxisChart(plotted);
    CPlotSettingsDialog plot(plotted, nullptr);
    // The largest width accepted is 1000, so 1001 is refused while 1000 passes below.
    Type(plot.Control(11057), "1001");
    Click(plot, CChartDialog::kOkId);
    EXPECT_NE(plot.result(), QDialog::Accepted);
    // The prompt belongs to the fixture, so its messages add up over all dialogs of the test: two
    // from the axis dialog and one from this one.
    EXPECT_EQ(prompt.messages.size(), 3);
    Type(plot.Control(11057), "1000");
    Type(plot.Control(11001), "x");
    Click(plot, CChartDialog::kOkId);
    EXPECT_NE(plot.result(), QDialog::Accepted);
    EXPECT_EQ(plot.focusWidget(), plot.Control(11001));
    // The width of 1000 was valid by now, but the bad range value in the same dialog must hold it
    // back too.
    EXPECT_EQ(plotted.majorGridWidth, 1); // nothing written before everything is valid
}

TEST_F(ChartDialogs, DataSettingsMappingsAndStepping) {
    CXYChart chart;
    TwoAxisChart(chart);
    AddPoints(chart, {20, 200}, {0, 1});
    chart.Attributes(0).markerSize = 25;
    {
        CDataSettingsDialog dialog(chart, 0, nullptr);
        EXPECT_EQ(dialog.Control<QGroupBox>(11054)->title(), "Data set 1 of 1");
        EXPECT_EQ(Text(dialog, 11043), "2");
        Click(dialog, 11052); // Next >> with a single data set stays on it
        EXPECT_EQ(dialog.CurrentIndex(), 0);
        Click(dialog, CChartDialog::kOkId);
    }
    // The marker size goes through whole millimetres: 25 is shown as 2 and written back as 20,
    // although nobody touched the field.
    EXPECT_EQ(chart.Attributes(0).markerSize, 20);

    CDataSettingsDialog dialog(chart, 0, nullptr);
    auto* shapes = dialog.Control<QComboBox>(11050);
    EXPECT_EQ(shapes->itemText(3), "Circle");
    // The list has its own order of shapes, so the position is not the stored value: entry 3, the
    // circle, is stored as shape 1. Line styles, in contrast, are stored by their position.
    shapes->setCurrentIndex(3);
    dialog.Control<QComboBox>(11051)->setCurrentIndex(2);
    dialog.Control<QComboBox>(50001)->setCurrentIndex(4);
    Type(dialog.Control(11036), "Response");
    Type(dialog.Control(11058), "3");
    Click(dialog, 50000);
    Click(dialog, CChartDialog::kOkId);
    const CDataAttributes& a = chart.Attributes(0);
    EXPECT_EQ(a.markerShape, 1);
    EXPECT_EQ(a.chartType, CXYChart::kHistogram);
    EXPECT_EQ(a.lineStyle, 4);
    EXPECT_EQ(a.lineSize, 3);
    EXPECT_TRUE(a.filledMarker);
    EXPECT_EQ(chart.DataTitle(0), "Response");

    CDataSettingsDialog shown(chart, 0, nullptr);
    // Opening the dialog again checks the way back, from the stored shape 1 to list entry 3.
    EXPECT_EQ(shown.Control<QComboBox>(11050)->currentIndex(), 3);
}

TEST_F(ChartDialogs, MarkerFrequencyRadioButtons) {
    // Frequencies 1 and 0 both select the first button, a positive number above 1 selects "every"
    // and a negative one the total. The field that does not apply shows 10 rather than staying
    // empty.
    const struct {
        int frequency;
        int checked;
        const char* every;
        const char* total;
    } cases[] = {
        {1, 11044, "10", "10"}, {0, 11044, "10", "10"}, {5, 11045, "5", "10"}, {-7, 11047, "10", "7"}};
    for (const auto& c : cases) {
        CXYChart chart;
        AddPoints(chart, {1, 2}, {1, 2});
        chart.Attributes(0).markerFrequency = c.frequency;
        CDataSettingsDialog dialog(chart, 0, nullptr);
        // Going through all three buttons makes sure that exactly one of them is on.
        for (int id : {11044, 11045, 11047})
            EXPECT_EQ(Checked(dialog, id), id == c.checked) << c.frequency << " radio " << id;
        EXPECT_EQ(Text(dialog, 11046), c.every) << c.frequency;
        EXPECT_EQ(Text(dialog, 11048), c.total) << c.frequency;
    }

    CXYChart chart;
    AddPoints(chart, {1, 2}, {1, 2});
    AddPoints(chart, {1, 2}, {1, 2});
    CDataSettingsDialog dialog(chart, 0, nullptr);
    Type(dialog.Control(11046), "4"); // typing in "Every" chooses it
    EXPECT_TRUE(Checked(dialog, 11045));
    Click(dialog, 11052);
    EXPECT_EQ(dialog.Control<QGroupBox>(11054)->title(), "Data set 2 of 2");
    Type(dialog.Control(11048), "25");
    EXPECT_TRUE(Checked(dialog, 11047));
    EXPECT_FALSE(Checked(dialog, 11044));
    // Going back stores the total of 25 for the second data set and must bring up the 4 typed for
    // the first one.
    Click(dialog, 11053);
    EXPECT_EQ(Text(dialog, 11046), "4");
    Click(dialog, 11044);
    EXPECT_FALSE(Checked(dialog, 11045));
    Click(dialog, CChartDialog::kOkId);
    // The first button was chosen last, so it decides and the 4 in the "every" field is dropped.
    // The total of 25 is stored as a negative number.
    EXPECT_EQ(chart.Attributes(0).markerFrequency, 1);
    EXPECT_EQ(chart.Attributes(1).markerFrequency, -25);
}

TEST_F(ChartDialogs, PlotSettingsLoadsRangesAndWritesOnlyOnOk) {
    CXYChart chart;
    TwoAxisChart(chart);
    // An automatic, linear bottom axis makes the dialog work out the range from the data. For x
    // from 0 to 1000 it shows 0 to 1200, while the left axis shows the fixed limits it was given.
    chart.AxisAt(kAxisBottom)->userRange = false;
    chart.AxisAt(kAxisBottom)->SetLogarithmic(false);
    AddPoints(chart, {0, 1000}, {0, 1});
    chart.title = "Graph";
    {
        CPlotSettingsDialog dialog(chart, nullptr);
        EXPECT_EQ(Text(dialog, 11001), "0"); // the range the chart would plot now
        EXPECT_EQ(Text(dialog, 11002), "1200");
        EXPECT_TRUE(Checked(dialog, 11005));
        EXPECT_EQ(Text(dialog, 11003), "-40");
        EXPECT_FALSE(Checked(dialog, 11006));
        EXPECT_EQ(dialog.Control<QLabel>(11017)->text(), "36 point Arial");
        EXPECT_EQ(dialog.Control<QComboBox>(50003)->currentIndex(), 2);
        Click(dialog, 11007);
        Type(dialog.Control(11016), "Changed");
        Click(dialog, CChartDialog::kCancelId);
    }
    // The grid box and the title were both changed before Cancel, and neither change may show in
    // the chart.
    EXPECT_FALSE(chart.majorHorizontalGrids);
    EXPECT_EQ(chart.title, "Graph");

    CPlotSettingsDialog dialog(chart, nullptr);
    Click(dialog, 11007);
    Click(dialog, 11010);
    Type(dialog.Control(11058), "4");
    dialog.Control<QComboBox>(50002)->setCurrentIndex(1);
    Type(dialog.Control(11016), "Changed");
    Type(dialog.Control(11002), "500"); // typing clears the x "Auto" box
    EXPECT_FALSE(Checked(dialog, 11005));
    // The left axis starts with a fixed range, so its "Auto" box is clear and one click turns it
    // on.
    Click(dialog, 11006); // level range back to automatic
    prompt.font = CFontDescription{"Courier", 20, 400};
    Click(dialog, 11018);
    EXPECT_EQ(dialog.Control<QLabel>(11017)->text(), "20 point Courier");
    // The chosen font shows in the dialog's label straight away, but the chart keeps its old one
    // until OK.
    EXPECT_EQ(chart.titleFont.size, 36); // not before OK
    Click(dialog, CChartDialog::kOkId);
    EXPECT_TRUE(chart.majorHorizontalGrids);
    EXPECT_TRUE(chart.minorVerticalGrids);
    EXPECT_EQ(chart.minorGridWidth, 4);
    EXPECT_EQ(chart.majorGridStyle, 1);
    EXPECT_EQ(chart.title, "Changed");
    EXPECT_EQ(chart.titleFont.faceName, "Courier");
    EXPECT_EQ(chart.titleFont.size, 20);
    // Typing one limit is enough to turn the automatic range of the bottom axis into a fixed one.
    EXPECT_TRUE(chart.AxisAt(kAxisBottom)->userRange);
    EXPECT_EQ(chart.AxisAt(kAxisBottom)->rangeMax, 500);
    EXPECT_FALSE(chart.AxisAt(kAxisLeft)->userRange);
}

TEST_F(ChartDialogs, ColourSwatchAsksOnDoubleClick) {
    CXYChart chart;
    AddPoints(chart, {1, 2}, {1, 2});
    CDataSettingsDialog dialog(chart, 0, nullptr);
    auto* swatch = dialog.Control<CColorControl>(11038);
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(swatch->GetColor(), QColor(255, 255, 255));
    // The prompt has no colour set yet, so the question is asked once and the swatch has to keep
    // its white.
    QTest::mouseDClick(swatch, Qt::LeftButton); // the user cancels the chooser
    EXPECT_EQ(prompt.colourQuestions, 1);
    EXPECT_EQ(swatch->GetColor(), QColor(255, 255, 255));
    prompt.colour = QColor(28, 134, 238);
    QTest::mouseDClick(swatch, Qt::RightButton);
    EXPECT_EQ(prompt.colourQuestions, 1); // only the left button asks
    QTest::mouseDClick(swatch, Qt::LeftButton);
    EXPECT_EQ(swatch->GetColor(), QColor(28, 134, 238));
    // The new colour has lived only in the dialog so far; OK is what carries it into the data set.
    Click(dialog, CChartDialog::kOkId);
    EXPECT_EQ(chart.Attributes(0).color, QColor(28, 134, 238));

    // The swatch paints its colour.
    swatch->resize(40, 20);
    // Grabbing renders the widget without a visible window. Pixel (20, 10) is the centre of the 40
    // by 20 swatch, away from anything drawn along its edge.
    const QImage painted = swatch->grab().toImage();
    EXPECT_EQ(painted.pixelColor(20, 10), QColor(28, 134, 238));
}

TEST_F(ChartDialogs, ChartOperationsRunTheDialogsModally) {
    CXYChart chart;
    TwoAxisChart(chart);
    AddPoints(chart, {20, 200}, {0, 1});
    // Commands 199, 1199 and 999 open the settings of the left axis, the first data set and the
    // whole plot. OK asks for a redraw even when nothing was edited, and Cancel reports no change.
    const struct {
        int command;
        int button;
        int result;
    } cases[] = {
        {199, CChartDialog::kOkId, CChart::kRedraw},  {199, CChartDialog::kCancelId, CChart::kUnchanged},
        {1199, CChartDialog::kOkId, CChart::kRedraw}, {1199, CChartDialog::kCancelId, CChart::kUnchanged},
        {999, CChartDialog::kOkId, CChart::kRedraw},  {999, CChartDialog::kCancelId, CChart::kUnchanged},
    };
    for (const auto& c : cases) {
        bool opened = false;
        // The click has to be queued before the command runs, as MenuCommand returns only after
        // the dialog has closed.
        OnModal(opened, [&c](CChartDialog& dialog) { Click(dialog, c.button); });
        EXPECT_EQ(chart.MenuCommand(c.command), c.result) << c.command;
        EXPECT_TRUE(opened) << c.command;
    }
    bool opened = false;
    OnModal(opened, [](CChartDialog& dialog) { Click(dialog, CChartDialog::kOkId); });
    // The argument is the index of the bottom axis; the result of 1 stands for a dialog closed
    // with OK.
    EXPECT_EQ(chart.AxisSettings(1), 1);
    EXPECT_TRUE(opened);

    // No dialog for a data set that does not exist.
    opened = false;
    // Should a dialog open against expectation, rejecting it ends its event loop, and the test
    // fails instead of hanging.
    OnModal(opened, [](CChartDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(chart.DataSettings(1), 0);
    EXPECT_EQ(chart.DataSettings(-1), 0);
    // No modal loop has run, so the queued timer is still waiting. Processing events lets it look
    // for a dialog while the flag is still in scope; without this the check below would hold
    // without having tested anything.
    QApplication::processEvents();
    EXPECT_FALSE(opened);
}
