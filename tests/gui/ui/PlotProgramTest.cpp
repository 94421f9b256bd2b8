// The plot in the whole program, through its real widgets: the output tab's
// ticked channels as the amplifier plays them, their sum, the reference kept
// and cleared, the views, the export, and a tab without a curve.
#include "../../support/ModelState.h"
#include "Commands.h"
#include "ScriptedPrompt.h"
#include "app/BlockBuilder.h"
#include "app/SettingsFile.h"
#include "app/SonalisApp.h"
#include "controls/SkinButton.h"
#include "pages/output/OutputEQ.h"
#include "pages/output/OutputEQIds.h"
#include "pages/table/ProgramPages.h"
#include "ui/MainFrame.h"
#include "ui/PlotDlg.h"
#include "ui/Prompt.h"
#include "ui/SonalisView.h"
#include "ui/TabCtrl.h"

#include "PageDriver.h"
#include "PageLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

using namespace sonalis;
namespace id = OutputEQId;

namespace {

int Record(int channel) {
    return channelToRecord[channel - 1];
}

// The channel's curve as the core computes it from the running block.
std::vector<double> PlayedDb(const CSonalisApp& app, int channel) {
    const CResponseGrid grid(CurveFrequencies());
    std::vector<Complex> h(grid.size()), ht(grid.size());
    PlayedResponse(grid, app.block().outputs[Record(channel)], h, ht);
    std::vector<double> db(grid.size());
    MagnitudeDb(h, db);
    return db;
}

class PlotInProgram : public ::testing::Test {
protected:
    void SetUp() override {
        frame = std::make_unique<CMainFrame>(app, ProgramPages());
        page = qobject_cast<COutputEQ*>(ShowProgramTab(*frame, 2));
        ASSERT_NE(page, nullptr);
        driver = std::make_unique<PageDriver>(app, page);
        frame->view()->OnTabClicked();
        plot = frame->view()->plotWindow();
        ASSERT_NE(plot, nullptr);
        plot->ShowPlot();
        PickChannel(6);
    }

    void PickChannel(int channel) {
        for (const auto& row : id::kRows)
            if (row.label == channel)
                driver->click(row.radio);
        ASSERT_EQ(app.lastRecord(), Record(channel));
    }
    void Tick(int controlId) {
        auto* box = plot->control<QCheckBox>(controlId);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->isEnabled());
        QTest::mouseClick(box, Qt::LeftButton);
    }
    void Click(int controlId) {
        auto* button = plot->control<QPushButton>(controlId);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The slot of the data set titled `title`, or -1.
    int Slot(const QString& title) const {
        CXYChart& chart = plot->xyChart();
        for (int slot = 0; slot < chart.DataCount(); ++slot)
            if (chart.DataTitle(slot) == title)
                return slot;
        return -1;
    }
    double Y(const QString& title, int k) const {
        const int slot = Slot(title);
        return slot < 0 ? std::nan("") : plot->xyChart().Data(slot)->Y(k);
    }
    // Every output channel's filters flat, nothing switched on: only gain, polarity and delay act.
    void FlatChannels() {
        ChangeCurrentSet(app, [](sonalis::ParameterSet& set) {
            for (OutputChannel& out : set.outputs) {
                for (FilterParams& f : out.filters)
                    f.bypass = 1;
                for (CrossoverParams& x : out.crossovers)
                    x.enabled = 0;
                out.volume = 0;
                out.delay = 0;
                out.invertPhase = 0;
                out.mute = 0;
            }
        });
        app.RebuildBlockFromSet();
        app.RefreshAllPages();
    }

    CSonalisApp app;
    std::unique_ptr<CMainFrame> frame;
    COutputEQ* page = nullptr;
    std::unique_ptr<PageDriver> driver;
    CPlotDlg* plot = nullptr;
};

} // namespace

TEST_F(PlotInProgram, TickedChannelsEachInTheirColourTheCurrentOneBold) {
    CXYChart& chart = plot->xyChart();
    ASSERT_EQ(chart.DataCount(), 1);
    EXPECT_EQ(chart.DataTitle(0), "Ch 6");
    EXPECT_EQ(plot->chartTitle(), "OutputEQ Graph - Ch 6");

    Tick(PlotId::Channel1);
    Tick(PlotId::Channel1 + 2);
    ASSERT_EQ(chart.DataCount(), 3);
    EXPECT_EQ(plot->chartTitle(), "OutputEQ Graph - Ch 1, Ch 3, Ch 6");
    for (int channel : {1, 3, 6}) {
        const int slot = Slot(QStringLiteral("Ch %1").arg(channel));
        ASSERT_GE(slot, 0) << channel;
        EXPECT_EQ(chart.Attributes(slot).color, CPlotDlg::ChannelColor(channel));
        EXPECT_EQ(chart.Attributes(slot).lineSize, channel == 6 ? 3 : 1) << channel;
        EXPECT_EQ(chart.Attributes(slot).lineStyle, 0);
        const std::vector<double> expected = PlayedDb(app, channel);
        for (int k : {0, 333, 999})
            EXPECT_DOUBLE_EQ(chart.Data(slot)->Y(k), expected[static_cast<std::size_t>(k)]) << channel;
    }
    // Colours differ from channel to channel.
    for (int a = 1; a <= 8; ++a)
        for (int b = a + 1; b <= 8; ++b)
            EXPECT_NE(CPlotDlg::ChannelColor(a), CPlotDlg::ChannelColor(b));

    // Picking another channel on the page makes it the bold one; channel 6 was shown only
    // as the current one and goes. Unticking drops a curve.
    PickChannel(3);
    EXPECT_EQ(chart.Attributes(Slot("Ch 3")).lineSize, 3);
    EXPECT_EQ(Slot("Ch 6"), -1);
    Tick(PlotId::Channel1);
    EXPECT_EQ(Slot("Ch 1"), -1);
    EXPECT_EQ(plot->chartTitle(), "OutputEQ Graph - Ch 3");
}

TEST_F(PlotInProgram, TheSumOfTheTickedChannels) {
    FlatChannels();
    // Channel 1 inverted against channel 3, both 2 ms late: they cancel.
    ChangeCurrentSet(app, [&](sonalis::ParameterSet& set) {
        set.outputs[Record(1)].invertPhase = 1;
        for (int channel : {1, 3})
            set.outputs[Record(channel)].delay = 2.0f;
    });
    app.RebuildBlockFromSet();
    app.RefreshAllPages();
    PickChannel(3);
    Tick(PlotId::Channel1);
    Tick(PlotId::Channel1 + 2);
    Tick(PlotId::Sum);
    ASSERT_GE(Slot("Sum"), 0);
    EXPECT_EQ(plot->chartTitle(), "OutputEQ Graph - Ch 1, Ch 3, Sum");
    for (int k = 0; k < 1000; k += 37)
        EXPECT_LT(Y("Sum", k), -150.0) << k;

    // The page's "Invert Phase" of channel 3 turns it over too: now they add, 6 dB up.
    driver->click(id::InvertPhase);
    ASSERT_EQ(app.block().outputs[Record(3)].invertPhase, 1);
    for (int k = 0; k < 1000; k += 37)
        EXPECT_NEAR(Y("Sum", k), Y("Ch 3", k) + 20 * std::log10(2.0), 1e-6) << k;

    // Group delay of the sum: the common 2 ms, flat.
    plot->control<QComboBox>(PlotId::View)->setCurrentIndex(2);
    EXPECT_EQ(plot->view(), PlotView::GroupDelay);
    for (int k = 0; k < 1000; k += 37)
        EXPECT_NEAR(Y("Sum", k), 99 / 49.5, 1e-9) << k;
    const CAxis& level = *plot->xyChart().Axis(0);
    EXPECT_LE(level.rangeMin, 0);
    EXPECT_GE(level.rangeMax, 2);

    Tick(PlotId::Sum);
    EXPECT_EQ(Slot("Sum"), -1);
}

TEST_F(PlotInProgram, TheSumHoldsTheTickedChannelsOnlyWhicheverIsEdited) {
    FlatChannels();
    // Channel 6 is edited, not ticked: drawn, not summed.
    Tick(PlotId::Channel1);
    Tick(PlotId::Channel1 + 1);
    Tick(PlotId::Sum);
    EXPECT_EQ(plot->chartTitle(), "OutputEQ Graph - Ch 1, Ch 2, Ch 6 (not in Sum), Sum");
    EXPECT_EQ(plot->SummedChannels(), (std::vector<int>{1, 2}));
    ASSERT_GE(Slot("Ch 6"), 0);
    const double two = 20 * std::log10(2.0);
    for (int k = 0; k < 1000; k += 37)
        ASSERT_NEAR(Y("Sum", k), two, 1e-9) << k;
    // Editing another channel leaves the two-way's sum where it was.
    PickChannel(5);
    EXPECT_EQ(plot->chartTitle(), "OutputEQ Graph - Ch 1, Ch 2, Ch 5 (not in Sum), Sum");
    ASSERT_GE(Slot("Ch 5"), 0);
    for (int k = 0; k < 1000; k += 37)
        ASSERT_NEAR(Y("Sum", k), two, 1e-9) << k;
    // Ticking the edited one takes it in.
    Tick(PlotId::Channel1 + 4);
    EXPECT_EQ(plot->chartTitle(), "OutputEQ Graph - Ch 1, Ch 2, Ch 5, Sum");
    for (int k = 0; k < 1000; k += 37)
        ASSERT_NEAR(Y("Sum", k), 20 * std::log10(3.0), 1e-9) << k;
}

TEST_F(PlotInProgram, LineOutputsPlayInTheSumAndSilencedChannelsDoNot) {
    FlatChannels();
    for (int channel : {1, 7, 8})
        Tick(PlotId::Channel1 + channel - 1);
    Tick(PlotId::Sum);
    const double three = 20 * std::log10(3.0);
    for (int k = 0; k < 1000; k += 37)
        ASSERT_NEAR(Y("Sum", k), three, 1e-9) << k;
    // "Deactivate Channel 7 and 8" turns their power stages off; they feed an outside amplifier
    // at line level, through the DSP as set: drawn as playing, marked in the key, still summed.
    app.SetChannels78Off(true);
    ASSERT_EQ(app.block().channels78Off, 1);
    EXPECT_EQ(Slot("Ch 7"), -1);
    for (int k = 0; k < 1000; k += 37) {
        for (const char* title : {"Ch 7 (line out)", "Ch 8 (line out)"})
            ASSERT_NEAR(Y(title, k), 0.0, 1e-9) << title;
        ASSERT_NEAR(Y("Sum", k), three, 1e-9) << k;
    }
    // A channel the routing leaves "Silenced" gets no signal: at the floor and out of the sum.
    app.SetRouting(Record(1), 0);
    for (int k = 0; k < 1000; k += 37) {
        ASSERT_EQ(Y("Ch 1 (silenced)", k), sonalis::kCurveMinDb) << k;
        ASSERT_NEAR(Y("Sum", k), 20 * std::log10(2.0), 1e-9) << k;
    }
    app.SetChannels78Off(false);
    ASSERT_NEAR(Y("Ch 7", 500), 0.0, 1e-9);
}

// The plot's sum and sonalis-cli's "curve --sum" of the same channels are one curve.
TEST_F(PlotInProgram, TheSumEqualsTheCommandLineSumOfTheSameChannels) {
    // Filters on, different gains and delays, one inverted: a sum with real ripple.
    ChangeCurrentSet(app, [](sonalis::ParameterSet& set) {
        set.outputs[Record(2)].invertPhase = 1;
        set.outputs[Record(2)].delay = 0.7f;
        set.outputs[Record(7)].volume = -3.0f;
        set.channels78Off = 1;
    });
    app.RebuildBlockFromSet();
    app.RefreshAllPages();
    for (int channel : {2, 4, 7})
        Tick(PlotId::Channel1 + channel - 1);
    Tick(PlotId::Sum);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath(QStringLiteral("sum.eqs")).toStdString();
    sonalis::ParameterSet sets[sonalis::kSetCount];
    std::copy(std::begin(app.sets()), std::end(app.sets()), sets);
    ASSERT_TRUE(sonalis::WriteSettingsFile(path, sets).ok());
    std::ostringstream out, err;
    const std::string set = std::to_string(app.currentSet() + 1);
    ASSERT_EQ(sonalis::cli::RunCli({"curve", path, "--set", set, "--sum", "2,4,7"}, out, err), 0)
        << err.str();
    std::istringstream lines(out.str());
    const int slot = Slot("Sum");
    ASSERT_GE(slot, 0);
    int k = 0;
    double spread = 0.0;
    for (double hz, db, degrees, ms; lines >> hz >> db >> degrees >> ms; ++k) {
        ASSERT_LT(k, 1000);
        ASSERT_NEAR(plot->xyChart().Data(slot)->X(k), hz, 0.005) << k;
        ASSERT_NEAR(Y("Sum", k), db, 0.0005 + 1e-9) << hz; // printed to 0.001 dB
        spread = std::max(spread, std::fabs(db - Y("Sum", 0)));
    }
    EXPECT_EQ(k, 1000);
    EXPECT_GT(spread, 3.0); // not a flat line that any sum would match
}

TEST_F(PlotInProgram, KeepAsReferenceDrawsDashedUntilCleared) {
    Tick(PlotId::Channel1);
    const double before = Y("Ch 6", 500);
    Click(PlotId::KeepReference);
    CXYChart& chart = plot->xyChart();
    ASSERT_EQ(chart.DataCount(), 4);
    for (const char* title : {"Ch 6 (ref)", "Ch 1 (ref)"}) {
        const int slot = Slot(title);
        ASSERT_GE(slot, 0) << title;
        EXPECT_EQ(chart.Attributes(slot).lineStyle, 1) << title; // dashed
        EXPECT_EQ(chart.Attributes(slot).lineSize, 1) << title;
    }
    // A drag of the page's volume moves the channel; the reference stays where it was.
    const double codeBefore = app.block().outputs[Record(6)].gainCode;
    driver->drag(id::Volume, 60);
    const double code = app.block().outputs[Record(6)].gainCode;
    ASSERT_GT(std::fabs(std::log10(code / codeBefore)), 0.1); // the volume moved by some dB
    EXPECT_NEAR(Y("Ch 6", 500) - before, 20 * std::log10(code / codeBefore), 1e-9);
    EXPECT_DOUBLE_EQ(Y("Ch 6 (ref)", 500), before);
    EXPECT_EQ(chart.DataCount(), 4);

    // Kept again: the new state replaces the old reference.
    Click(PlotId::KeepReference);
    EXPECT_EQ(chart.DataCount(), 4);
    EXPECT_DOUBLE_EQ(Y("Ch 6 (ref)", 500), Y("Ch 6", 500));
    Click(PlotId::ClearReference);
    EXPECT_EQ(chart.DataCount(), 2);
    EXPECT_EQ(Slot("Ch 6 (ref)"), -1);
}

TEST_F(PlotInProgram, PhaseViewAndTheExportOfWhatIsShown) {
    FlatChannels();
    ChangeCurrentSet(app,
                     [&](sonalis::ParameterSet& set) { set.outputs[Record(6)].delay = 1.0f; }); // 50 samples
    app.RebuildBlockFromSet();
    app.RefreshAllPages();
    Tick(PlotId::Channel1);
    plot->control<QComboBox>(PlotId::View)->setCurrentIndex(1);
    ASSERT_EQ(plot->view(), PlotView::Phase);
    const CAxis& level = *plot->xyChart().Axis(0);
    EXPECT_EQ(level.rangeMin, -180);
    EXPECT_EQ(level.rangeMax, 180);
    const auto& hz = CurveFrequencies();
    for (int k = 0; k < 1000; k += 53) {
        EXPECT_NEAR(
            std::remainder(Y("Ch 6", k) + 360.0 * hz[static_cast<std::size_t>(k)] * 50 / 49500.0, 360.0), 0.0,
            1e-6)
            << k;
        EXPECT_NEAR(Y("Ch 1", k), 0.0, 1e-9);
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shown.txt"));
    {
        ScriptedPrompt prompt;
        prompt.path(path);
        EXPECT_TRUE(plot->ExportCurves());
        ASSERT_EQ(prompt.requests().size(), 1u);
        EXPECT_EQ(prompt.requests()[0].kind, ScriptedPrompt::Kind::SaveFile);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::istringstream text(file.readAll().toStdString());
    std::string line;
    ASSERT_TRUE(std::getline(text, line));
    EXPECT_EQ(line, "* Sonalis plot: OutputEQ Graph - Ch 1, Ch 6");
    ASSERT_TRUE(std::getline(text, line));
    // In the order the plot holds them: the current channel first, as it was shown first.
    EXPECT_EQ(line, "* Freq(Hz) \"Ch 6\"(dB) \"Ch 6\"(deg) \"Ch 1\"(dB) \"Ch 1\"(deg)");
    int rows = 0;
    while (std::getline(text, line)) {
        std::istringstream fields(line);
        double f = 0, db1 = 0, deg1 = 0, db6 = 0, deg6 = 0;
        ASSERT_TRUE(fields >> f >> db6 >> deg6 >> db1 >> deg1) << line;
        EXPECT_EQ(db1, 0.0);
        EXPECT_EQ(deg1, 0.0);
        EXPECT_NEAR(f, hz[static_cast<std::size_t>(rows)], 0.005);
        EXPECT_NEAR(deg6, Y("Ch 6", rows), 0.0005);
        EXPECT_NEAR(db6, 0.0, 0.0005);
        ++rows;
    }
    EXPECT_EQ(rows, 1000);

    // Cancelled: nothing written, no message.
    ScriptedPrompt cancel;
    cancel.path(QString());
    EXPECT_FALSE(plot->ExportCurves());
    EXPECT_TRUE(cancel.messages().empty());
}

TEST_F(PlotInProgram, ATabWithoutACurveShowsNoneAndHasNothingToExport) {
    Tick(PlotId::Channel1);
    QTabBar* bar = frame->view()->tabControl()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(plot->xyChart().DataCount(), 0);
    EXPECT_EQ(plot->chartTitle(), "No Plot - Channel Config");
    EXPECT_FALSE(plot->control<QCheckBox>(PlotId::Channel1)->isEnabled());
    // Edits and mutes elsewhere do not bring a curve back.
    QTest::mouseClick(frame->view()->control<QCheckBox>(kMuteBoxIds[0]), Qt::LeftButton); // "Channel 1" mute
    EXPECT_EQ(plot->xyChart().DataCount(), 0);
    ScriptedPrompt prompt;
    EXPECT_FALSE(plot->ExportCurves());
    ASSERT_EQ(prompt.messages().size(), 1u);
    EXPECT_EQ(prompt.messages()[0].text, CPlotDlg::kNothingToExportText);

    // Back on the output tab the muted channel reads as silence at the floor.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    EXPECT_TRUE(plot->control<QCheckBox>(PlotId::Channel1)->isChecked());
    ASSERT_GE(Slot("Ch 1"), 0);
    EXPECT_EQ(Y("Ch 1", 500), kCurveMinDb);
}
