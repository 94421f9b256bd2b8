// The plot window: its set-up, the level presets and "SET", the curves the
// model hands it, the tab selection, resizing and closing.
#include "ui/PlotDlg.h"

#include "../../support/ModelState.h"
#include "ScriptedPrompt.h"

#include "app/SonalisApp.h"
#include "chart/ColorControl.h"
#include "chart/DataSettingsDialog.h"
#include "chart/DataSettingsIds.h"
#include "controls/BitmapSlider.h"
#include "pages/table/ProgramPages.h"
#include "ui/Prompt.h"
#include "ui/RecentFiles.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

// Readable failures for texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

const QColor kCurve(28, 134, 238);

QString Text(const CPlotDlg& dialog, int id) {
    const auto* edit = dialog.control<QLineEdit>(id);
    return edit != nullptr ? edit->text() : QStringLiteral("<missing>");
}

void Type(CPlotDlg& dialog, int id, const QString& text) {
    auto* edit = dialog.control<QLineEdit>(id);
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

void ClickSet(CPlotDlg& dialog) {
    auto* set = dialog.control<QPushButton>(PlotId::Set);
    ASSERT_NE(set, nullptr);
    QTest::mouseClick(set, Qt::LeftButton);
}

void Mouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Drags the slider's thumb past one end of its track (the top, or the bottom).
void DragSliderPastEnd(CBitmapSlider& slider, bool top) {
    const QPoint start = slider.GetThumbRect().center();
    const QPoint end(start.x(), top ? -40 : slider.height() + 40);
    Mouse(&slider, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    Mouse(&slider, QEvent::MouseMove, (start + end) / 2, Qt::NoButton, Qt::LeftButton);
    Mouse(&slider, QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);
    Mouse(&slider, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents(); // the slider posts its notifications
}

sonalis::ResponseCurve Curve(double (*level)(double hz)) {
    sonalis::ResponseCurve curve;
    for (std::size_t k = 0; k < sonalis::kCurvePoints; ++k) {
        curve.frequencyHz[k] = 20.0 * std::pow(1000.0, static_cast<double>(k) / 999.0);
        curve.gainDb[k] = level(curve.frequencyHz[k]);
    }
    return curve;
}

// The pixel of a data point in the last drawing (the chart starts at the window's corner).
QPoint PixelOf(CChart& chart, double x, double y) {
    QPoint logical;
    EXPECT_TRUE(chart.DataToScreen(x, y, logical));
    return chart::LogicalTransform().map(QPointF(logical)).toPoint();
}

bool NearColour(const QImage& image, QPoint at, QColor color, int radius = 2) {
    for (int y = at.y() - radius; y <= at.y() + radius; ++y)
        for (int x = at.x() - radius; x <= at.x() + radius; ++x)
            if (image.rect().contains(x, y) && image.pixelColor(x, y) == color)
                return true;
    return false;
}

// The start-up input chain with its first band turned into a +6 dB low shelf far above
// the plotted band: flat +6 dB there, the other sections at 0 dB. Installed as a set and
// designed by the model, the way the program gets there.
void SixDecibelInput(sonalis::CSonalisApp& app) {
    app.InstallStartupSets();
    ChangeCurrentSet(app, [](sonalis::ParameterSet& set) {
        sonalis::InputFilter(set, 0) = sonalis::FilterParams{
            sonalis::kLowShelf, 0, 20000, static_cast<float>(20 * std::log10(2.0)), 0.707f, 0, {}};
    });
    app.ShowInputCurve();
}

// The window has no remembered place.
void ForgetPlacement() {
    QSettings profile(QString::fromUtf8(kProfileOrganization), QString::fromUtf8(kProfileApplication));
    profile.remove(QString::fromUtf8(CPlotDlg::kPlacementSection));
}

} // namespace

TEST(PlotWindow, StartsAsTheTemplateAndTheChartSetUp) {
    CPlotDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Plot");
    EXPECT_FALSE(dialog.isVisible());
    auto* slider = dialog.control<CBitmapSlider>(PlotId::LevelSlider);
    ASSERT_NE(slider, nullptr);
    EXPECT_TRUE(slider->IsVertical());
    EXPECT_EQ(slider->GetRangeMin(), -10);
    EXPECT_EQ(slider->GetRangeMax(), 10);
    EXPECT_EQ(slider->GetPos(), 1);
    EXPECT_EQ(Text(dialog, PlotId::MaxEdit), "25");
    EXPECT_EQ(Text(dialog, PlotId::MinEdit), "-40");
    EXPECT_EQ(dialog.control<QPushButton>(PlotId::Set)->text(), "SET");
    EXPECT_EQ(dialog.control<QLineEdit>(PlotId::MinEdit)->palette().color(QPalette::Text), QColor(Qt::black));

    CXYChart& chart = dialog.xyChart();
    EXPECT_EQ(&dialog.chart(), static_cast<CChart*>(&chart));
    EXPECT_TRUE(chart.majorHorizontalGrids);
    EXPECT_TRUE(chart.majorVerticalGrids);
    EXPECT_TRUE(chart.minorVerticalGrids);
    EXPECT_FALSE(chart.minorHorizontalGrids);
    EXPECT_EQ(chart.titleFont, (CFontDescription{"Arial", 14, 700}));
    ASSERT_EQ(chart.AxisCount(), 2);
    const CAxis& level = *chart.Axis(0);
    EXPECT_EQ(level.location, kAxisLeft);
    EXPECT_EQ(level.rangeMin, -40);
    EXPECT_EQ(level.rangeMax, 25);
    EXPECT_TRUE(level.userRange);
    EXPECT_EQ(level.majorTicks, 3);
    EXPECT_EQ(level.title, "dB");
    EXPECT_EQ(level.titleFont.size, 10);
    const CAxis& frequency = *chart.Axis(1);
    EXPECT_EQ(frequency.location, kAxisBottom);
    EXPECT_EQ(frequency.rangeMin, 20);
    EXPECT_EQ(frequency.rangeMax, 20000);
    EXPECT_TRUE(frequency.userRange);
    EXPECT_EQ(frequency.majorTicks, 9);
    EXPECT_EQ(frequency.title, "Frequency (Hz)");
    EXPECT_EQ(frequency.titleFont.size, 12);
    EXPECT_TRUE(frequency.IsLogarithmic());
}

TEST(PlotWindow, LevelPresetsAndTheSlider) {
    EXPECT_EQ(CPlotDlg::LevelPreset(0), std::make_pair(5, -5));
    EXPECT_EQ(CPlotDlg::LevelPreset(11), std::make_pair(60, -60));
    EXPECT_EQ(CPlotDlg::LevelPreset(20), std::make_pair(105, -105));

    CPlotDlg dialog;
    auto* slider = dialog.control<CBitmapSlider>(PlotId::LevelSlider);
    ASSERT_NE(slider, nullptr);
    DragSliderPastEnd(*slider, true); // the top: plus or minus 5 dB
    EXPECT_EQ(slider->GetPos(), -10);
    EXPECT_EQ(Text(dialog, PlotId::MinEdit), "-5");
    EXPECT_EQ(Text(dialog, PlotId::MaxEdit), "5");
    EXPECT_EQ(dialog.levelMin(), -5);
    EXPECT_EQ(dialog.levelMax(), 5);
    EXPECT_EQ(dialog.chart().Axis(0)->rangeMin, -5);
    EXPECT_EQ(dialog.chart().Axis(0)->rangeMax, 5);

    DragSliderPastEnd(*slider, false); // the bottom: plus or minus 105 dB
    EXPECT_EQ(dialog.levelMin(), -105);
    EXPECT_EQ(dialog.levelMax(), 105);

    // A key moves the slider with a single "moved" notification; it applies too.
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Up);
    QApplication::processEvents();
    EXPECT_EQ(dialog.levelMax(), 5 + 5 * (slider->GetPos() + 10));
    EXPECT_LT(dialog.levelMax(), 105);
}

// "SET" takes "Min" and "Max" only as whole numbers with "Max" above "Min";
// anything else is refused with a message, the caret in the edit to mend and
// the range as it was.
TEST(PlotWindow, SetRefusesWhatWouldNotMakeALevelRange) {
    struct Case {
        const char* min;
        const char* max;
        const char* message; // empty: taken
        int badEdit;
    };
    const Case cases[] = {
        {"-10", "10", "", 0},
        {"10", "-10", CPlotDlg::kMaxAboveMinText, PlotId::MaxEdit},
        {"7", "7", CPlotDlg::kMaxAboveMinText, PlotId::MaxEdit},
        {"-3", "loud", "Please enter an integer.", PlotId::MaxEdit},
        {"", "20", "Please enter an integer.", PlotId::MinEdit},
        {" -20 ", " 30", "", 0},
    };
    for (const Case& c : cases) {
        ScriptedPrompt prompt;
        CPlotDlg dialog;
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        Type(dialog, PlotId::MinEdit, QString::fromUtf8(c.min));
        Type(dialog, PlotId::MaxEdit, QString::fromUtf8(c.max));
        ClickSet(dialog);
        const std::string what = std::string(c.min) + " .. " + c.max;
        const CAxis& level = *dialog.chart().Axis(0);
        if (*c.message == '\0') {
            EXPECT_TRUE(prompt.messages().empty()) << what;
            EXPECT_EQ(dialog.levelMin(), QString::fromUtf8(c.min).trimmed().toInt()) << what;
            EXPECT_EQ(dialog.levelMax(), QString::fromUtf8(c.max).trimmed().toInt()) << what;
            EXPECT_EQ(level.rangeMin, dialog.levelMin()) << what;
            EXPECT_EQ(level.rangeMax, dialog.levelMax()) << what;
            EXPECT_TRUE(level.userRange) << what;
            continue;
        }
        ASSERT_EQ(prompt.messages().size(), 1u) << what;
        EXPECT_EQ(prompt.messages()[0].text, QString::fromUtf8(c.message)) << what;
        EXPECT_EQ(prompt.messages()[0].icon, IPrompt::Icon::Warning) << what;
        EXPECT_EQ(dialog.levelMin(), -40) << what; // the range stays as it was
        EXPECT_EQ(dialog.levelMax(), 25) << what;
        EXPECT_EQ(level.rangeMin, -40) << what;
        EXPECT_EQ(level.rangeMax, 25) << what;
        EXPECT_EQ(dialog.focusWidget(), dialog.control(c.badEdit)) << what;
        const QLineEdit* bad = dialog.control<QLineEdit>(c.badEdit);
        EXPECT_EQ(bad->selectedText(), bad->text()) << what;
    }
}

TEST(PlotWindow, ShowResponseDrawsTheCurveInPlaceOfTheOldOne) {
    CPlotDlg dialog;
    dialog.curveSink().ShowResponse(sonalis::ICurveSink::Chain::Input, Curve([](double) { return 10.0; }));
    CXYChart& chart = dialog.xyChart();
    ASSERT_EQ(chart.DataCount(), 1);
    const int firstId = chart.DataId(0);
    const CDataAttributes& a = chart.Attributes(0);
    EXPECT_EQ(a.color, kCurve);
    EXPECT_EQ(a.lineSize, 3);
    EXPECT_EQ(a.chartType, CXYChart::kLine);
    EXPECT_EQ(a.markerShape, 0);
    EXPECT_EQ(chart.Data(0)->PointCount(), 1000);
    EXPECT_DOUBLE_EQ(chart.Data(0)->X(0), 20.0);
    EXPECT_DOUBLE_EQ(chart.Data(0)->X(999), 20000.0);

    QImage image = dialog.grab().toImage();
    for (double hz : {25.0, 100.0, 1000.0, 15000.0})
        EXPECT_TRUE(NearColour(image, PixelOf(chart, hz, 10.0), kCurve)) << hz;
    EXPECT_FALSE(NearColour(image, PixelOf(chart, 1000.0, -10.0), kCurve));

    // A rising curve replaces it: fractional decibels on the log frequency axis.
    dialog.curveSink().ShowResponse(sonalis::ICurveSink::Chain::Output, Curve([](double hz) {
                                        return -40.0 + 65.0 * std::log(hz / 20.0) / std::log(1000.0);
                                    }));
    ASSERT_EQ(chart.DataCount(), 1);
    EXPECT_EQ(chart.DataId(0), firstId); // the same data set with new values
    image = dialog.grab().toImage();
    EXPECT_FALSE(NearColour(image, PixelOf(chart, 1000.0, 10.0), kCurve));
    const CLogRect plot = chart.GetPlotRect(chart.LastDrawnRect());
    for (double t : {0.05, 0.5, 0.95}) {
        const QPoint logical(plot.left + static_cast<int>(t * plot.width()),
                             plot.bottom + static_cast<int>(t * plot.height()));
        EXPECT_TRUE(NearColour(image, chart::LogicalTransform().map(QPointF(logical)).toPoint(), kCurve))
            << t;
    }
}

TEST(PlotWindow, WhatTheUserChoseForACurveSurvivesItsRedraws) {
    CPlotDlg dialog;
    dialog.SetPages(PlotsOf(ProgramPages()));
    dialog.curveSink().ShowResponse(sonalis::ICurveSink::Chain::Output, Curve([](double) { return 0.0; }));
    CXYChart& chart = dialog.xyChart();
    chart.Attributes(0).color = QColor(Qt::green);
    chart.Attributes(0).lineSize = 7;
    dialog.curveSink().ShowResponse(sonalis::ICurveSink::Chain::Output, Curve([](double) { return 3.0; }));
    ASSERT_EQ(chart.DataCount(), 1);
    EXPECT_EQ(chart.Attributes(0).color, QColor(Qt::green));
    EXPECT_EQ(chart.Attributes(0).lineSize, 7);
    EXPECT_DOUBLE_EQ(chart.Data(0)->Y(10), 3.0);
    // A tab selection starts over with the curve's own look.
    dialog.ShowForTab(2);
    dialog.curveSink().ShowResponse(sonalis::ICurveSink::Chain::Output, Curve([](double) { return 3.0; }));
    EXPECT_EQ(chart.Attributes(0).color, kCurve);
}

// Keeps the region of every paint of a widget.
class PaintWatch : public QObject {
public:
    QRegion painted;
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

// What the window shows: its backing store once the pending paints are done.
QImage Shown(QWidget& window, const QRect& area) {
    QApplication::processEvents();
    return window.screen()
        ->grabWindow(window.winId())
        .toImage()
        .copy(area)
        .convertToFormat(QImage::Format_RGB32);
}

// Pixels where two images of one size differ (all of them when the sizes differ).
qint64 DifferentPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return qint64(std::max(a.width(), b.width())) * std::max(a.height(), b.height());
    qint64 count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return count;
}

TEST(PlotWindow, RepaintingOnlyWhatChangedShowsWhatAFullRepaintShows) {
    CPlotDlg dialog;
    dialog.resize(1100, 600);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    CPlotCurves& list = dialog.curves();
    auto put = [&](const char* key, CurveStyle style, auto level) {
        PlotCurve& c = list.Edit(QString::fromUtf8(key), CurveKind::Measurement);
        c.label = QString::fromUtf8(key);
        c.style = style;
        c.hz.resize(1000);
        c.magnitudeDb.resize(1000);
        for (std::size_t k = 0; k < c.hz.size(); ++k) {
            c.hz[k] = 20.0 * std::pow(1000.0, static_cast<double>(k) / 999.0);
            c.magnitudeDb[k] = level(c.hz[k]);
        }
        list.Changed();
    };
    const CurveStyle bold{kCurve, false, true};
    const CurveStyle thin{QColor(255, 200, 0), false, false};
    const CurveStyle dashed{QColor(80, 200, 80), true, false};
    auto flat = [](double) { return 0.0; };
    auto bump = [](double gain) {
        return [gain](double hz) { return gain / (1.0 + std::pow(std::log2(hz / 1000.0) * 3.0, 2.0)); };
    };
    auto rising = [](double hz) { return -30.0 + 40.0 * std::log(hz / 20.0) / std::log(1000.0); };

    struct Step {
        const char* what;
        std::function<void()> change;
        bool partial; // only part of the chart is painted again
    };
    const std::vector<Step> steps = {
        {"two curves", [&] { put("a", bold, flat), put("b", thin, rising); }, false},
        {"a bump on the bold curve", [&] { put("a", bold, bump(8.0)); }, true},
        {"the bump grows", [&] { put("a", bold, bump(12.0)); }, true},
        {"the thin curve leaves the plot", [&] { put("b", thin, [](double) { return 300.0; }); }, true},
        {"and comes back", [&] { put("b", thin, rising); }, true},
        {"a dashed curve", [&] { put("c", dashed, [](double) { return -20.0; }); }, false},
        {"the dashed curve bends in the middle",
         [&] { put("c", dashed, [&](double hz) { return -20.0 + bump(6.0)(hz); }); }, true},
        {"the level axis changes", [&] { dialog.ApplyLevelPreset(4); }, false},
        {"a bump after the axis change", [&] { put("a", bold, bump(-9.0)); }, true},
        {"a curve goes", [&] { list.Remove(QStringLiteral("b")); }, false},
        {"the remaining bump moves back", [&] { put("a", bold, bump(3.0)); }, true},
        // A look changed behind the window's back, shown by a repaint of the whole window.
        {"the bold curve made thicker from outside",
         [&] {
             dialog.xyChart().Attributes(0).lineSize = 10;
             dialog.update();
         },
         false},
        {"a bump on the thick curve", [&] { put("a", bold, bump(-12.0)); }, true},
        {"a change while hidden",
         [&] {
             dialog.hide();
             put("a", bold, bump(7.0));
             dialog.show();
         },
         false},
        {"a bump after showing again", [&] { put("a", bold, bump(2.0)); }, true},
    };
    Shown(dialog, dialog.rect());
    const QRect area = dialog.chartArea();
    for (const Step& step : steps) {
        PaintWatch watch;
        dialog.installEventFilter(&watch);
        step.change();
        const QImage partial = Shown(dialog, area);
        dialog.removeEventFilter(&watch);
        // A drawing of the whole window from scratch, away from what it shows.
        const QImage full = dialog.grab().toImage().copy(area).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(DifferentPixels(partial, full), 0) << step.what;
        EXPECT_GE(watch.paints, 1) << step.what;
        EXPECT_EQ(QRegion(area).subtracted(watch.painted).isEmpty(), !step.partial) << step.what;
    }
}

TEST(PlotCurveList, ChangesReachTheObserverOncePerBatch) {
    CPlotCurves list;
    int told = 0;
    list.SetObserver([&] { ++told; });
    PlotCurve a;
    a.key = "a";
    a.hz = {100, 1000};
    a.magnitudeDb = {1, 2};
    list.Put(a);
    EXPECT_EQ(told, 1);
    {
        CPlotCurves::Batch outer(list);
        CPlotCurves::Batch inner(list);
        PlotCurve& b = list.Edit("b", CurveKind::Measurement);
        b.hz = {100};
        b.magnitudeDb = {5};
        list.Edit("a", CurveKind::Response).magnitudeDb = {3, 4}; // the same curve, in its place
        list.Remove("none");
    }
    EXPECT_EQ(told, 2);
    ASSERT_EQ(list.curves().size(), 2u);
    EXPECT_EQ(list.curves()[0].key, "a");
    EXPECT_EQ(list.curves()[0].magnitudeDb[1], 4);
    EXPECT_EQ(list.curves()[1].kind, CurveKind::Measurement);
    { CPlotCurves::Batch nothing(list); }
    EXPECT_EQ(told, 2); // a batch without changes tells nobody
    EXPECT_EQ(list.RemoveKind(CurveKind::Measurement), 1);
    EXPECT_EQ(told, 3);
    EXPECT_EQ(list.RemoveKind(CurveKind::Measurement), 0);
    EXPECT_EQ(told, 3);

    // Values of the wrong length are no values for that view.
    EXPECT_EQ(ViewValues(list.curves()[0], PlotView::Magnitude).size(), 2u);
    EXPECT_TRUE(ViewValues(list.curves()[0], PlotView::Phase).empty());
    list.Edit("a", CurveKind::Response).phaseDeg = {10};
    EXPECT_TRUE(ViewValues(*list.Find("a"), PlotView::Phase).empty());
    list.Clear();
    EXPECT_EQ(told, 4);
    EXPECT_EQ(list.Find("a"), nullptr);
}

// What others put into the list (a measurement on its own grid, say) is drawn with a key
// of labels in the curves' colours, and exported as a table of its own after the first.
TEST(PlotWindow, CurvesOnTwoGridsAreKeyedAndExportedAsTwoTables) {
    CPlotDlg dialog;
    dialog.resize(800, 500);
    dialog.curveSink().ShowResponse(sonalis::ICurveSink::Chain::Output, Curve([](double) { return -20.0; }));
    PlotCurve measured;
    measured.key = "meas";
    measured.label = "Mic";
    measured.kind = CurveKind::Measurement;
    measured.style = {QColor(255, 200, 0), false, false};
    measured.hz = {100, 1000, 10000};
    measured.magnitudeDb = {1.5, -2.25, 3};
    dialog.curves().Put(measured);
    ASSERT_EQ(dialog.chart().DataCount(), 2);

    const QImage image = dialog.grab().toImage();
    const CLogRect plot = dialog.chart().GetPlotRect(dialog.chart().LastDrawnRect());
    const QPoint corner = chart::LogicalTransform().map(QPointF(plot.left, plot.top)).toPoint();
    int keyed = 0; // pixels of the key's yellow in the plot's top-left corner
    for (int y = corner.y(); y < corner.y() + 40; ++y)
        for (int x = corner.x(); x < corner.x() + 80; ++x)
            keyed += image.rect().contains(x, y) && image.pixelColor(x, y) == QColor(255, 200, 0) ? 1 : 0;
    EXPECT_GT(keyed, 10);

    std::istringstream text(dialog.ExportText());
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u + 1000u + 1u + 2u + 3u);
    EXPECT_EQ(lines[1], "* Freq(Hz) \"Output EQ\"(dB)");
    EXPECT_EQ(lines[2], "20.00 -20.000");
    EXPECT_EQ(lines[1002], "");
    EXPECT_EQ(lines[1004], "* Freq(Hz) \"Mic\"(dB)");
    EXPECT_EQ(lines[1005], "100.00 1.500");
    EXPECT_EQ(lines[1006], "1000.00 -2.250");

    // In the phase view neither curve has values: nothing is drawn or exported.
    dialog.SetView(PlotView::Phase);
    EXPECT_EQ(dialog.chart().DataCount(), 0);
    EXPECT_EQ(dialog.control<QComboBox>(PlotId::View)->currentIndex(), 1);
    EXPECT_TRUE(dialog.ExportText().empty());
}

TEST(PlotWindow, CurvesArriveWhileHidden) {
    CPlotDlg dialog;
    ASSERT_FALSE(dialog.isVisible());
    dialog.curveSink().ShowResponse(sonalis::ICurveSink::Chain::Input, Curve([](double) { return 0.0; }));
    EXPECT_EQ(dialog.chart().DataCount(), 1);
}

TEST(PlotWindow, TabSelectionChoosesCurveTitleAndLevels) {
    sonalis::CSonalisApp app;
    SixDecibelInput(app);
    CPlotDlg dialog;
    dialog.SetModel(&app);
    dialog.SetPages(PlotsOf(ProgramPages()));
    app.SetCurveSink(&dialog.curveSink());
    CXYChart& chart = dialog.xyChart();

    dialog.ShowForTab(0);
    EXPECT_EQ(chart.title, "InputEQ Graph");
    EXPECT_EQ(dialog.chartTitle(), "InputEQ Graph");
    ASSERT_EQ(chart.DataCount(), 1); // recomputed from the model
    EXPECT_NEAR(chart.Data(0)->Y(500), 20 * std::log10(2.0), 0.01);
    EXPECT_EQ(dialog.levelMin(), -60); // the preset of the slider's position 1
    EXPECT_EQ(dialog.levelMax(), 60);
    EXPECT_EQ(Text(dialog, PlotId::MinEdit), "-60");

    Type(dialog, PlotId::MinEdit, "-30");
    ClickSet(dialog);
    // A tab without a response shows no curve (none of the last tab's stays) and says so.
    dialog.ShowForTab(1); // the levels stay
    EXPECT_EQ(chart.title, "No Plot - Channel Config");
    EXPECT_EQ(chart.DataCount(), 0);
    EXPECT_EQ(dialog.levelMin(), -30);

    dialog.ShowForTab(5); // set up, levels kept
    EXPECT_EQ(chart.title, "No Plot - Communication");
    EXPECT_EQ(chart.DataCount(), 0);
    EXPECT_EQ(chart.Axis(0)->rangeMin, -30);
    // The model's redraws of either chain do not reach a tab without a curve.
    app.UpdateInputEqGraph();
    app.UpdateOutputEqGraph(0);
    EXPECT_EQ(chart.DataCount(), 0);

    dialog.ShowForTab(0);
    ASSERT_EQ(chart.DataCount(), 1);
    dialog.ShowForTab(4);
    EXPECT_EQ(chart.title, "No Plot - Clip Detection");
    EXPECT_EQ(chart.DataCount(), 0);

    dialog.ShowForTab(3); // set up, preset applied
    EXPECT_EQ(chart.title, "No Plot - Output Group");
    EXPECT_EQ(chart.DataCount(), 0);
    EXPECT_EQ(dialog.levelMin(), -60);

    // The output tab names the channel it shows: the one edited last (record 0 is "Ch 4").
    dialog.ShowForTab(2);
    EXPECT_EQ(chart.title, "OutputEQ Graph - Ch 4");
    EXPECT_EQ(chart.DataCount(), 1);
    EXPECT_TRUE(chart.Axis(1)->IsLogarithmic());
    app.UpdateInputEqGraph(); // the input chain is not this tab's curve
    ASSERT_EQ(chart.DataCount(), 1);
    EXPECT_EQ(chart.DataTitle(0), "Ch 4");

    dialog.ShowForTab(9); // no such tab: nothing changes
    EXPECT_EQ(chart.title, "OutputEQ Graph - Ch 4");

    CPlotDlg alone; // without a model a tab selection only clears
    alone.SetPages(PlotsOf(ProgramPages()));
    alone.curveSink().ShowResponse(sonalis::ICurveSink::Chain::Input, Curve([](double) { return 0.0; }));
    alone.ShowForTab(0);
    EXPECT_EQ(alone.chart().DataCount(), 0);
    app.SetCurveSink(nullptr);
}

TEST(PlotWindow, ResizingKeepsTheLevelControlsAtTheRightEdge) {
    CPlotDlg dialog;
    dialog.show();
    QApplication::processEvents();
    auto* set = dialog.control<QPushButton>(PlotId::Set);
    const int fromRight = dialog.width() - set->geometry().right();
    const int areaWidth = dialog.chartArea().width();
    EXPECT_LT(dialog.chartArea().right(), dialog.control(PlotId::MaxEdit)->geometry().left());
    dialog.grab();
    const int plotWidth = dialog.chart().GetPlotRect(dialog.chart().LastDrawnRect()).width();

    dialog.resize(dialog.width() + 300, dialog.height() + 100);
    QApplication::processEvents();
    EXPECT_EQ(dialog.width() - set->geometry().right(), fromRight);
    EXPECT_EQ(dialog.chartArea().width(), areaWidth + 300);
    dialog.grab();
    EXPECT_NEAR(dialog.chart().GetPlotRect(dialog.chart().LastDrawnRect()).width(),
                plotWidth + 300 / chart::kPixelsPerUnit, 3);
}

TEST(PlotWindow, CloseBoxHidesAndShowPlotBringsItBack) {
    ForgetPlacement();
    QWidget owner;
    owner.setGeometry(100, 100, 900, 700);
    owner.show();
    CPlotDlg dialog(&owner);
    dialog.ShowPlot();
    QApplication::processEvents();
    EXPECT_TRUE(dialog.plotVisible());

    dialog.close();
    EXPECT_FALSE(dialog.plotVisible());
    EXPECT_FALSE(dialog.testAttribute(Qt::WA_DeleteOnClose));
    dialog.ShowPlot();
    EXPECT_TRUE(dialog.plotVisible());
    dialog.HidePlot();
    EXPECT_FALSE(dialog.plotVisible());
}

// Opened the first time, the window stands beside the main window where the
// screen has room (narrowed to the room, down to its minimum), never over its
// controls; where no side has room it stays whole on the screen. Shown again,
// in this run or the next, it comes back where the user left it.
TEST(PlotWindow, PlacedBesideTheMainWindowAndRemembered) {
    QWidget probe;
    const QRect screen = probe.screen()->availableGeometry();
    struct Case {
        QRect owner;
        bool beside;
        bool narrowed;
    };
    const Case cases[] = {
        {QRect(screen.left() + 10, screen.top() + 40, 120, 300), true, false},            // room on the right
        {QRect(screen.right() - 130, screen.top() + 20, 120, 300), true, false},          // room on the left
        {QRect(screen.left(), screen.top() + 10, screen.width() - 450, 200), true, true}, // some room
        {screen.adjusted(20, 20, -20, -20), false, false},                                // no room
    };
    for (const Case& c : cases) {
        ForgetPlacement();
        QWidget owner;
        owner.setGeometry(c.owner);
        owner.show();
        CPlotDlg dialog(&owner);
        dialog.ShowPlot();
        QApplication::processEvents();
        const QRect placed = dialog.frameGeometry();
        const QRect main = owner.frameGeometry();
        std::ostringstream what;
        what << "owner " << c.owner.x() << "," << c.owner.y() << " " << c.owner.width() << "x"
             << c.owner.height();
        EXPECT_TRUE(screen.contains(placed)) << what.str();
        EXPECT_GE(dialog.width(), dialog.minimumWidth()) << what.str();
        if (c.beside) {
            EXPECT_EQ(dialog.width() < 630, c.narrowed) << what.str();
            EXPECT_FALSE(placed.intersects(main)) << what.str();
            EXPECT_EQ(placed.top(), main.top()) << what.str();
        }
        dialog.HidePlot();
    }

    // Moved and resized by the user, then hidden: shown again where it was, and so is
    // a window of the next run.
    ForgetPlacement();
    QWidget owner;
    owner.setGeometry(screen.left() + 10, screen.top() + 40, 150, 300);
    owner.show();
    const QRect chosen(screen.left() + 200, screen.top() + 60, 500, 320);
    {
        CPlotDlg dialog(&owner);
        dialog.ShowPlot();
        dialog.setGeometry(chosen);
        dialog.HidePlot();
        dialog.ShowPlot();
        EXPECT_EQ(dialog.geometry(), chosen);
        dialog.HidePlot();
    }
    CPlotDlg next(&owner);
    next.ShowPlot();
    QApplication::processEvents();
    EXPECT_EQ(next.geometry(), chosen);
}

// It cannot be made so small that "SET" is cut off.
TEST(PlotWindow, MinimumSizeKeepsTheLevelControlsWhole) {
    CPlotDlg dialog;
    dialog.show();
    dialog.resize(120, 90);
    QApplication::processEvents();
    EXPECT_EQ(dialog.size(), dialog.minimumSize());
    for (int id : {PlotId::MaxEdit, PlotId::LevelSlider, PlotId::MinEdit, PlotId::Set})
        EXPECT_TRUE(dialog.rect().contains(dialog.control(id)->geometry())) << id;
    EXPECT_GT(dialog.chartArea().width(), dialog.width() / 2);
}

// Shown, the window has the caret nowhere: the preset slider has the focus and
// the arrow keys step it; Tab then reaches the edits as they stand.
TEST(PlotWindow, ShownWithTheSliderFocusedAndTabInReadingOrder) {
    QWidget owner;
    owner.show();
    CPlotDlg dialog(&owner);
    dialog.ShowPlot();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* slider = dialog.control<CBitmapSlider>(PlotId::LevelSlider);
    ASSERT_EQ(dialog.focusWidget(), slider);
    const int before = slider->GetPos();
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(slider->GetPos(), before + 1);
    EXPECT_EQ(dialog.levelMax(), 5 + 5 * (before + 1 + 10));
    EXPECT_EQ(Text(dialog, PlotId::MaxEdit), QString::number(dialog.levelMax()));

    // Tab visits every control once, the level edits and "SET" in the order they stand.
    std::vector<QWidget*> visited;
    for (int step = 0; step < 40 && (visited.empty() || dialog.focusWidget() != slider); ++step) {
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
        visited.push_back(dialog.focusWidget());
    }
    ASSERT_EQ(visited.back(), slider);
    const auto at = [&](int id) {
        return std::find(visited.begin(), visited.end(), dialog.control(id)) - visited.begin();
    };
    EXPECT_LT(at(PlotId::MinEdit), at(PlotId::Set));
    EXPECT_LT(at(PlotId::Set), at(PlotId::MaxEdit)); // round to the top
    // (The channel boxes are off until the output tab is shown.)
    for (int id : {PlotId::View, PlotId::KeepReference, PlotId::ClearReference})
        EXPECT_LT(at(id), static_cast<std::ptrdiff_t>(visited.size())) << id;
}

TEST(PlotWindow, ChartDialogsAskThroughTheProgramsPrompt) {
    ScriptedPrompt prompt;
    prompt.color(QColor(255, 0, 0));
    CPlotDlg dialog;
    dialog.curveSink().ShowResponse(sonalis::ICurveSink::Chain::Input, Curve([](double) { return 0.0; }));
    CDataSettingsDialog settings(dialog.xyChart(), 0, nullptr);
    auto* swatch = settings.Control<CColorControl>(DataSettingsId::Color);
    ASSERT_NE(swatch, nullptr);
    QTest::mouseDClick(swatch, Qt::LeftButton);
    EXPECT_EQ(swatch->GetColor(), QColor(255, 0, 0));
    ASSERT_EQ(prompt.requests().size(), 1u);
    EXPECT_EQ(prompt.requests()[0].kind, ScriptedPrompt::Kind::Color);
}
