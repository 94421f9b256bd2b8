// Undo and redo in the whole program, driven through the real controls of the
// "Equalizing Input" page on the offscreen platform: every step restores the
// set byte for byte, every control shows it and the block is BuildTargetBlock
// of it. Also the Edit menu, the unsaved mark, Save / Save As / Revert, the
// status bar, the last folder and the shortcuts.
#include "../../support/ModelState.h"
#include "ScriptedPrompt.h"
#include "app/BlockBuilder.h"
#include "app/Defaults.h"
#include "app/SettingsFile.h"
#include "app/SonalisApp.h"
#include "comm/Endpoint.h"
#include "comm/TargetOperations.h"
#include "controls/SkinButton.h"
#include "pages/input/InputEQ.h"
#include "pages/output/AudioRouterIds.h"
#include "pages/table/ProgramPages.h"
#include "ui/MainFrame.h"
#include "ui/PlotDlg.h"
#include "ui/Prompt.h"
#include "ui/RecentFiles.h"
#include "ui/SonalisView.h"
#include "ui/TabCtrl.h"

#include "../../support/PageDriver.h"
#include "../../support/ProgramWindow.h"
#include "../../support/QtTestCase.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

using sonalis::ParameterSet;
using namespace std::chrono_literals;

// The data tables below carry these types as columns: the prepared actions, the key to press and
// the prompt's answer. The macro specializes a template of Qt's own, so it has to stand at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(std::function<void(PageDriver&)>)
Q_DECLARE_METATYPE(QKeyCombination)
Q_DECLARE_METATYPE(IPrompt::Answer)

namespace {

using Action = std::function<void(PageDriver&)>;

// Everything the page's controls show, to compare whole pages.
struct PageView {
    // Filled in the order of the page's value bindings, so two views compare entry by entry. A row
    // with both a slider and an edit adds to both lists.
    QList<int> positions;
    QStringList texts;
    QList<bool> checks;
    // Compares the members in order with their own ==. QCOMPARE needs it to compare two whole
    // views in one check.
    bool operator==(const PageView&) const = default;
};

// Compares raw bytes, not values: 0.0 and -0.0 count as different, and padding counts too. That is
// stricter than a field by field comparison and is what "restored exactly" means in these tests.
bool SameSet(const ParameterSet& a, const ParameterSet& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

// The program's window, model, prompt, folder and first-page driver are the fixture's.
class UndoTest : public QObject, ProgramWindow {
    Q_OBJECT

private:
    // Belongs to the window that start() builds; init() fetches it anew for each test and each
    // data row.
    CInputEQ* page = nullptr;
    // What the history takes for the present time. init() does not set it back, so it runs on from
    // test to test; the tests depend on differences between steps, not on the value itself.
    std::chrono::steady_clock::time_point now{};

    // Reads the controls themselves, not the model, so a control that was not refreshed after an
    // undo shows up as a difference from the recorded view.
    PageView Shown() const {
        PageView shown;
        // An id of 0 in a binding means that the row has no such control, hence the two separate
        // tests.
        for (const ValueBinding& row : page->valueBindings()) {
            if (row.sliderId != 0)
                shown.positions << driver->slider(row.sliderId)->GetPos();
            if (row.editId != 0)
                shown.texts << driver->text(row.editId);
        }
        // The check box and the EQ button's caption are read apart from the loop over the value
        // bindings. The mute boxes further down are looked up on the view, not on the page.
        shown.checks << page->control<CxSkinButton>(InputId::DisableCheck)->GetCheck();
        shown.texts << page->control<QAbstractButton>(InputId::EqButton)->text();
        for (int id : kMuteBoxIds)
            shown.checks << view->control<QCheckBox>(id)->isChecked();
        return shown;
    }
    QAction* command(int id) const { return frame->action(id); }
    // The clock of the history moves only when the test says so.
    void later(std::chrono::milliseconds by = 1s) { now += by; }

    // Ctrl+S with the next box answered `answer` (Save As names `elsewhere`); the boxes it asked.
    std::vector<ScriptedPrompt::Request> saveAnswering(IPrompt::Answer answer, const QString& elsewhere) {
        // The answer is set before the key is pressed, because the question is asked and answered
        // while keyClick() is still running. The file dialog's path is scripted only for Save As,
        // the one answer here that goes on to ask for a name.
        prompt->answer(answer);
        if (answer == IPrompt::Answer::SaveAs)
            prompt->path(elsewhere);
        QTest::keyClick(frame.get(), Qt::Key_S, Qt::ControlModifier);
        return prompt->messages();
    }
    // A file that cannot be opened gives an empty array, the same as an empty file. Comparing with
    // the expected bytes therefore fails for a missing file as well.
    static QByteArray contents(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Set, controls and block agree with what was recorded.
    void expectState(const ParameterSet& set, const PageView& shown, const char* when) {
        // Checks the model first, then the controls, then the block. A failing check returns from
        // this helper only: the test is marked as failed, but the calling function runs on.
        QVERIFY2(SameSet(app->current(), set), when);
        QCOMPARE(Shown(), shown);
        QVERIFY2(driver->blockDifferences().isEmpty(),
                 qPrintable(QString::fromUtf8(when) + ": " + driver->blockDifferences()));
    }

private slots:
    // Qt Test calls this before each test function and again before each data row, so no row
    // inherits edits or history from the one before. The window must be started first, since the
    // page and the history are reached through its view.
    void init() {
        QVERIFY(start());
        page = qobject_cast<CInputEQ*>(view->page(0));
        QVERIFY(page != nullptr);
        // The history calls this function for the time, so later() can place two edits close
        // together or far apart without any real waiting. It captures the test object, not a copy
        // of the time, and so sees each change of the member.
        view->history().SetClock([this] { return now; });
    }
    // Also runs after a failed test, so a test that takes the window away has to leave a new one
    // behind.
    void cleanup() { stop(); }

    // The actions take the driver as a parameter because the table is filled before init() runs
    // for a row: the driver of that row's window does not exist yet.
    void eachEditIsOneStepThatUndoAndRedoRestoreExactly_data() {
        QTest::addColumn<Action>("prepare"); // an earlier step, so the edit has something to take back
        QTest::addColumn<Action>("edit");
        QTest::addColumn<QString>("undoText");
        const Action none = [](PageDriver&) {};
        const int band = InputId::kBands[2].slider;
        QTest::newRow("drag") << none << Action([band](PageDriver& d) { d.drag(band, -60); })
                              << QStringLiteral("Undo Equalizer 310");
        QTest::newRow("typed and left")
            << none << Action([](PageDriver& d) { d.typeAndLeave(InputId::GainEdit, "5.5"); })
            << QStringLiteral("Undo Gain");
        QTest::newRow("typed and Return")
            << none << Action([](PageDriver& d) { d.typeAndReturn(InputId::AttackEdit, "120"); })
            << QStringLiteral("Undo Attacktime");
        QTest::newRow("check box") << none << Action([](PageDriver& d) { d.click(InputId::DisableCheck); })
                                   << QStringLiteral("Undo Disable");
        QTest::newRow("keyboard") << none
                                  << Action([](PageDriver& d) { d.key(InputId::Preamp, Qt::Key_Down); })
                                  << QStringLiteral("Undo Preamp");
        // Reset writes many fields at once: one step all the same.
        QTest::newRow("Reset") << Action([band](PageDriver& d) {
            // The preparation makes several edits on different controls so that Reset has several
            // fields to put back. How many steps that gives does not matter, as the test counts
            // from the number it finds afterwards.
            d.drag(band, -90);
            d.typeAndLeave(InputId::GainEdit, "-3");
            d.click(InputId::DisableCheck);
        }) << Action([](PageDriver& d) { d.click(InputId::ResetButton); })
                               << QStringLiteral("Undo Reset");
    }
    // Records set and controls before and after one edit, then goes back and forth between the two
    // records through the menu's own actions. Recording both ends lets the same body serve a
    // slider, an edit, a check box and Reset.
    void eachEditIsOneStepThatUndoAndRedoRestoreExactly() {
        QFETCH(Action, prepare);
        QFETCH(Action, edit);
        QFETCH(QString, undoText);
        prompt->answer(IPrompt::Answer::Ok).answer(IPrompt::Answer::Ok); // Reset's question
        prepare(*driver);
        // One second passes on the history's clock, so the edit does not merge into the last
        // prepared step.
        later();
        const std::size_t stepsBefore = view->history().UndoCount(0);
        const ParameterSet before = app->current();
        const PageView shownBefore = Shown();
        QVERIFY(driver->blockDifferences().isEmpty());

        edit(*driver);
        const ParameterSet after = app->current();
        const PageView shownAfter = Shown();
        // Without a real change the comparisons after undo and redo would pass whatever the
        // commands did.
        QVERIFY(!SameSet(before, after));
        // Exactly one more step, also for Reset, which writes several fields. With a count of 3
        // after the preparation, for example, 4 is expected here.
        QCOMPARE(view->history().UndoCount(0), stepsBefore + 1);
        QVERIFY(command(CommandId::EditUndo)->isEnabled());
        QCOMPARE(command(CommandId::EditUndo)->text(), undoText);
        // A fresh edit leaves nothing to redo.
        QVERIFY(!command(CommandId::EditRedo)->isEnabled());

        command(CommandId::EditUndo)->trigger();
        driver->deliver();
        expectState(before, shownBefore, "after undo");
        // QString::replace() changes the string it is called on, so it works on a copy. "Undo
        // Gain" becomes "Redo Gain".
        QCOMPARE(command(CommandId::EditRedo)->text(), QString(undoText).replace("Undo", "Redo"));
        QVERIFY(command(CommandId::EditRedo)->isEnabled());

        command(CommandId::EditRedo)->trigger();
        driver->deliver();
        expectState(after, shownAfter, "after redo");

        // Undo again and everything that was prepared too: back to the start-up state.
        while (view->Undo())
            driver->deliver();
        // The loop has run until Undo() returned false, so the history is used up: the command is
        // disabled, its text no longer names a step, and the start-up state does not count as
        // modified.
        QVERIFY(!command(CommandId::EditUndo)->isEnabled());
        QCOMPARE(command(CommandId::EditUndo)->text(), QStringLiteral("Undo"));
        QVERIFY(!view->IsModified());
    }

    // Presses of one key on one control become a single step while they follow each other closely.
    // The test moves the clock by hand to set the gaps.
    void rapidPressesOfOneControlMerge() {
        const ParameterSet start = app->current();
        for (int i = 0; i < 4; ++i) {
            later(200ms);
            driver->key(InputId::Poweramp, Qt::Key_Down);
        }
        // The four presses come 200 ms apart, so the last is 600 ms after the first, and still
        // they form one step.
        QCOMPARE(view->history().UndoCount(0), std::size_t{1});
        later(600ms); // a pause: the next press is a step of its own
        driver->key(InputId::LineIn, Qt::Key_Down);
        later(100ms);
        driver->key(InputId::LineIn, Qt::Key_Down);
        // The two presses on LineIn are 100 ms apart and merge as well: one step for Poweramp, one
        // for LineIn. Two undos must then lead back to the start, which shows that a merged step
        // keeps the state before its first press.
        QCOMPARE(view->history().UndoCount(0), std::size_t{2});
        QVERIFY(view->Undo());
        QVERIFY(view->Undo());
        QVERIFY(SameSet(app->current(), start));
    }

    // The button stays down through all the moves, and the history must hold the state from before
    // the press and none of the positions between.
    void aDragWithFiftyIntermediatePositionsIsOneStep() {
        const int band = InputId::kBands[5].slider;
        CBitmapSlider* s = driver->slider(band);
        const ParameterSet start = app->current();
        const PageView shownStart = Shown();
        driver->dragTo(band, s->PositionToPixel(0));
        // Positions run from -2 to -100 in steps of 2, and the release at -120 is one more change.
        // PositionToPixel() turns each into the place where the mouse has to be.
        for (int i = 1; i <= 50; ++i)
            driver->moveTo(band, s->PositionToPixel(-2 * i));
        driver->releaseAt(band, s->PositionToPixel(-120));
        QCOMPARE(view->history().UndoCount(0), std::size_t{1});
        QVERIFY(!SameSet(app->current(), start));
        QVERIFY(view->Undo());
        expectState(start, shownStart, "after undoing the drag");
    }

    // Edits are made in set 0 and set 1 in turn, then undone in each after switching back. Copies
    // of both sets are taken along the way, since sets() shows the live data.
    void eachSetKeepsItsOwnHistoryAcrossASwitch() {
        later();
        driver->typeAndLeave(InputId::GainEdit, "4");
        const ParameterSet zeroEdited = app->sets()[0];
        view->OnSetSelected(1);
        QCOMPARE(app->currentSet(), 1u);
        QVERIFY(!command(CommandId::EditUndo)->isEnabled()); // set 1 has no history yet
        // Taken after the switch and before the first edit: the state that two undos in set 1 have
        // to reach.
        const ParameterSet oneStart = app->sets()[1];
        later();
        driver->drag(InputId::kBands[0].slider, -50);
        // Kept apart from the whole set, because the redo at the end brings back the drag but not
        // the check box, a state for which no full copy was taken.
        const float dragged = app->sets()[1].inputEqBands[0].gain;
        later();
        driver->click(InputId::DisableCheck);
        // The drag and the click are a second apart and on different controls, so they stay two
        // steps.
        QCOMPARE(view->history().UndoCount(1), std::size_t{2});
        const ParameterSet oneEdited = app->sets()[1];

        // Undo in set 0 takes back the gain only; set 1 keeps its edits.
        view->OnSetSelected(0);
        // The menu follows the selected set: its text names the last step of set 0, although the
        // latest edit was made in set 1.
        QCOMPARE(command(CommandId::EditUndo)->text(), QStringLiteral("Undo Gain"));
        QVERIFY(view->Undo());
        QVERIFY(!SameSet(app->sets()[0], zeroEdited));
        QVERIFY(SameSet(app->sets()[1], oneEdited));
        QVERIFY(driver->blockDifferences().isEmpty());

        view->OnSetSelected(1);
        QCOMPARE(command(CommandId::EditUndo)->text(), QStringLiteral("Undo Disable"));
        QVERIFY(view->Undo());
        QVERIFY(view->Undo());
        QVERIFY(SameSet(app->sets()[1], oneStart));
        QVERIFY(driver->blockDifferences().isEmpty());
        // With both steps undone, one redo brings back the older of the two, the drag.
        QVERIFY(view->Redo()); // redo in set 1 is kept too
        QCOMPARE(app->sets()[1].inputEqBands[0].gain, dragged);
        // Makes the comparison above mean something: the drag must have moved the gain away from
        // its starting value.
        QVERIFY(dragged != oneStart.inputEqBands[0].gain);
    }

    // The mute boxes belong to the view and not to a page, yet their clicks go into the same
    // history as the page's edits.
    void viewEditsAreStepsToo() {
        QCheckBox* channel5 = view->control<QCheckBox>(kMuteBoxIds[4]);
        channel5->click();
        // The fifth box, the one named "Channel 5" in the undo text, writes outputs[3]: box index
        // and output index are not the same number. The same element is then checked in the set
        // and in the block.
        QCOMPARE(app->current().outputs[3].mute, std::uint8_t{1});
        QCOMPARE(command(CommandId::EditUndo)->text(), QStringLiteral("Undo Channel 5 mute"));
        QVERIFY(view->Undo());
        QCOMPARE(app->current().outputs[3].mute, std::uint8_t{0});
        QVERIFY(!channel5->isChecked());
        QCOMPARE(app->block().outputs[3].mute, std::uint8_t{0});
    }

    // Puts a changed value into the block and runs the load, which carries it over into the
    // current set. The whole load must then be a single step that one undo takes back.
    void aSetLoadedFromTheAmplifierIsOneStep() {
        const ParameterSet before = app->current();
        const PageView shownBefore = Shown();
        {
            // As the target's stored set arrives: into the block, then the load's own path.
            auto lock = app->LockBlock();
            // Any value that differs from the present one will do; the check further down that the
            // set has changed depends on it. The lock covers just this change and is released at
            // the closing brace, before the load starts.
            ChangeBlock(*app, [&](sonalis::TargetBlock& b) { b.preampGain = -12; });
        }
        sonalis::CBasicEndpoint log("");
        sonalis::LoadSetAndRefreshPages(*app, log);
        QVERIFY(!SameSet(app->current(), before));
        QCOMPARE(command(CommandId::EditUndo)->text(), QStringLiteral("Undo Load from Amplifier"));
        QCOMPARE(frame->statusBar()->currentMessage(), QStringLiteral("Loaded the set from the amplifier"));
        // A set from the amplifier is not yet in any file, so loading it counts as an unsaved
        // change.
        QVERIFY(frame->isWindowModified());
        QVERIFY(view->Undo());
        expectState(before, shownBefore, "after undoing the load");
    }

    // The mark depends on where the history stands relative to the last save, not on whether an
    // edit was ever made. The test therefore passes the saved point in both directions.
    void unsavedMarkFollowsEditsUndoAndSave() {
        QVERIFY(!frame->isWindowModified());
        // The native window's title is read because it is the finished text, with the mark put in
        // or left out. The widget's own title would still hold Qt's placeholder for it.
        QCOMPARE(frame->windowHandle()->title(), QStringLiteral("Untitled - Sonalis Aurivox"));
        driver->typeAndLeave(InputId::GainEdit, "2");
        QVERIFY(frame->isWindowModified());
        QCOMPARE(frame->windowHandle()->title(), QStringLiteral("Untitled* - Sonalis Aurivox"));
        QVERIFY(view->Undo());
        QVERIFY(!frame->isWindowModified()); // back at the saved state
        QVERIFY(view->Redo());
        QVERIFY(frame->isWindowModified());

        // Save with no file yet asks for a name; afterwards it writes that file without asking.
        const QString path = dir->filePath("tune.eqs");
        prompt->path(path);
        command(CommandId::FileSave)->trigger();
        // requests() counts file dialogs along with message boxes, so one entry here is the dialog
        // that asked for the name.
        QCOMPARE(prompt->requests().size(), std::size_t{1});
        QVERIFY(!frame->isWindowModified());
        QCOMPARE(frame->windowHandle()->title(), QStringLiteral("tune.eqs - Sonalis Aurivox"));
        QCOMPARE(frame->statusBar()->currentMessage(),
                 QStringLiteral("Saved ") + QFileInfo(path).absoluteFilePath());
        QVERIFY(command(CommandId::FileRevert)->isEnabled());

        // Keeps the next gain edit a step of its own, so that the undo further down goes back to
        // the saved value 2 and not past it.
        later();
        driver->typeAndLeave(InputId::GainEdit, "7");
        QVERIFY(frame->isWindowModified());
        command(CommandId::FileSave)->trigger();
        QCOMPARE(prompt->requests().size(), std::size_t{1}); // no dialog this time
        QVERIFY(!frame->isWindowModified());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file is the plain memory image of the sets, so it can be compared directly with the
        // model's array over the full file size.
        QVERIFY(std::memcmp(file.readAll().constData(), app->sets(), sonalis::kSettingsFileSize) == 0);

        // Undoing past the save is a change again; redoing to it is not.
        QVERIFY(view->Undo());
        // The save was made with the gain at 7. Undo brings back 2, which the file no longer
        // holds, so the mark returns; redo brings back 7 and clears it.
        QVERIFY(frame->isWindowModified());
        QVERIFY(view->Redo());
        QVERIFY(!frame->isWindowModified());

        // Save As asks, starting where the open file is.
        prompt->path(QString());
        // The empty path set above stands for a cancelled dialog: the request is recorded and
        // nothing is written.
        command(CommandId::FileSaveAs)->trigger();
        QCOMPARE(prompt->requests().size(), std::size_t{2});
        // Save As is given the full path of the open file, while File > Open further down is given
        // the folder.
        QCOMPARE(prompt->requests().back().dialog.directory, QFileInfo(path).absoluteFilePath());
    }

    // Saves a file, makes two edits and reverts twice, first cancelled and then confirmed. Only
    // the confirmed one may touch the sets and the history.
    void openingStartsAFreshHistoryAndRevertGoesBackToTheFile() {
        const QString path = dir->filePath("saved.eqs");
        prompt->path(path);
        QVERIFY(view->SaveSettings());
        later();
        driver->typeAndLeave(InputId::GainEdit, "9");
        later();
        driver->click(InputId::DisableCheck);
        QVERIFY(frame->isWindowModified());

        // The confirmation cancelled: nothing changes.
        prompt->answer(IPrompt::Answer::Cancel);
        command(CommandId::FileRevert)->trigger();
        QVERIFY(frame->isWindowModified());
        // The question names the file without its folder, followed by the shared text about what
        // is lost.
        QCOMPARE(prompt->messages().back().text,
                 QStringLiteral("Revert to the saved '%1'?").arg(QFileInfo(path).fileName()) +
                     QString::fromUtf8(kRevertLost));
        QCOMPARE(prompt->messages().back().icon, IPrompt::Icon::Question);
        QCOMPARE(prompt->messages().back().buttons, IPrompt::Buttons::RevertCancel);

        // Ok is the answer that stands for the Revert button of this box.
        prompt->answer(IPrompt::Answer::Ok);
        command(CommandId::FileRevert)->trigger();
        QVERIFY(!frame->isWindowModified());
        // Reverting reads the file again and starts a new history, so the two edits cannot be
        // brought back with Undo.
        QVERIFY(!command(CommandId::EditUndo)->isEnabled());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(std::memcmp(file.readAll().constData(), app->sets(), sonalis::kSettingsFileSize) == 0);
        QVERIFY(driver->blockDifferences().isEmpty());
        // The message says "Opened", as for any other file that is read in.
        QCOMPARE(frame->statusBar()->currentMessage(),
                 QStringLiteral("Opened ") + QFileInfo(path).absoluteFilePath());

        // The dialogs start in the folder used last, also in the next run of the program.
        prompt->path(QString());
        command(CommandId::FileOpen)->trigger();
        QCOMPARE(prompt->requests().back().dialog.directory, QFileInfo(path).absolutePath());
        // A second list object, filled from the stored settings, stands in for the next start of
        // the program: it knows the folder only if the first list wrote it out.
        CRecentFileList stored;
        stored.Load();
        QCOMPARE(stored.lastFolder(), QFileInfo(path).absolutePath());
        const QString binary = dir->filePath("x.bin");
        prompt->path(binary);
        command(CommandId::FileExport)->trigger();
        QCOMPARE(frame->statusBar()->currentMessage(),
                 QStringLiteral("Exported ") + QFileInfo(binary).absoluteFilePath());
    }

    // Takes the live snapshots itself, in the place of the worker, and looks at what each one
    // would send.
    void inLiveModeAnUndoSendsTheRestoredSet() {
        view->OnSwitchMode(); // live mode on: the block goes out once
        sonalis::LiveMessage message{};
        // Takes the block that switching on has marked for sending, so that the next snapshot can
        // only come from the edit.
        QVERIFY(app->TakeLiveSnapshot(message));
        later();
        driver->drag(InputId::kTone[0].slider, -80);
        QVERIFY(app->TakeLiveSnapshot(message)); // the edit went out
        QVERIFY(view->Undo());
        // The edit's change was taken just before, so a flag that is set now comes from the undo.
        QCOMPARE(app->blockChanged(), std::uint8_t{1});
        // What the worker sends now is the restored set's block.
        QVERIFY(app->TakeLiveSnapshot(message));
        // The expected block is built afresh from the restored set, and the message must match it
        // byte for byte, not just in the one value that was dragged.
        const sonalis::TargetBlock expected = sonalis::BuildTargetBlock(app->current(), app->generator());
        QVERIFY(std::memcmp(message.data(), &expected, sizeof expected) == 0);
        // Live mode is switched off again before cleanup() takes the window down.
        view->OnSwitchMode();
    }

    // The same keys mean different things with and without Ctrl: PageDown moves the slider,
    // Ctrl+PageDown changes the tab. Each press is checked for both effects, the wanted one and
    // the one that must not happen.
    void shortcutsReachTheWindowWithoutTakingTheControlsKeys() {
        CBitmapSlider* preamp = driver->slider(InputId::Preamp);
        preamp->setFocus(Qt::OtherFocusReason);
        const int position = preamp->GetPos();
        QTest::keyClick(preamp, Qt::Key_PageDown); // the slider's own key
        driver->deliver();
        QVERIFY(preamp->GetPos() != position);
        // The plain key stayed with the slider: the tab is still the first.
        QCOMPARE(view->tabControl()->current(), 0);
        const ParameterSet edited = app->current();

        QTest::keyClick(preamp, Qt::Key_Z, Qt::ControlModifier);
        driver->deliver();
        QCOMPARE(preamp->GetPos(), position);
        QTest::keyClick(preamp, Qt::Key_Y, Qt::ControlModifier);
        driver->deliver();
        QVERIFY(SameSet(app->current(), edited));
        // Ctrl+Y has already brought back the one undone step, so the second redo key finds
        // nothing and must leave the set as it is.
        QTest::keyClick(preamp, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!view->CanRedo()); // redo again: nothing more to bring back
        QVERIFY(SameSet(app->current(), edited));

        QTest::keyClick(preamp, Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(view->tabControl()->current(), 1);
        QVERIFY(SameSet(app->current(), edited)); // the slider did not move
        QTest::keyClick(view->tabControl()->page(1), Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(view->tabControl()->current(), 0);
        QTest::keyClick(frame.get(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(view->tabControl()->current(), 1);
        // From tab 1 the first press goes to tab 0 and the second wraps round to the last one.
        QTest::keyClick(frame.get(), Qt::Key_PageUp, Qt::ControlModifier);
        QTest::keyClick(frame.get(), Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(view->tabControl()->current(), view->tabControl()->pageCount() - 1); // wraps around
    }

    // The window goes while an edit holds the focus: its last commit must not reach a destroyed view.
    void destroyingTheWindowWithAFocusedEditIsSafe() {
        // type() leaves the text uncommitted and the focus in the edit, so the edit still has a
        // commit to make when its window is destroyed.
        driver->type(InputId::GainEdit, "3");
        frame.reset(); // crashed when the edit's commit reached the view's history
        QVERIFY(driver->blockDifferences().isEmpty());              // the model is whole
        frame = std::make_unique<CMainFrame>(*app, ProgramPages()); // for cleanup
    }

    // Quits twice, once by key with unsaved changes and once by the menu without. The undo in
    // between, not a save, is what removes the need to ask.
    void quitClosesLikeTheCloseBox() {
        driver->typeAndLeave(InputId::GainEdit, "1");
        prompt->answer(IPrompt::Answer::Cancel);
        QTest::keyClick(frame.get(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(frame->isVisible());
        QCOMPARE(prompt->messages().back().text,
                 QStringLiteral("Save changes to 'Untitled' before closing?"));
        QCOMPARE(prompt->messages().back().buttons, IPrompt::Buttons::SaveDiscardCancel);
        QVERIFY(view->Undo());
        // Drops the record of the first question, so that the empty list at the end speaks for the
        // second attempt alone.
        prompt->clear();
        command(CommandId::AppExit)->trigger();
        QVERIFY(!frame->isVisible()); // nothing unsaved: no question
        QVERIFY(prompt->messages().empty());
    }

    // Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y pressed on the control that has the focus, as a user does:
    // the set's undo and redo, not the control's own.
    void undoAndRedoKeysReachTheSetWhateverHasTheFocus_data() {
        using FocusOwner = std::function<QWidget*(UndoTest&)>;
        // The column holds a function and not a widget, because the widgets are created anew for
        // each row, after this table has been filled. The test calls it with itself as the
        // argument.
        QTest::addColumn<FocusOwner>("owner");
        QTest::addColumn<QKeyCombination>("key");
        QTest::addColumn<bool>("redo");
        // Seven places for the focus times three keys give 21 rows, such as "slider, Ctrl+Y". The
        // test types into the gain edit first, so the first entry keeps the focus in the edit just
        // committed, while the second moves it to another edit.
        const std::vector<std::pair<const char*, FocusOwner>> owners{
            {"value edit after Return",
             [](UndoTest& t) -> QWidget* { return t.driver->edit(InputId::GainEdit); }},
            {"value edit after leaving it",
             [](UndoTest& t) -> QWidget* { return t.driver->edit(InputId::AttackEdit); }},
            {"slider", [](UndoTest& t) -> QWidget* { return t.driver->slider(InputId::Preamp); }},
            {"combo box",
             [](UndoTest& t) -> QWidget* {
                 // The page has to be in front before its combo box can take the focus.
                 t.view->tabControl()->ShowPage(1);
                 return t.view->page(1)->control(RouterId::kRoutes[0].combo);
             }},
            {"check box", [](UndoTest& t) -> QWidget* { return t.view->control(kMuteBoxIds[2]); }},
            {"skinned button",
             [](UndoTest& t) -> QWidget* { return t.driver->get<QWidget>(InputId::DisableCheck); }},
            {"plot window",
             [](UndoTest& t) -> QWidget* {
                 // The plot is a window of its own and must be active before a widget in it can
                 // have the focus. If it does not become active, the null pointer makes the row
                 // fail at the test's own check.
                 t.view->OnShowPlot();
                 CPlotDlg* plot = t.view->plotWindow();
                 QApplication::setActiveWindow(plot);
                 if (!QTest::qWaitForWindowActive(plot))
                     return nullptr;
                 // Where no child of the plot has the focus, the window itself receives the key.
                 return plot->focusWidget() ? plot->focusWidget() : plot;
             }},
        };
        const std::vector<std::tuple<const char*, QKeyCombination, bool>> keys{
            {"Ctrl+Z", QKeyCombination(Qt::ControlModifier, Qt::Key_Z), false},
            {"Ctrl+Shift+Z", QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z), true},
            {"Ctrl+Y", QKeyCombination(Qt::ControlModifier, Qt::Key_Y), true},
        };
        for (const auto& [ownerName, owner] : owners)
            for (const auto& [keyName, key, redo] : keys)
                QTest::addRow("%s, %s", ownerName, keyName) << owner << key << redo;
    }
    // One committed edit gives the set a step, the focus then goes to the row's control, and the
    // key is pressed there. The outcome is judged by the set, whatever the control itself might do
    // with the key.
    void undoAndRedoKeysReachTheSetWhateverHasTheFocus() {
        using FocusOwner = std::function<QWidget*(UndoTest&)>;
        QFETCH(FocusOwner, owner);
        QFETCH(QKeyCombination, key);
        QFETCH(bool, redo);
        const ParameterSet before = app->current();
        driver->typeAndReturn(InputId::GainEdit, "5.5");
        const ParameterSet after = app->current();
        QVERIFY(!SameSet(before, after));

        // Called after the edit, since it may change the page or open the plot window, which would
        // take the focus away from the typing.
        QWidget* focused = owner(*this);
        QVERIFY(focused != nullptr);
        focused->setFocus(Qt::OtherFocusReason);
        driver->deliver();
        QCOMPARE(QApplication::focusWidget(), focused); // the key really starts at that control
        // A redo key needs something to bring back, so the step is first undone through the view.
        // For Ctrl+Z the edit itself is what gets undone.
        if (redo) {
            QVERIFY(view->Undo());
            QVERIFY(SameSet(app->current(), before));
        }
        QTest::keyClick(focused, key.key(), key.keyboardModifiers());
        driver->deliver();
        // For redo the set must be back at the edited state, for undo at the state before it.
        QVERIFY2(SameSet(app->current(), redo ? after : before), redo ? "not redone" : "not undone");
        QVERIFY2(driver->blockDifferences().isEmpty(), qPrintable(driver->blockDifferences()));
    }

    // While an edit holds typed text not yet committed, Ctrl+Z takes back the typing, not the set.
    void aTypedValueKeepsItsOwnTextUndoUntilItIsCommitted() {
        // An attack time of 120 is committed first, so the set has a step that Ctrl+Z could
        // wrongly take. The 7 typed into the gain edit then stays uncommitted.
        later();
        driver->typeAndReturn(InputId::AttackEdit, "120");
        const ParameterSet committed = app->current();
        const QString shown = driver->text(InputId::GainEdit);
        later();
        driver->type(InputId::GainEdit, "7");
        QLineEdit* gain = driver->edit(InputId::GainEdit);
        QTest::keyClick(gain, Qt::Key_Z, Qt::ControlModifier);
        driver->deliver();
        // The first Ctrl+Z returns the edit to the text it had before the typing, while the set
        // and its one step stay as they were.
        QCOMPARE(gain->text(), shown);
        QVERIFY(SameSet(app->current(), committed));
        QCOMPARE(view->history().UndoCount(0), std::size_t{1});
        // Back at its committed text, the edit leaves the next Ctrl+Z to the set.
        QTest::keyClick(gain, Qt::Key_Z, Qt::ControlModifier);
        driver->deliver();
        // The second Ctrl+Z reaches the set and takes back the attack time: the count falls from 1
        // to 0.
        QVERIFY(!SameSet(app->current(), committed));
        QCOMPARE(view->history().UndoCount(0), std::size_t{0});
    }

    // A value typed but not committed is an edit when the window closes: committed, then asked about.
    void quittingCommitsTheTypedValueFirst_data() {
        QTest::addColumn<bool>("byKey"); // Ctrl+Q, or the close box
        QTest::newRow("Ctrl+Q") << true;
        QTest::newRow("close box") << false;
    }
    void quittingCommitsTheTypedValueFirst() {
        QFETCH(bool, byKey);
        // The value is typed without Return and without leaving the edit. Unless closing commits
        // it first, the set is unchanged and no question would come.
        driver->type(InputId::GainEdit, "4.5");
        QLineEdit* gain = driver->edit(InputId::GainEdit);
        prompt->answer(IPrompt::Answer::Cancel);
        if (byKey)
            QTest::keyClick(gain, Qt::Key_Q, Qt::ControlModifier);
        else
            QVERIFY(!frame->close());
        QVERIFY(frame->isVisible());
        QCOMPARE(prompt->messages().size(), std::size_t{1});
        QCOMPARE(prompt->messages().back().text,
                 QStringLiteral("Save changes to 'Untitled' before closing?"));
        // The answer was Cancel, which stops the closing but not the commit: 4.5 is in the set and
        // has its own undo step.
        QCOMPARE(app->current().inputGain, 4.5f);
        QCOMPARE(command(CommandId::EditUndo)->text(), QStringLiteral("Undo Gain"));
        QVERIFY(driver->blockDifferences().isEmpty());
        QCOMPARE(QApplication::focusWidget(), gain); // the user is where they were
    }

    // Every way of opening a file asks before unsaved changes would go, and keeps them unless told.
    void openingOverUnsavedChangesAsksFirst_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<IPrompt::Answer>("answer");
        QTest::addColumn<QString>("savePath"); // the Save As dialog's answer: "" cancels, "bad" fails
        QTest::addColumn<bool>("opened");
        // Three ways of opening times five outcomes give 15 rows. The other file may be opened
        // only after Discard or after a save that worked; a cancelled or failed save counts like
        // Cancel.
        for (const char* way : {"File > Open", "recent file", "dropped file"}) {
            QTest::addRow("%s, Cancel", way) << way << IPrompt::Answer::Cancel << QString() << false;
            QTest::addRow("%s, Discard", way) << way << IPrompt::Answer::Discard << QString() << true;
            QTest::addRow("%s, Save", way)
                << way << IPrompt::Answer::Save << QStringLiteral("kept.eqs") << true;
            QTest::addRow("%s, Save cancelled", way) << way << IPrompt::Answer::Save << QString() << false;
            QTest::addRow("%s, Save fails", way)
                << way << IPrompt::Answer::Save << QStringLiteral("bad") << false;
        }
    }
    void openingOverUnsavedChangesAsksFirst() {
        QFETCH(QString, way);
        QFETCH(IPrompt::Answer, answer);
        QFETCH(QString, savePath);
        QFETCH(bool, opened);
        // The other file's gain of -6 differs from the 5.5 typed below, so the gain alone tells
        // which of the two sets the program holds at the end.
        auto other = sonalis::StartupSets(0);
        other[0].inputGain = -6.0f;
        const QString otherPath = dir->filePath("other.eqs");
        {
            QFile file(otherPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Writes the sets as one raw block and checks that the number of bytes is exactly the
            // size of a settings file.
            QCOMPARE(
                file.write(reinterpret_cast<const char*>(other.data()), sizeof(ParameterSet) * other.size()),
                qint64(sonalis::kSettingsFileSize));
        }
        view->recentFiles().Add(otherPath);
        // The list was changed directly, so the signal has to be sent by hand for the File menu to
        // take in the new entry.
        emit view->recentFilesChanged();

        driver->typeAndLeave(InputId::GainEdit, "5.5");
        const ParameterSet edited = app->current();
        QVERIFY(view->IsModified());

        if (way == "File > Open")
            prompt->path(otherPath);
        // For File > Open the dialog's path is scripted ahead of the one for saving. The other two
        // ways already know their file and need a path only when the answer is Save.
        prompt->answer(answer);
        // "bad" leads to a folder that does not exist, so the write fails. An empty value stays an
        // empty path, which cancels the Save As dialog.
        const QString saveTo = savePath == "bad"    ? dir->filePath("no-such-folder/x.eqs")
                               : savePath.isEmpty() ? QString()
                                                    : dir->filePath(savePath);
        if (answer == IPrompt::Answer::Save)
            prompt->path(saveTo);
        if (way == "File > Open") {
            command(CommandId::FileOpen)->trigger();
        } else if (way == "recent file") {
            QAction* entry = nullptr;
            // The entry is found by the path stored as a property on the action, so the test does
            // not depend on how the menu shows the name.
            for (QAction* a : frame->fileMenu()->actions())
                if (a->property("recentFile").toString() == QFileInfo(otherPath).absoluteFilePath())
                    entry = a;
            QVERIFY(entry != nullptr);
            entry->trigger();
        } else {
            // The drop event keeps just a pointer to the data, so the data must live until the
            // event has been handled.
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(otherPath)});
            QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            // event() is protected in QWidget but public in QObject. Calling it through the base
            // class still reaches the window's own handler, because it is virtual.
            static_cast<QObject*>(frame.get())->event(&drop);
        }
        const std::vector<ScriptedPrompt::Request> asked = prompt->messages();
        QVERIFY(!asked.empty());
        // The question comes first, before a message about a failed save. That is why the failure
        // is looked for at the end of the list.
        QCOMPARE(asked[0].text, QStringLiteral("Save changes to 'Untitled' before opening another file?"));
        QCOMPARE(asked[0].buttons, IPrompt::Buttons::SaveDiscardCancel);
        if (savePath == "bad")
            QVERIFY(asked.back().text.startsWith(QStringLiteral("Error opening configuration file!\n\n")));

        if (opened) {
            QCOMPARE(app->current().inputGain, -6.0f);
            QCOMPARE(view->currentFile(), QFileInfo(otherPath).absoluteFilePath());
            QVERIFY(!view->IsModified());
        } else {
            // Everything as it was: the edit, its undo step, no file.
            QVERIFY(SameSet(app->current(), edited));
            QVERIFY(view->IsModified());
            QVERIFY(view->currentFile().isEmpty());
            QVERIFY(view->CanUndo());
            // A file that was not opened in the end keeps its place in the recent list.
            QVERIFY(view->recentFiles().files().contains(QFileInfo(otherPath).absoluteFilePath()));
        }
        // Where Save was answered and worked, the edited set must have been written before the
        // other file replaced it. The current set is the first in the file, so its bytes are
        // compared with the file's beginning.
        if (answer == IPrompt::Answer::Save && opened) {
            QFile saved(saveTo);
            QVERIFY(saved.open(QIODevice::ReadOnly));
            const QByteArray bytes = saved.readAll();
            QVERIFY(std::memcmp(bytes.constData(), &edited, sizeof edited) == 0);
        }
        QVERIFY(driver->blockDifferences().isEmpty());
    }

    // Ctrl+S over a file another program changed since it was opened asks before writing over it.
    void savingOverAFileChangedOnDiskAsks_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<IPrompt::Answer>("answer");
        QTest::addColumn<bool>("asks");
        // Four kinds of change times three answers give 12 rows. The two rows after the loop are
        // the cases without a question: the file is as the program left it, or it is gone and
        // there is nothing to overwrite.
        for (const char* change : {"replaced", "rewritten in place", "touched", "same size and time"}) {
            QTest::addRow("%s, Overwrite", change) << change << IPrompt::Answer::Overwrite << true;
            QTest::addRow("%s, Save As", change) << change << IPrompt::Answer::SaveAs << true;
            QTest::addRow("%s, Cancel", change) << change << IPrompt::Answer::Cancel << true;
        }
        QTest::newRow("unchanged") << "unchanged" << IPrompt::Answer::Cancel << false;
        QTest::newRow("removed") << "removed" << IPrompt::Answer::Cancel << false;
    }
    // Saves a file, edits the set, changes the file from outside as the row says, and then presses
    // Ctrl+S. Afterwards both the file and the program's state must fit the answer given.
    void savingOverAFileChangedOnDiskAsks() {
        QFETCH(QString, change);
        QFETCH(IPrompt::Answer, answer);
        QFETCH(bool, asks);
        const QString path = dir->filePath("shared.eqs");
        prompt->path(path);
        QVERIFY(view->SaveSettings());
        later();
        driver->typeAndLeave(InputId::GainEdit, "2.5");
        const ParameterSet edited = app->current();

        // What the other program leaves: the first set's gain byte changed, or the same bytes touched.
        QByteArray theirs;
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            theirs = file.readAll();
        }
        if (change != "touched")
            theirs[static_cast<qsizetype>(offsetof(ParameterSet, inputGain)) + 3] ^= 0x01;
        if (change == "replaced") {
            // Writes a second file and renames it over the first, as many programs do when they
            // save. The path then leads to a different inode. The file is closed first, so that
            // its bytes are written out before the rename.
            QFile file(path + ".new");
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(theirs), theirs.size());
            file.close();
            QVERIFY(std::rename(QFile::encodeName(path + ".new").constData(),
                                QFile::encodeName(path).constData()) == 0);
        } else if (change == "rewritten in place" || change == "touched") {
            // ReadWrite opens the file without emptying it, so it stays the same inode with the
            // same length and has its bytes written over.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QCOMPARE(file.write(theirs), theirs.size());
            // Sets the time an hour back, so it certainly differs from the one left by the save.
            // For "touched" this is the only difference, as the bytes written are the old ones,
            // and the question must still come.
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                     QFileDevice::FileModificationTime));
        } else if (change == "same size and time") {
            // cp other.eqs f.eqs; touch -r ref f.eqs: only the inode's change time tells.
            struct stat before {};
            QVERIFY(::stat(QFile::encodeName(path).constData(), &before) == 0);
            // File times come from a clock that ticks every few milliseconds: let it tick once.
            std::this_thread::sleep_for(30ms);
            {
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadWrite));
                QCOMPARE(file.write(theirs), theirs.size());
            }
            // Puts back the access and modification times from before the write. The change time
            // cannot be set this way: the system moves it on at the write and again at this call.
            const timespec times[2] = {before.st_atim, before.st_mtim};
            QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
            struct stat after {};
            QVERIFY(::stat(QFile::encodeName(path).constData(), &after) == 0);
            // Checks the case itself: size and modification time must really look untouched, or
            // the row would test no more than the one that rewrites the file.
            QCOMPARE(after.st_size, before.st_size);
            QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        } else if (change == "removed") {
            QVERIFY(QFile::remove(path));
        }

        const QString elsewhere = dir->filePath("mine.eqs");
        const std::vector<ScriptedPrompt::Request> asked = saveAnswering(answer, elsewhere);
        QCOMPARE(!asked.empty(), asks);
        // Built after the save, from the sets as the program holds them: what a written file has
        // to contain.
        const QByteArray mine(reinterpret_cast<const char*>(app->sets()), sonalis::kSettingsFileSize);
        if (!asks) {
            // For "removed" this shows that the save made the file again under the same path.
            QCOMPARE(contents(path), mine);
            QVERIFY(!view->IsModified());
            return;
        }
        QCOMPARE(asked[0].buttons, IPrompt::Buttons::OverwriteSaveAsCancel);
        QVERIFY(asked[0].text.contains(QFileInfo(path).absoluteFilePath()));
        QVERIFY(asked[0].text.contains("changed on disk"));
        QVERIFY(SameSet(app->current(), edited));
        if (answer == IPrompt::Answer::Overwrite) {
            QCOMPARE(contents(path), mine);
            QVERIFY(!view->IsModified());
        } else {
            // Covers Save As and Cancel alike: neither may write to the shared file.
            QCOMPARE(contents(path), theirs); // their work is still there
            if (answer == IPrompt::Answer::SaveAs) {
                QCOMPARE(contents(elsewhere), mine);
                QCOMPARE(view->currentFile(), QFileInfo(elsewhere).absoluteFilePath());
                QVERIFY(!view->IsModified());
            } else {
                QVERIFY(view->IsModified());
                QCOMPARE(view->currentFile(), QFileInfo(path).absoluteFilePath());
            }
        }
        // Once written (or chosen to be left alone by a new name), the next save asks nothing.
        prompt->clear();
        // Cancel is left out because the file on disk still differs from what the program last saw
        // there.
        if (answer != IPrompt::Answer::Cancel) {
            later();
            driver->typeAndLeave(InputId::GainEdit, "3");
            QTest::keyClick(frame.get(), Qt::Key_S, Qt::ControlModifier);
            QVERIFY(prompt->messages().empty());
            QVERIFY(!view->IsModified());
        }
    }

    // A file with bytes after its five sets: told on opening, asked before the first save over it.
    void savingOverAFileWithATailAsksFirst_data() {
        QTest::addColumn<IPrompt::Answer>("answer");
        QTest::addColumn<int>("tail");
        // One byte and two bytes are both used because the note words them differently, "1 byte"
        // and "2 bytes".
        QTest::newRow("Save") << IPrompt::Answer::Save << 1;
        QTest::newRow("Save As") << IPrompt::Answer::SaveAs << 2;
        QTest::newRow("Cancel") << IPrompt::Answer::Cancel << 2;
    }
    void savingOverAFileWithATailAsksFirst() {
        QFETCH(IPrompt::Answer, answer);
        QFETCH(int, tail);
        const QString path = dir->filePath("long.eqs");
        QByteArray theirs(reinterpret_cast<const char*>(app->sets()), sonalis::kSettingsFileSize);
        // The file starts with valid sets, so it can be opened; the extra bytes follow after the
        // size that a settings file has.
        theirs.append(QByteArray(tail, 'x'));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(theirs), theirs.size());
        }
        QVERIFY(view->OpenSettingsFile(path));
        // With a tail of 2 the note begins "long.eqs has 2 bytes after its five sets". The same
        // text is expected again at the start of the question before saving.
        const QString note =
            QStringLiteral("long.eqs has %1 after its five sets; saving will not keep them")
                .arg(tail == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(tail));
        QCOMPARE(prompt->messages().size(), std::size_t{1});
        QCOMPARE(prompt->messages()[0].text, note);
        prompt->clear();

        later();
        driver->typeAndLeave(InputId::GainEdit, "2.5");
        const QString elsewhere = dir->filePath("mine.eqs");
        const std::vector<ScriptedPrompt::Request> asked = saveAnswering(answer, elsewhere);
        QVERIFY(!asked.empty());
        QCOMPARE(asked[0].buttons, IPrompt::Buttons::SaveSaveAsCancel);
        QCOMPARE(asked[0].icon, IPrompt::Icon::Warning);
        QVERIFY(asked[0].text.startsWith(note));
        const QByteArray mine(reinterpret_cast<const char*>(app->sets()), sonalis::kSettingsFileSize);
        if (answer == IPrompt::Answer::Save) {
            QCOMPARE(contents(path), mine);
        } else {
            QCOMPARE(contents(path), theirs); // the tail is still there
            // After Save As the edit is in the other file and nothing is unsaved; after Cancel it
            // is still waiting.
            QCOMPARE(view->IsModified(), answer == IPrompt::Answer::Cancel);
        }
        if (answer == IPrompt::Answer::SaveAs)
            QCOMPARE(contents(elsewhere), mine);

        // Asked once: after a save the file has no tail; after Cancel the next save asks again.
        prompt->clear();
        later();
        driver->typeAndLeave(InputId::GainEdit, "3");
        QTest::keyClick(frame.get(), Qt::Key_S, Qt::ControlModifier);
        // After Save the open file has been rewritten without its tail, and after Save As the open
        // file is the new one. Only after Cancel does the file with the tail remain the target, so
        // the question returns.
        QCOMPARE(prompt->messages().empty(), answer != IPrompt::Answer::Cancel);
        if (answer == IPrompt::Answer::Cancel) {
            // Save As naming the same file is a save over it too.
            prompt->clear();
            // SaveSettings() goes through the file dialog, although a file is open. The dialog
            // names that same file, and the Cancel is for the warning that follows.
            prompt->path(path).answer(IPrompt::Answer::Cancel);
            QVERIFY(!view->SaveSettings());
            QCOMPARE(prompt->messages().size(), std::size_t{1});
            QCOMPARE(prompt->messages()[0].buttons, IPrompt::Buttons::SaveSaveAsCancel);
            // The save reported failure, and the file still has its tail after being spared a
            // third time.
            QCOMPARE(contents(path), theirs);
        }
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated
// .moc has to be included below it, where the whole class is already known.
SONALIS_QTEST(UndoTest)

#include "UndoTest.moc"
