// The chart's settings dialogs, driven through their real controls: what they
// show, what OK writes back, what Cancel leaves alone, Next/Previous,
// validation, colour swatches and font choosers.
#include "ChartTestSupport.h"

#include "chart/AxisSettings.h"
#include "chart/AxisSettingsIds.h"
#include "chart/ChartCommands.h"
#include "chart/ChartPrompt.h"
#include "chart/ColorControl.h"
#include "chart/DataSettingsDialog.h"
#include "chart/DataSettingsIds.h"
#include "chart/PlotSettingsDialog.h"
#include "chart/PlotSettingsIds.h"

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

namespace AxisId = AxisSettingsId;
namespace PlotId = PlotSettingsId;
namespace DataId = DataSettingsId;
namespace Cmd = ChartCommand;

// Answers for the choosers and a record of the validation messages.
class ScriptedPrompt final : public IChartPrompt {
public:
    // Empty means the user cancelled the chooser. A test fills it in to have the next question
    // answered with that colour, and the same holds for the font below.
    std::optional<QColor> colour;
    std::optional<CFontDescription> font;
    // Messages pile up for the whole test and are not cleared between dialogs, so the sizes a test
    // expects are running totals.
    QStringList messages;
    int colourQuestions = 0;

    std::optional<QColor> ChooseColor(QWidget*, const QColor&) override {
        // Counted before the answer is known, so a cancelled chooser counts as a question too.
        ++colourQuestions;
        return colour;
    }
    std::optional<CFontDescription> ChooseFont(QWidget*, const CFontDescription&) override { return font; }
    void ShowInvalid(QWidget*, const QString& message) override { messages << message; }
};

// Puts a scripted prompt in place of the real choosers and message boxes, which would otherwise
// wait for a user. GoogleTest builds a new fixture for each test, so answers and counts start
// empty every time.
class ChartDialogs : public ::testing::Test {
protected:
    void SetUp() override { SetChartPrompt(&prompt); }
    // The prompt is a member and dies with the fixture, so the global pointer to it has to be
    // cleared first.
    void TearDown() override { SetChartPrompt(nullptr); }

    ScriptedPrompt prompt;
};

// Replaces the text of a line edit by key events rather than setText(), because QLineEdit reports
// only user edits through textEdited, and the tests depend on what the dialogs do when someone
// types. A failed ASSERT leaves just this helper; the calling test goes on.
void Type(QWidget* edit, const QString& text) {
    auto* line = qobject_cast<QLineEdit*>(edit);
    ASSERT_NE(line, nullptr);
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Backspace);
    QTest::keyClicks(line, text);
}

// A missing control gives a text that no expectation uses, so the comparison fails with a readable
// value instead of crashing on a null pointer.
QString Text(const CChartDialog& dialog, int id) {
    const auto* edit = dialog.Control<QLineEdit>(id);
    return edit != nullptr ? edit->text() : QStringLiteral("<missing>");
}

// Works for check boxes and radio buttons alike. A control that is not found reads as unchecked,
// so only an expected true also proves that it exists.
bool Checked(const CChartDialog& dialog, int id) {
    const auto* button = dialog.Control<QAbstractButton>(id);
    return button != nullptr && button->isChecked();
}

// Clicks the middle of any button kind: OK and Cancel, check boxes, which toggle, and radio
// buttons. Whether a click on a check box sets or clears it therefore depends on its state before.
void Click(const CChartDialog& dialog, int id) {
    auto* button = dialog.Control<QAbstractButton>(id);
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

// Runs `act` on the chart dialog that a modal operation opens. When none
// opens, `opened` stays false and the safety timer ends any stray loop.
void OnModal(bool& opened, std::function<void(CChartDialog&)> act) {
    // The zero timer fires only when an event loop runs, normally the one the modal dialog starts,
    // so this must be called before the blocking operation. `act` is copied but `opened` is held
    // by reference: it has to live until the timer has fired.
    QTimer::singleShot(0, [&opened, act] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<CChartDialog*>(widget);
                dialog != nullptr && dialog->isVisible()) {
                opened = true;
                act(*dialog);
                // One dialog is enough, and `act` has usually closed it, so the list of widgets is
                // not walked any further.
                return;
            }
    });
}

// Gives the chart a left axis from -40 to 25 and a logarithmic bottom axis from 20 to 20000. In
// the axis dialog the left one is index 0 and the bottom one index 1.
CXYChart& TwoAxisChart(CXYChart& chart) {
    SetUpAxes(chart, 20, 20000, -40, 25, true);
    return chart;
}

} // namespace

TEST_F(ChartDialogs, AxisTickCountsAreShownAndStoredAsDescribed) {
    CXYChart chart;
    TwoAxisChart(chart);
    CAxisSettings dialog(chart, 1, nullptr); // the bottom axis, 9 ticks
    // The major field shows one more than the stored count: 9 ticks read as 10, and the 5 typed
    // below is stored as 4.
    EXPECT_EQ(Text(dialog, AxisId::MajorCount), "10");
    EXPECT_FALSE(Checked(dialog, AxisId::MajorAuto));
    EXPECT_EQ(Text(dialog, AxisId::MajorLength), "2"); // 20 units = 2 mm
    EXPECT_EQ(dialog.Control<QGroupBox>(AxisId::Frame)->title(), "Axis 2 of 2, (bottom)");
    Type(dialog.Control(AxisId::MajorCount), "5");
    // The dialog is never run with exec(); clicking OK on it still validates, writes back and sets
    // the result.
    Click(dialog, CChartDialog::kOkId);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(chart.AxisAt(kAxisBottom)->majorTicks, 4);

    // Typing a count clears its "Auto" box; a checked box stores the count negated.
    chart.AxisAt(kAxisBottom)->majorTicks = -6;
    CAxisSettings again(chart, 1, nullptr);
    EXPECT_TRUE(Checked(again, AxisId::MajorAuto));
    Type(again.Control(AxisId::MajorCount), "8");
    EXPECT_FALSE(Checked(again, AxisId::MajorAuto));
    // The order matters: typing has just cleared the box, so this click checks it again and the
    // count is stored as automatic.
    Click(again, AxisId::MajorAuto);
    Type(again.Control(AxisId::MinorCount), "3");
    Click(again, AxisId::MinorAuto);
    Click(again, CChartDialog::kOkId);
    // The 8 typed becomes 7 ticks, negated for "Auto". The minor count has no such offset, so 3 is
    // stored as -3.
    EXPECT_EQ(chart.AxisAt(kAxisBottom)->majorTicks, -7);
    EXPECT_EQ(chart.AxisAt(kAxisBottom)->minorTicks, -3);
}

TEST_F(ChartDialogs, AxisDialogAfterADrawingShowsTheForcedMinorTicks) {
    CXYChart chart;
    TwoAxisChart(chart);
    Render(chart, QSize(600, 300));
    // Built after the drawing, so the fields show what the axes hold once it is done: a fixed 10
    // on the left and an automatic 1 at the bottom.
    CAxisSettings left(chart, 0, nullptr);
    EXPECT_EQ(Text(left, AxisId::MinorCount), "10");
    EXPECT_FALSE(Checked(left, AxisId::MinorAuto));
    CAxisSettings bottom(chart, 1, nullptr);
    EXPECT_EQ(Text(bottom, AxisId::MinorCount), "1");
    EXPECT_TRUE(Checked(bottom, AxisId::MinorAuto));
}

TEST_F(ChartDialogs, AxisNextPreviousCancelAndOk) {
    CXYChart chart;
    TwoAxisChart(chart);
    {
        CAxisSettings dialog(chart, 1, nullptr);
        Type(dialog.Control(AxisId::Title), "Hz");
        Click(dialog, AxisId::Next); // Next >> wraps to the first axis
        EXPECT_EQ(dialog.CurrentIndex(), 0);
        EXPECT_EQ(dialog.Control<QGroupBox>(AxisId::Frame)->title(), "Axis 1 of 2, (left)");
        Type(dialog.Control(AxisId::Title), "Level");
        Click(dialog, AxisId::Previous); // << Previous from the first goes to the last
        EXPECT_EQ(dialog.CurrentIndex(), 1);
        // Leaving a page keeps its edits in the dialog's own copy of that axis, so "Hz" is back
        // after the round trip although the chart has not been touched.
        EXPECT_EQ(Text(dialog, AxisId::Title), "Hz");
        Click(dialog, CChartDialog::kCancelId);
    }
    EXPECT_TRUE(chart.AxisAt(kAxisLeft)->title.isEmpty());
    EXPECT_TRUE(chart.AxisAt(kAxisBottom)->title.isEmpty());

    CAxisSettings dialog(chart, 0, nullptr);
    Type(dialog.Control(AxisId::Title), "dB");
    Type(dialog.Control(AxisId::RangeMin), "-60"); // typing a range clears its "Auto" box
    EXPECT_FALSE(Checked(dialog, AxisId::RangeAuto));
    Type(dialog.Control(AxisId::RangeMax), "6");
    Type(dialog.Control(AxisId::MajorLength), "5");
    Click(dialog, AxisId::Next);
    Type(dialog.Control(AxisId::Title), "Frequency");
    // The bottom axis starts with a fixed range, so one click checks the box.
    Click(dialog, AxisId::RangeAuto);       // back to an automatic range
    // Changed behind the open dialog on purpose. If OK wrote back whole axes, the older copy would
    // overwrite this 3.
    chart.AxisAt(kAxisLeft)->lineWidth = 3; // the dialog does not carry the pen width
    Click(dialog, CChartDialog::kOkId);
    const CAxis& left = *chart.AxisAt(kAxisLeft);
    EXPECT_EQ(left.title, "dB");
    EXPECT_TRUE(left.userRange);
    EXPECT_EQ(left.rangeMin, -60);
    EXPECT_EQ(left.rangeMax, 6);
    // Lengths are typed in millimetres and stored in tenths: 5 becomes 50.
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
    // Not a number, so OK must refuse: one message, the focus on the faulty field and the chart's
    // own count of 3 unchanged.
    Type(dialog.Control(AxisId::MajorCount), "many");
    Click(dialog, CChartDialog::kOkId);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(prompt.messages.size(), 1);
    EXPECT_EQ(dialog.focusWidget(), dialog.Control(AxisId::MajorCount));
    EXPECT_EQ(chart.AxisAt(kAxisLeft)->majorTicks, 3);

    // On Next the bad copy stays as it was and the dialog moves on.
    Type(dialog.Control(AxisId::Title), "lost");
    // "many" is still in the count field, so this page fails again and gives the second message.
    // The page is stored as a whole or not at all, which is why the valid title is dropped with
    // it.
    Click(dialog, AxisId::Next);
    EXPECT_EQ(dialog.CurrentIndex(), 1);
    EXPECT_EQ(prompt.messages.size(), 2);
    EXPECT_TRUE(dialog.Copy(0).title.isEmpty());
    EXPECT_EQ(dialog.Copy(0).majorTicks, 3);

    CXYChart plotted;
    TwoAxisChart(plotted);
    CPlotSettingsDialog plot(plotted, nullptr);
    // Just above the accepted limit. The 1000 typed next passes, as the focus then lands on the x
    // minimum instead.
    Type(plot.Control(PlotId::MajorSize), "1001");
    Click(plot, CChartDialog::kOkId);
    EXPECT_NE(plot.result(), QDialog::Accepted);
    EXPECT_EQ(prompt.messages.size(), 3);
    Type(plot.Control(PlotId::MajorSize), "1000");
    Type(plot.Control(PlotId::XMin), "x");
    Click(plot, CChartDialog::kOkId);
    EXPECT_NE(plot.result(), QDialog::Accepted);
    EXPECT_EQ(plot.focusWidget(), plot.Control(PlotId::XMin));
    // The size of 1000 was valid by then, but the bad x minimum held back the whole write, so the
    // old width of 1 remains.
    EXPECT_EQ(plotted.majorGridWidth, 1); // nothing written before everything is valid
}

TEST_F(ChartDialogs, DataSettingsMappingsAndStepping) {
    CXYChart chart;
    TwoAxisChart(chart);
    AddPoints(chart, {20, 200}, {0, 1});
    // Marker sizes are stored in tenths of a millimetre and shown in whole ones: 25 reads as "2",
    // and OK without any edit writes back 2 * 10 = 20.
    chart.Attributes(0).markerSize = 25;
    {
        CDataSettingsDialog dialog(chart, 0, nullptr);
        EXPECT_EQ(dialog.Control<QGroupBox>(DataId::Frame)->title(), "Data set 1 of 1");
        EXPECT_EQ(Text(dialog, DataId::MarkerSize), "2");
        Click(dialog, DataId::Next); // Next >> with a single data set stays on it
        EXPECT_EQ(dialog.CurrentIndex(), 0);
        Click(dialog, CChartDialog::kOkId);
    }
    EXPECT_EQ(chart.Attributes(0).markerSize, 20);

    CDataSettingsDialog dialog(chart, 0, nullptr);
    auto* shapes = dialog.Control<QComboBox>(DataId::MarkerShape);
    EXPECT_EQ(shapes->itemText(3), "Circle");
    // The position in the list is not the stored number: "Circle" is entry 3 but is stored as
    // shape 1. The line style below is stored as its index.
    shapes->setCurrentIndex(3);
    dialog.Control<QComboBox>(DataId::ChartType)->setCurrentIndex(2);
    dialog.Control<QComboBox>(DataId::LineStyle)->setCurrentIndex(4);
    Type(dialog.Control(DataId::Title), "Response");
    Type(dialog.Control(DataId::LineSize), "3");
    Click(dialog, DataId::Filled);
    Click(dialog, CChartDialog::kOkId);
    const CDataAttributes& a = chart.Attributes(0);
    EXPECT_EQ(a.markerShape, 1);
    EXPECT_EQ(a.chartType, CXYChart::kHistogram);
    EXPECT_EQ(a.lineStyle, 4);
    EXPECT_EQ(a.lineSize, 3);
    EXPECT_TRUE(a.filledMarker);
    EXPECT_EQ(chart.DataTitle(0), "Response");

    // A new dialog has to map the stored shape 1 back to entry 3.
    CDataSettingsDialog shown(chart, 0, nullptr);
    EXPECT_EQ(shown.Control<QComboBox>(DataId::MarkerShape)->currentIndex(), 3);
}

TEST_F(ChartDialogs, MarkerFrequencyRadioButtons) {
    // One number holds all three choices: 0 and 1 mark every point, a larger n marks every nth,
    // and a negative one gives the total, so -7 is a total of 7. The count fields that are not in
    // use show 10.
    const struct {
        int frequency;
        int checked;
        const char* every;
        const char* total;
    } cases[] = {{1, DataId::EveryPoint, "10", "10"},
                 {0, DataId::EveryPoint, "10", "10"},
                 {5, DataId::Every, "5", "10"},
                 {-7, DataId::Total, "10", "7"}};
    for (const auto& c : cases) {
        CXYChart chart;
        AddPoints(chart, {1, 2}, {1, 2});
        chart.Attributes(0).markerFrequency = c.frequency;
        CDataSettingsDialog dialog(chart, 0, nullptr);
        for (int id : {DataId::EveryPoint, DataId::Every, DataId::Total})
            EXPECT_EQ(Checked(dialog, id), id == c.checked) << c.frequency << " radio " << id;
        EXPECT_EQ(Text(dialog, DataId::EveryCount), c.every) << c.frequency;
        EXPECT_EQ(Text(dialog, DataId::TotalCount), c.total) << c.frequency;
    }

    CXYChart chart;
    AddPoints(chart, {1, 2}, {1, 2});
    AddPoints(chart, {1, 2}, {1, 2});
    CDataSettingsDialog dialog(chart, 0, nullptr);
    Type(dialog.Control(DataId::EveryCount), "4"); // typing in "Every" chooses it
    EXPECT_TRUE(Checked(dialog, DataId::Every));
    Click(dialog, DataId::Next);
    EXPECT_EQ(dialog.Control<QGroupBox>(DataId::Frame)->title(), "Data set 2 of 2");
    Type(dialog.Control(DataId::TotalCount), "25");
    EXPECT_TRUE(Checked(dialog, DataId::Total));
    EXPECT_FALSE(Checked(dialog, DataId::EveryPoint));
    Click(dialog, DataId::Previous);
    EXPECT_EQ(Text(dialog, DataId::EveryCount), "4");
    // The 4 stays in its field, but the radio button decides: data set 1 is stored as 1, not 4.
    Click(dialog, DataId::EveryPoint);
    EXPECT_FALSE(Checked(dialog, DataId::Every));
    Click(dialog, CChartDialog::kOkId);
    EXPECT_EQ(chart.Attributes(0).markerFrequency, 1);
    // Entered on the other page and kept when Previous left it, so OK writes both data sets.
    EXPECT_EQ(chart.Attributes(1).markerFrequency, -25);
}

TEST_F(ChartDialogs, PlotSettingsLoadsRangesAndWritesOnlyOnOk) {
    CXYChart chart;
    TwoAxisChart(chart);
    // Makes the x range automatic and linear. Nothing is drawn in this test, so the dialog itself
    // has to get the range worked out from the data: 0 to 1000 gives 0 to 1200.
    chart.AxisAt(kAxisBottom)->userRange = false;
    chart.AxisAt(kAxisBottom)->SetLogarithmic(false);
    AddPoints(chart, {0, 1000}, {0, 1});
    chart.title = "Graph";
    {
        CPlotSettingsDialog dialog(chart, nullptr);
        EXPECT_EQ(Text(dialog, PlotId::XMin), "0"); // the range the chart would plot now
        EXPECT_EQ(Text(dialog, PlotId::XMax), "1200");
        EXPECT_TRUE(Checked(dialog, PlotId::XAuto));
        EXPECT_EQ(Text(dialog, PlotId::YMin), "-40");
        EXPECT_FALSE(Checked(dialog, PlotId::YAuto));
        EXPECT_EQ(dialog.Control<QLabel>(PlotId::TitleFontText)->text(), "36 point Arial");
        EXPECT_EQ(dialog.Control<QComboBox>(PlotId::MinorStyle)->currentIndex(), 2);
        Click(dialog, PlotId::MajorHorizontal);
        Type(dialog.Control(PlotId::Title), "Changed");
        Click(dialog, CChartDialog::kCancelId);
    }
    EXPECT_FALSE(chart.majorHorizontalGrids);
    EXPECT_EQ(chart.title, "Graph");

    CPlotSettingsDialog dialog(chart, nullptr);
    // The cancelled dialog left the grid off, so this click turns it on.
    Click(dialog, PlotId::MajorHorizontal);
    Click(dialog, PlotId::MinorVertical);
    Type(dialog.Control(PlotId::MinorSize), "4");
    dialog.Control<QComboBox>(PlotId::MajorStyle)->setCurrentIndex(1);
    Type(dialog.Control(PlotId::Title), "Changed");
    Type(dialog.Control(PlotId::XMax), "500"); // typing clears the x "Auto" box
    EXPECT_FALSE(Checked(dialog, PlotId::XAuto));
    Click(dialog, PlotId::YAuto); // level range back to automatic
    // Set just before the button is clicked; the dialog's font changes at once, the chart's only
    // with OK.
    prompt.font = CFontDescription{"Courier", 20, 400};
    Click(dialog, PlotId::TitleFontButton);
    EXPECT_EQ(dialog.Control<QLabel>(PlotId::TitleFontText)->text(), "20 point Courier");
    EXPECT_EQ(chart.titleFont.size, 36); // not before OK
    Click(dialog, CChartDialog::kOkId);
    EXPECT_TRUE(chart.majorHorizontalGrids);
    EXPECT_TRUE(chart.minorVerticalGrids);
    EXPECT_EQ(chart.minorGridWidth, 4);
    EXPECT_EQ(chart.majorGridStyle, 1);
    EXPECT_EQ(chart.title, "Changed");
    EXPECT_EQ(chart.titleFont.faceName, "Courier");
    EXPECT_EQ(chart.titleFont.size, 20);
    EXPECT_TRUE(chart.AxisAt(kAxisBottom)->userRange);
    EXPECT_EQ(chart.AxisAt(kAxisBottom)->rangeMax, 500);
    EXPECT_FALSE(chart.AxisAt(kAxisLeft)->userRange);
}

TEST_F(ChartDialogs, ColourSwatchAsksOnDoubleClick) {
    CXYChart chart;
    AddPoints(chart, {1, 2}, {1, 2});
    CDataSettingsDialog dialog(chart, 0, nullptr);
    auto* swatch = dialog.Control<CColorControl>(DataId::Color);
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(swatch->GetColor(), QColor(255, 255, 255));
    // `prompt.colour` is still empty here. The count shows that the question was asked, and the
    // swatch keeps its white.
    QTest::mouseDClick(swatch, Qt::LeftButton); // the user cancels the chooser
    EXPECT_EQ(prompt.colourQuestions, 1);
    EXPECT_EQ(swatch->GetColor(), QColor(255, 255, 255));
    prompt.colour = QColor(28, 134, 238);
    // An answer is ready now, so a right click that asked would change both the count and the
    // colour.
    QTest::mouseDClick(swatch, Qt::RightButton);
    EXPECT_EQ(prompt.colourQuestions, 1); // only the left button asks
    QTest::mouseDClick(swatch, Qt::LeftButton);
    EXPECT_EQ(swatch->GetColor(), QColor(28, 134, 238));
    Click(dialog, CChartDialog::kOkId);
    EXPECT_EQ(chart.Attributes(0).color, QColor(28, 134, 238));

    // The swatch paints its colour.
    swatch->resize(40, 20);
    // grab() paints the widget even though it was never shown. The pixel read is the centre of the
    // 40 by 20 swatch, away from its edges.
    const QImage painted = swatch->grab().toImage();
    EXPECT_EQ(painted.pixelColor(20, 10), QColor(28, 134, 238));
}

TEST_F(ChartDialogs, ChartOperationsRunTheDialogsModally) {
    CXYChart chart;
    TwoAxisChart(chart);
    AddPoints(chart, {20, 200}, {0, 1});
    // A command number is the base of the axis or data set plus the offset of the operation.
    constexpr int kAxisSettings = Cmd::Axis(0) + Cmd::Settings;
    constexpr int kDataSettings = Cmd::DataSet(0) + Cmd::Settings;
    const struct {
        int command;
        int button;
        int result;
    } cases[] = {
        {kAxisSettings, CChartDialog::kOkId, CChart::kRedraw},
        {kAxisSettings, CChartDialog::kCancelId, CChart::kUnchanged},
        {kDataSettings, CChartDialog::kOkId, CChart::kRedraw},
        {kDataSettings, CChartDialog::kCancelId, CChart::kUnchanged},
        {Cmd::PlotSettings, CChartDialog::kOkId, CChart::kRedraw},
        {Cmd::PlotSettings, CChartDialog::kCancelId, CChart::kUnchanged},
    };
    for (const auto& c : cases) {
        bool opened = false;
        // Queued first because MenuCommand() does not return until the dialog is closed. OK
        // reports a redraw even though nothing was edited.
        OnModal(opened, [&c](CChartDialog& dialog) { Click(dialog, c.button); });
        EXPECT_EQ(chart.MenuCommand(c.command), c.result) << c.command;
        EXPECT_TRUE(opened) << c.command;
    }
    bool opened = false;
    OnModal(opened, [](CChartDialog& dialog) { Click(dialog, CChartDialog::kOkId); });
    EXPECT_EQ(chart.AxisSettings(1), 1);
    EXPECT_TRUE(opened);

    // No dialog for a data set that does not exist.
    opened = false;
    // Should a dialog open after all, this closes it, so the test fails instead of hanging.
    OnModal(opened, [](CChartDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(chart.DataSettings(1), 0);
    EXPECT_EQ(chart.DataSettings(-1), 0);
    // Without a dialog no event loop has run, so the timer is still pending. Running it here shows
    // that no dialog is visible and uses it up while `opened` still exists.
    QApplication::processEvents();
    EXPECT_FALSE(opened);
}
