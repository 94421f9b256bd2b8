// "Measure..." in the whole program against the emulated amplifier, with the
// virtual cabin on a simulated sound card behind the program's audio
// interface: Measure All solos each channel on the amplifier while its sweep
// plays, and every mute is back as it was afterwards; Cancel stops at once
// and puts them back; a refusal stores nothing.
#include "AurivoxSim.h"
#include "ScriptedPrompt.h"
#include "SimulatedSoundCard.h"
#include "app/BlockBuilder.h"
#include "app/SonalisApp.h"
#include "controls/SkinButton.h"
#include "link/Link.h"
#include "pages/output/MeasureDialog.h"
#include "pages/output/OutputEQ.h"
#include "pages/table/ProgramPages.h"
#include "ui/MainFrame.h"
#include "ui/MeasurementCurves.h"
#include "ui/PlotDlg.h"
#include "ui/RecentFiles.h"
#include "ui/SonalisView.h"
#include "ui/TabCtrl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

using namespace sonalis;
namespace id = OutputEQId;

namespace {

// Upper limit in milliseconds for one wait, not a delay: QTest::qWaitFor returns as soon as its
// condition holds, so a passing run does not spend the 30 seconds.
constexpr int kWaitMs = 30000;
constexpr int kOutputTab = 2;
using Mutes = std::array<std::uint8_t, kOutputCount>;

// The result is indexed by output record, not by the channel number on the button; a caller that
// starts from channel n goes through channelToRecord[n - 1] first.
Mutes MutesOf(const TargetBlock& block) {
    Mutes m{};
    for (int r = 0; r < kOutputCount; ++r)
        m[std::size_t(r)] = block.outputs[r].mute;
    return m;
}

// Fixture that wires the whole program to the simulated amplifier and sound card. The frame holds
// references into app and is given a raw pointer to card, so both must outlive it; TearDown
// therefore destroys the frame explicitly, ahead of the other members.
class MeasureProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings are kept outside the process, so choices saved by an earlier test would
        // otherwise be found here and change what the dialog starts with.
        QSettings(QString::fromUtf8(kProfileOrganization), QString::fromUtf8(kProfileApplication)).clear();
        std::string error;
        ASSERT_TRUE(sim.Start(&error)) << error;
        const QString port = QString::fromStdString(sim.PortPath());
        frame = std::make_unique<CMainFrame>(app, ProgramPages(), QStringList{port});
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        view = frame->view();
        CLink* link = view->link();
        ASSERT_NE(link, nullptr);
        link->SelectPort(port);
        ASSERT_EQ(link->PortName(), sim.PortPath());
        sonalis::TransferTimings quick;
        quick.afterFrameSleepMs = 0;
        quick.afterAnswerSleepMs = 0;
        link->SetTimings(quick);
        link->StartLiveWorker({std::chrono::milliseconds(50), std::chrono::milliseconds(100),
                               std::chrono::milliseconds(100), std::chrono::milliseconds(400)});
        // A plain pointer replaces the program's audio interface. It is set before a test can open
        // the measure dialog, so no sweep goes to a real device.
        view->tabControl()->services().audio = &card;
        view->tabControl()->ShowPage(kOutputTab);
        page = qobject_cast<COutputEQ*>(view->page(kOutputTab));
        ASSERT_NE(page, nullptr);
        // What the amplifier runs at the moment each sweep starts.
        card.onPlay = [this] {
            // If the amplifier has no live set, an all-zero entry is stored. That can't equal a
            // solo pattern, which has seven ones, so the failure shows up in the comparison. The
            // test body reads the list under the same mutex.
            const std::optional<TargetBlock> live = sim.LiveSet();
            std::lock_guard<std::mutex> lock(mutex);
            heard.push_back(live ? MutesOf(*live) : Mutes{});
        };
    }
    void TearDown() override {
        // The answer is queued before close(), because closing with changed settings asks a
        // question that nobody is there to answer.
        prompt.answer(IPrompt::Answer::Discard);
        frame->close();
        frame.reset();
    }

    // The user's own mutes (channels 3 and 6), then live mode on and the amplifier running it.
    void MuteSomeAndGoLive() {
        // The mute box ids are ordered by channel number, so channel 3 is element 2; which record
        // that box changes is decided by channelToRecord.
        for (int n : {3, 6})
            view->control<QCheckBox>(kMuteBoxIds[std::size_t(n - 1)])->click();
        view->control<QAbstractButton>(ViewId::SwitchMode)->click();
        ASSERT_EQ(app.liveMode(), 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Runs(); }, kWaitMs));
        // Taken after the wait, when the program's block and the amplifier's were found identical,
        // so it describes both sides.
        before = MutesOf(app.block());
    }
    // True when the amplifier holds the program's block byte for byte. The live set is copied
    // first, and the program's block stays locked during the comparison because the live worker
    // shares it.
    bool Runs() const {
        const std::optional<TargetBlock> live = sim.LiveSet();
        auto lock = app.LockBlock();
        return live && std::memcmp(&*live, &app.block(), sizeof(TargetBlock)) == 0;
    }
    // Returns null if the button or the dialog is absent, so callers assert on the result. The
    // settle time and sweep length are set here, before a measurement can start.
    CMeasureDialog* OpenDialog() {
        auto* button = page->control<CxSkinButton>(id::Measure);
        if (button == nullptr)
            return nullptr; // the tests' ASSERT on the dialog says so
        button->click();
        CMeasureDialog* dialog = page->measureDialog();
        if (dialog != nullptr) {
            dialog->SetMuteSettle(std::chrono::milliseconds(200));
            dialog->length()->setCurrentIndex(0); // 65536 samples: quick
        }
        return dialog;
    }
    // Looks at three places that could disagree: the block, the check boxes, and a block built
    // afresh from the set. The last one shows that the solo mutes did not stay behind in the set.
    void ExpectMutesAsBefore() {
        EXPECT_EQ(MutesOf(app.block()), before);
        for (int n = 1; n <= kOutputCount; ++n)
            EXPECT_EQ(view->control<QCheckBox>(kMuteBoxIds[std::size_t(n - 1)])->isChecked(),
                      before[std::size_t(channelToRecord[n - 1])] != 0)
                << n;
        const TargetBlock built = BuildTargetBlock(app.current(), app.generator());
        EXPECT_EQ(std::memcmp(&app.block(), &built, sizeof built), 0);
    }
    CMeasurementCurves& measurements() const { return *view->tabControl()->services().measurements; }

    ScriptedPrompt prompt;
    CSonalisApp app;
    sim::CAurivoxSim sim;
    test::SimulatedSoundCard card;
    std::unique_ptr<CMainFrame> frame;
    CSonalisView* view = nullptr;
    COutputEQ* page = nullptr;
    std::mutex mutex;
    std::vector<Mutes> heard;
    Mutes before{};
};

TEST_F(MeasureProgramTest, MeasureAllSolosEachChannelOnTheAmplifierAndPutsTheMutesBack) {
    MuteSomeAndGoLive();
    CMeasureDialog* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->device()->count(), 1);
    dialog->measureAll()->click();
    // The disabled Cancel button is taken as the end of the run; the status text and the recorded
    // mutes are read after that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->cancel()->isEnabled(); }, kWaitMs));
    EXPECT_EQ(dialog->status()->text(), "Measured 8 channels.") << dialog->status()->text().toStdString();
    {
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_EQ(heard.size(), std::size_t(kOutputCount));
        for (int n = 1; n <= kOutputCount; ++n) {
            // While channel 3 is measured, its record holds 0 and the other seven hold 1. This
            // applies although the user had muted channel 3, so a solo also lifts the user's own
            // mute for the sweep.
            Mutes solo;
            solo.fill(1);
            solo[std::size_t(channelToRecord[n - 1])] = 0;
            EXPECT_EQ(heard[std::size_t(n - 1)], solo) << "while channel " << n << " was measured";
        }
    }
    ExpectMutesAsBefore();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Runs(); }, kWaitMs)); // and the amplifier runs them again
    for (int r = 0; r < kOutputCount; ++r) {
        const auto* held = measurements().impulse(r);
        ASSERT_NE(held, nullptr) << r;
        EXPECT_TRUE(held->response.timeZero.has_value());
        EXPECT_FALSE(held->onGrid.playedWhenMeasured.empty()); // measured through the channel as it played
    }
    EXPECT_EQ(dialog->progress()->value(), dialog->progress()->maximum());
}

TEST_F(MeasureProgramTest, PlotMenuOpensTheDialogWhichRemembersItsChoices) {
    CPlotDlg& plot = measurements().plot();
    plot.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
    // Queued before the event is sent: the context menu runs its own event loop inside sendEvent,
    // and the timer fires there. Without it the call would wait for a user.
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QAction* measure = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == CPlotDlg::kMeasureText)
                measure = action;
        menu->setActiveAction(measure);
        // Escape closes the menu when the entry is missing, so the test goes on to fail at the
        // dialog check instead of hanging in the menu.
        QTest::keyClick(menu, measure != nullptr ? Qt::Key_Return : Qt::Key_Escape);
    });
    const QPoint at = plot.chartArea().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, plot.mapToGlobal(at));
    QApplication::sendEvent(&plot, &event);
    CMeasureDialog* dialog = page->measureDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    // The test tone moves the meters; what was chosen for it is there next time.
    dialog->micChannel()->setValue(1);
    dialog->loopbackChannel()->setValue(2);
    dialog->level()->setValue(-20.0);
    dialog->repeats()->setValue(3);
    dialog->testTone()->click();
    // The run count is part of the condition, so the wait can't end before the tone has been
    // played.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->running() && card.runs.load() == 1; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->loopbackMeter()->value() == -20; }, kWaitMs));
    EXPECT_GT(dialog->micMeter()->value(), -40);
    dialog->close(); // deleted on close
    // The deletion may come after close() returns. Waiting for the null pointer makes sure that
    // the next click yields a new dialog and not the old one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->measureDialog() == nullptr; }, kWaitMs));
    page->control<CxSkinButton>(id::Measure)->click();
    dialog = page->measureDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->level()->value(), -20.0);
    EXPECT_EQ(dialog->repeats()->value(), 3);
    EXPECT_EQ(dialog->device()->currentText(), "Simulated (Simulated)");
    // A card plugged in since is listed after Refresh; the choice stays.
    card.pluggedIn.push_back({"Scarlett", "ALSA", 4, 4, 48000.0});
    dialog->refresh()->click();
    EXPECT_EQ(dialog->device()->count(), 2);
    EXPECT_GE(dialog->device()->findText("Scarlett (ALSA)"), 0);
    EXPECT_EQ(dialog->device()->currentText(), "Simulated (Simulated)");
}

TEST_F(MeasureProgramTest, MicrophoneOfItsOwnMeasuresMagnitudeOnly) {
    CMeasureDialog* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    const int usb = dialog->micDevice()->findText(
        QStringLiteral("%1 (Simulated), no timing reference").arg(test::SimulatedSoundCard::kUsbMicrophone));
    // findText gives -1 for a missing entry; index 0 is ruled out too, so the next line really
    // changes the selection.
    ASSERT_GT(usb, 0);
    dialog->micDevice()->setCurrentIndex(usb);
    for (int n = 2; n <= kOutputCount; ++n)
        dialog->channel(n)->setChecked(false);
    dialog->measureAll()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->cancel()->isEnabled(); }, kWaitMs));
    EXPECT_EQ(card.lastSpec.inputDevice, test::SimulatedSoundCard::kUsbMicrophone);
    const int record = channelToRecord[0];
    const auto* held = measurements().impulse(record);
    ASSERT_NE(held, nullptr) << dialog->status()->text().toStdString();
    EXPECT_FALSE(held->response.timeZero.has_value());
    ASSERT_NE(measurements().measurement(record), nullptr);
    EXPECT_NE(measurements().measurement(record)->fileName.find("no timing reference"), std::string::npos);
}

TEST_F(MeasureProgramTest, CancelStopsAtOnceAndPutsTheMutesBack) {
    MuteSomeAndGoLive();
    // Keeps the first sweep playing until it is cancelled, so the click on Cancel is certain to
    // fall into a running measurement.
    card.holdUntilCancelled = true;
    CMeasureDialog* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->measureAll()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.playing.load(); }, kWaitMs));
    EXPECT_NE(MutesOf(app.block()), before); // soloed
    dialog->cancel()->click();
    ExpectMutesAsBefore(); // at once, before the sound card has even answered
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !dialog->running() && !dialog->cancel()->isEnabled(); }, kWaitMs));
    EXPECT_EQ(dialog->status()->text(), "Cancelled: nothing stored.");
    // One run out of eight channels: after the cancel no further sweep was started.
    EXPECT_EQ(card.runs.load(), 1u);
    for (int r = 0; r < kOutputCount; ++r)
        EXPECT_EQ(measurements().measurement(r), nullptr);
}

TEST_F(MeasureProgramTest, RefusalNamesTheCauseAndStoresNothing) {
    MuteSomeAndGoLive();
    card.cabin.loopbackConnected = false;
    CMeasureDialog* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->measureAll()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->cancel()->isEnabled(); }, kWaitMs));
    // Fatal on purpose, since back() on an empty list is undefined.
    ASSERT_FALSE(prompt.messages().empty());
    EXPECT_TRUE(prompt.messages().back().text.contains("connect output 2 to input 2"))
        << prompt.messages().back().text.toStdString();
    ExpectMutesAsBefore();
    for (int r = 0; r < kOutputCount; ++r)
        EXPECT_EQ(measurements().measurement(r), nullptr);
}

} // namespace
