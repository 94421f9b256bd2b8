// The recovery copy of unsaved sets in the whole program on the offscreen
// platform: written a few seconds after an edit and on a termination signal,
// removed on save or discard, offered at the next start (restore, discard,
// later); the session manager's request answered like the close box; and the
// real program ending on SIGTERM, also while a box is open, and taking
// screenshots without waiting on any box.
#include "ui/Recovery.h"
#include "ScriptedPrompt.h"
#include "app/BlockBuilder.h"
#include "app/SettingsFile.h"
#include "app/SonalisApp.h"
#include "pages/input/InputIds.h"
#include "pages/table/ProgramPages.h"
#include "ui/MainFrame.h"
#include "ui/Prompt.h"
#include "ui/RecentFiles.h"
#include "ui/SonalisView.h"
#include "ui/TerminationSignals.h"

#include "../../support/PageDriver.h"
#include "../../support/ProgramWindow.h"
#include "../../support/QtTestCase.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <csignal>
#include <cstring>
#include <memory>
#include <sys/stat.h>

using sonalis::ParameterSet;

Q_DECLARE_METATYPE(IPrompt::Answer)

namespace {

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray SetsOf(const sonalis::CSonalisApp& app) {
    return QByteArray(reinterpret_cast<const char*>(app.sets()), sonalis::kSettingsFileSize);
}

unsigned Mode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777u) : 0u;
}

// Whether process `pid` handles `signalNumber` itself (its handler is installed).
bool Catches(qint64 pid, int signalNumber) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signalNumber - 1)) & 1u;
    return false;
}

// A copy as an ended run leaves it, in the recovery folder of a profile under `home`.
QString LeftOverIn(const QTemporaryDir& home) {
    const QString folder = home.filePath("config/" + QString::fromUtf8(kProfileOrganization) + "/recovery");
    QDir().mkpath(folder);
    QFile copy(folder + "/unsaved-1-1.eqs");
    if (copy.open(QIODevice::WriteOnly))
        copy.write(QByteArray(sonalis::kSettingsFileSize, '\0'));
    return copy.fileName();
}

// The real program on the offscreen platform with its profile under `home`.
void StartProgram(QProcess& program, const QTemporaryDir& home, const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(SONALIS_EXECUTABLE), arguments);
}

} // namespace

// The program's window, model, prompt, folder and first-page driver are the fixture's.
class RecoveryTest : public QObject, ProgramWindow {
    Q_OBJECT

private:
    QStringList leftOverFiles() const {
        return QDir(CRecoveryStore::DefaultFolder()).entryList({"*.eqs"}, QDir::Files);
    }

private slots:
    void init() {
        QDir(CRecoveryStore::DefaultFolder()).removeRecursively();
        QVERIFY(start());
    }
    void cleanup() { stop(); }

    void aCopyFollowsTheLastEditAndGoesWhenNothingIsUnsaved() {
        view->SetRecoveryDelay(50);
        CRecoveryStore& store = view->recovery();
        driver->typeAndLeave(InputId::GainEdit, "5.5");
        QVERIFY(!store.HasCopy()); // not at once: a few moments after the edit
        QTRY_VERIFY(store.HasCopy());
        QCOMPARE(Contents(store.copyPath()), SetsOf(*app));
        QCOMPARE(Mode(store.copyPath()), 0600u);
        QCOMPARE(Mode(store.folder()), 0700u);
        driver->typeAndLeave(InputId::AttackEdit, "120");
        QTRY_COMPARE(Contents(store.copyPath()), SetsOf(*app)); // the next edit renews it

        // Saved: gone. Edited again and undone to the saved state: gone again.
        prompt->path(dir->filePath("kept.eqs"));
        QVERIFY(view->SaveSettings());
        QVERIFY(!store.HasCopy());
        driver->typeAndLeave(InputId::GainEdit, "-2");
        QTRY_VERIFY(store.HasCopy());
        QVERIFY(view->Undo());
        QVERIFY(!store.HasCopy());

        // Discarded at the close box: gone.
        driver->typeAndLeave(InputId::GainEdit, "-3");
        QTRY_VERIFY(store.HasCopy());
        prompt->answer(IPrompt::Answer::Discard);
        QVERIFY(frame->close());
        QVERIFY(!store.HasCopy());
        QVERIFY(leftOverFiles().isEmpty());
    }

    void aSignalKeepsTheUnsavedSetsAndEndsTheProgram_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<bool>("edited");
        for (int number : {SIGTERM, SIGHUP, SIGINT}) {
            QTest::addRow("%s with a typed value", qPrintable(SignalName(number))) << number << true;
            QTest::addRow("%s with nothing unsaved", qPrintable(SignalName(number))) << number << false;
        }
    }
    void aSignalKeepsTheUnsavedSetsAndEndsTheProgram() {
        QFETCH(int, signalNumber);
        QFETCH(bool, edited);
        CTerminationSignals watcher;
        QVERIFY(watcher.installed());
        connect(&watcher, &CTerminationSignals::received, frame.get(), &CMainFrame::OnTerminationSignal);
        int exitCode = -1;
        frame->SetExitHandler([&](int code) { exitCode = code; });
        if (edited)
            driver->type(InputId::GainEdit, "4.5"); // typed, not yet committed

        QCOMPARE(std::raise(signalNumber), 0);
        QTRY_COMPARE(exitCode, 128 + signalNumber);
        QVERIFY(frame->isVisible()); // no close, no question
        QVERIFY(prompt->messages().empty());
        QCOMPARE(view->recovery().HasCopy(), edited);
        if (edited) {
            QCOMPARE(app->current().inputGain, 4.5f);
            QCOMPARE(Contents(view->recovery().copyPath()), SetsOf(*app));
        }
    }

    void theNextStartOffersWhatWasKept_data() {
        QTest::addColumn<bool>("fromFile");
        QTest::addColumn<IPrompt::Answer>("answer");
        for (bool fromFile : {false, true}) {
            const char* source = fromFile ? "a file" : "untitled";
            QTest::addRow("%s, Restore", source) << fromFile << IPrompt::Answer::Restore;
            QTest::addRow("%s, Discard", source) << fromFile << IPrompt::Answer::Discard;
            QTest::addRow("%s, Not Now", source) << fromFile << IPrompt::Answer::Cancel;
        }
    }
    void theNextStartOffersWhatWasKept() {
        QFETCH(bool, fromFile);
        QFETCH(IPrompt::Answer, answer);
        const QString source = dir->filePath("tune.eqs");
        if (fromFile) {
            prompt->path(source);
            QVERIFY(view->SaveSettings());
        }
        const QByteArray onDisk = Contents(source);
        driver->typeAndLeave(InputId::GainEdit, "6.5");
        driver->click(InputId::DisableCheck);
        QVERIFY(view->WriteRecovery());
        const QByteArray kept = SetsOf(*app);
        const QString keptAt =
            QFileInfo(view->recovery().copyPath()).lastModified().toString("yyyy-MM-dd hh:mm:ss");

        QVERIFY(restart()); // the earlier run ended without closing
        const QByteArray fresh = SetsOf(*app);
        QCOMPARE(leftOverFiles().size(), 1);
        prompt->answer(answer);
        QCOMPARE(view->OfferRecovery(), answer == IPrompt::Answer::Restore);
        QCOMPARE(prompt->messages().size(), std::size_t{1});
        const ScriptedPrompt::Request asked = prompt->messages()[0];
        QCOMPARE(asked.buttons, IPrompt::Buttons::RestoreDiscardCancel);
        QVERIFY2(asked.text.contains(fromFile ? "'tune.eqs'" : "'Untitled'"), qPrintable(asked.text));
        QVERIFY2(asked.text.contains(keptAt), qPrintable(asked.text));

        if (answer == IPrompt::Answer::Restore) {
            QCOMPARE(SetsOf(*app), kept);
            QVERIFY(view->IsModified());
            QCOMPARE(view->currentFile(), fromFile ? QFileInfo(source).absoluteFilePath() : QString());
            QVERIFY(frame->windowHandle()->title().startsWith(fromFile ? "tune.eqs*" : "Untitled*"));
            QVERIFY(driver->blockDifferences().isEmpty());
            // This run keeps them now; the earlier run's copy is gone.
            QVERIFY(view->recovery().HasCopy());
            QCOMPARE(leftOverFiles(), QStringList{QFileInfo(view->recovery().copyPath()).fileName()});
            if (fromFile) {
                // The file is as that run left it: saving asks nothing and writes the kept sets.
                QCOMPARE(Contents(source), onDisk);
                prompt->clear();
                QTest::keyClick(frame.get(), Qt::Key_S, Qt::ControlModifier);
                QVERIFY(prompt->messages().empty());
                QCOMPARE(Contents(source), kept);
                QVERIFY(!view->recovery().HasCopy());
            }
            return;
        }
        QCOMPARE(SetsOf(*app), fresh);
        QVERIFY(!view->IsModified());
        if (answer == IPrompt::Answer::Discard) {
            QVERIFY(leftOverFiles().isEmpty());
        } else {
            QCOMPARE(leftOverFiles().size(), 1); // offered again next time
            prompt->clear();
            QVERIFY(!view->OfferRecovery());
            QCOMPARE(prompt->messages().size(), std::size_t{1});
        }
    }

    // Restored changes to a file with bytes after its five sets: the first save asks, as after opening it.
    void restoringChangesToAFileWithATailAsksBeforeTheSave() {
        const QString source = dir->filePath("long.eqs");
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray onDisk = SetsOf(*app) + QByteArray(3, 'x');
        QCOMPARE(file.write(onDisk), onDisk.size());
        file.close();
        QVERIFY(view->OpenSettingsFile(source));
        driver->typeAndLeave(InputId::GainEdit, "6.5");
        QVERIFY(view->WriteRecovery());

        QVERIFY(restart());
        prompt->answer(IPrompt::Answer::Restore);
        QVERIFY(view->OfferRecovery());
        prompt->clear();
        prompt->answer(IPrompt::Answer::Cancel);
        QTest::keyClick(frame.get(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(prompt->messages().size(), std::size_t{1});
        QCOMPARE(prompt->messages()[0].buttons, IPrompt::Buttons::SaveSaveAsCancel);
        QVERIFY(prompt->messages()[0].text.startsWith("long.eqs has 3 bytes after its five sets"));
        QCOMPARE(Contents(source), onDisk);
    }

    // Another program that still runs keeps its copy to itself.
    void aRunningProgramsCopyIsNotOffered() {
        driver->typeAndLeave(InputId::GainEdit, "1.5");
        QVERIFY(view->WriteRecovery());
        sonalis::CSonalisApp otherApp;
        CMainFrame other(otherApp, ProgramPages());
        QVERIFY(!other.view()->OfferRecovery());
        QVERIFY(prompt->messages().empty());
        QVERIFY(view->recovery().HasCopy());
    }

    void theSessionManagersRequestIsAnsweredLikeTheCloseBox_data() {
        QTest::addColumn<bool>("edited");
        QTest::addColumn<bool>("mayAsk");
        QTest::addColumn<IPrompt::Answer>("answer");
        QTest::addColumn<bool>("goOn");     // the session may end
        QTest::addColumn<bool>("copyKept"); // the recovery copy is there afterwards
        QTest::newRow("nothing unsaved") << false << true << IPrompt::Answer::Cancel << true << false;
        QTest::newRow("no asking allowed") << true << false << IPrompt::Answer::Cancel << true << true;
        QTest::newRow("Save") << true << true << IPrompt::Answer::Save << true << false;
        QTest::newRow("Discard") << true << true << IPrompt::Answer::Discard << true << false;
        QTest::newRow("Cancel") << true << true << IPrompt::Answer::Cancel << false << true;
    }
    void theSessionManagersRequestIsAnsweredLikeTheCloseBox() {
        QFETCH(bool, edited);
        QFETCH(bool, mayAsk);
        QFETCH(IPrompt::Answer, answer);
        QFETCH(bool, goOn);
        QFETCH(bool, copyKept);
        if (edited)
            driver->type(InputId::GainEdit, "2.5"); // typed, not yet committed
        const QString path = dir->filePath("session.eqs");
        prompt->answer(answer).path(path);
        bool permissionSought = false;
        QCOMPARE(frame->AnswerCommitRequest([&] {
            permissionSought = true;
            return mayAsk;
        }),
                 goOn);
        QCOMPARE(prompt->messages().size(), static_cast<std::size_t>(edited && mayAsk ? 1 : 0));
        QCOMPARE(permissionSought, edited); // permission is sought only when there is something to ask about
        if (edited && mayAsk)
            QCOMPARE(prompt->messages()[0].text,
                     QStringLiteral("Save changes to 'Untitled' before the session ends?"));
        QCOMPARE(view->recovery().HasCopy(), copyKept);
        if (edited)
            QCOMPARE(app->current().inputGain, 2.5f);
        if (answer == IPrompt::Answer::Save)
            QCOMPARE(Contents(path), SetsOf(*app));
        if (copyKept)
            QCOMPARE(Contents(view->recovery().copyPath()), SetsOf(*app));
    }

    // ---- the real program ------------------------------------------------------------------

    // Ends on SIGTERM, also while the box offering an earlier run's copy is open; that copy stays.
    void theProgramEndsOnSigtermEvenWithABoxOpen_data() {
        QTest::addColumn<bool>("leftOver");
        QTest::newRow("nothing to offer") << false;
        QTest::newRow("offering a copy") << true;
    }
    void theProgramEndsOnSigtermEvenWithABoxOpen() {
        QFETCH(bool, leftOver);
        QTemporaryDir home;
        const QString copy = LeftOverIn(home);
        if (!leftOver)
            QVERIFY(QFile::remove(copy));
        QProcess program;
        StartProgram(program, home, {});
        QVERIFY(program.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(Catches(program.processId(), SIGTERM), 20000);
        QTest::qWait(300); // into the event loop, and the box open where there is one
        QCOMPARE(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 128 + SIGTERM);
        QVERIFY(program.readAllStandardError().contains("ended by SIGTERM"));
        QCOMPARE(QFileInfo::exists(copy), leftOver);
    }

    // A file that cannot be opened and a copy to offer: logged and left; the shots are taken.
    void screenshotsNeverWaitOnABox() {
        QTemporaryDir home;
        const QString copy = LeftOverIn(home);
        QProcess program;
        StartProgram(program, home, {home.filePath("missing.eqs"), "--screenshot", home.filePath("png")});
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(program.readAllStandardError().contains("Error opening configuration file!"));
        QCOMPARE(QDir(home.filePath("png")).entryList({"tab*.png"}, QDir::Files).size(), 6);
        QVERIFY(QFileInfo::exists(copy));
    }
};

SONALIS_QTEST(RecoveryTest)

#include "RecoveryTest.moc"
