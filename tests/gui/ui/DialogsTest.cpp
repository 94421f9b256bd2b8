// The program's own message boxes as a person sees them: icon, button labels, which button
// Return presses, and what each button answers; where file dialogs start; the About box;
// the settings' own place and the move from the older one.
#include "ProgramWindow.h"
#include "ScriptedPrompt.h"
#include "ui/FileChooser.h"
#include "ui/FileFilters.h"
#include "ui/PlotDlg.h"
#include "ui/Prompt.h"
#include "ui/Recovery.h"
#include "ui/TabCtrl.h"

#include "SonalisVersion.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QListView>
#include <QLockFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Drives real Qt dialogs and the program window and compares what they show with tables of
// expected labels, paths and texts. For message boxes, ShowAndPress queues a callback, opens the
// modal box, and the callback records the box in a SeenBox and presses a button, so the answer
// comes back to the test. The profile tests and the last file dialog test work on the same stored
// settings, so they call ClearProfiles before they start and again when they finish. That last
// test runs the whole window with a scripted prompt, which supplies the chosen paths and keeps
// each request for checking.
struct SeenBox {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList labels;
    QString defaultLabel;
};

// Drops the mnemonic marker, so "&Reset" compares equal to "Reset". A null button gives an empty
// string, which is how a box without a default button shows up in defaultLabel.
QString Label(const QAbstractButton* button) {
    return button == nullptr ? QString() : button->text().remove(QLatin1Char('&'));
}

// Shows the box through the Qt prompt, notes what it shows and presses the button labelled `press`.
IPrompt::Answer ShowAndPress(IPrompt::Buttons buttons, const QString& press, SeenBox& seen) {
    // Queued before the box opens, because message() does not return until the box is answered;
    // the callback runs inside the box's own event loop. Capturing by reference works since this
    // function is still waiting in message() at that moment.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // With no message box active, seen keeps its defaults (no icon, no labels), and the
        // caller's comparisons fail on them.
        if (box == nullptr)
            return;
        seen.icon = box->icon();
        QAbstractButton* target = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            seen.labels << Label(button);
            if (Label(button) == press)
                target = button;
        }
        // Button order follows the platform's layout, so labels are compared as a sorted list;
        // callers sort their expected list too.
        seen.labels.sort();
        seen.defaultLabel = Label(box->defaultButton());
        // A label that no button carries, such as "(none: Esc)", leaves target null, and the box
        // is rejected as if Esc had been pressed.
        if (target != nullptr)
            target->click();
        else
            box->reject();
    });
    QtPrompt prompt;
    return prompt.message(IPrompt::Icon::Question, QStringLiteral("Reset all settings of Ch 3?"), buttons,
                          {});
}

struct VerbCase {
    IPrompt::Buttons buttons;
    const char* verb;
    // Return presses Cancel where the verb throws work away.
    const char* returnPresses;
};

} // namespace

TEST(ConfirmationBoxes, NameTheActionOnTheirButtonWithTheQuestionIcon) {
    const VerbCase cases[] = {
        {IPrompt::Buttons::ResetCancel, "Reset", "Cancel"},
        {IPrompt::Buttons::RevertCancel, "Revert", "Cancel"},
        {IPrompt::Buttons::AssignCancel, "Assign", "Cancel"},
        {IPrompt::Buttons::ImportCancel, "Import", "Import"},
        {IPrompt::Buttons::FlashCancel, "Flash", "Cancel"},
    };
    for (const VerbCase& c : cases) {
        SCOPED_TRACE(c.verb);
        // A new SeenBox for each showing, because ShowAndPress appends to labels and a reused one
        // would hold the buttons of both boxes.
        SeenBox seen;
        EXPECT_EQ(ShowAndPress(c.buttons, QString::fromUtf8(c.verb), seen), IPrompt::Answer::Ok);
        EXPECT_EQ(seen.icon, QMessageBox::Question);
        QStringList expected{QString::fromUtf8(c.verb), QStringLiteral("Cancel")};
        expected.sort();
        EXPECT_EQ(seen.labels, expected);
        EXPECT_EQ(seen.defaultLabel, QString::fromUtf8(c.returnPresses));

        SeenBox cancelled;
        EXPECT_EQ(ShowAndPress(c.buttons, QStringLiteral("Cancel"), cancelled), IPrompt::Answer::Cancel);
        SeenBox closed;
        EXPECT_EQ(ShowAndPress(c.buttons, QStringLiteral("(none: Esc)"), closed), IPrompt::Answer::Cancel);
        // Asks the mapping directly as well; it must agree with what the rejected box just
        // answered.
        EXPECT_EQ(EscapeAnswer(c.buttons), IPrompt::Answer::Cancel);
    }
}

// The names a real file dialog lists with its current filter: shown and enabled.
QStringList ListedNames(QFileDialog& dialog) {
    // Both children belong to Qt's own dialog and are absent from a native one, in which case the
    // result is an empty list.
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (view == nullptr || model == nullptr)
        return {};
    QStringList names;
    // Rows are read through the view's model, not the file system model found above: the root
    // index belongs to the model the view uses, and indexes of different models must not be mixed.
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row) {
        const QModelIndex index = view->model()->index(row, 0, root);
        // A file system model can keep files that fail the name filter as disabled rows instead of
        // removing them, so being unhidden is not enough to count as listed.
        if (!view->isRowHidden(row) && (index.flags() & Qt::ItemIsEnabled))
            names << index.data().toString();
    }
    names.sort();
    return names;
}

// Each filter of each file dialog, in the real Qt dialog, lists a file of every
// extension its pattern column names, and only those unless it is the every-file one.
TEST(FileDialogs, EachFilterListsTheFilesItNames) {
    for (const char* raw : kProgramFileFilters) {
        const QString filter = QString::fromUtf8(raw);
        SCOPED_TRACE(raw);
        // Splitting gives names at even positions and their patterns at odd ones:
        // "Text|*.txt|All|*.*" becomes Text, *.txt, All, *.*.
        const QStringList parts = filter.split(QLatin1Char('|'));
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // Starts with two files meant to match no named extension, one of them without any
        // extension; they show up wrongly if a filter lets too much through.
        QStringList everyFile;
        for (const QString& name : {QStringLiteral("README"), QStringLiteral("stranger.zzz")})
            everyFile << name;
        // One file per named extension, in every pair: "*.txt" gives "sample.txt".
        for (qsizetype i = 1; i < parts.size(); i += 2)
            for (const QString& pattern : parts[i].split(QLatin1Char(';'), Qt::SkipEmptyParts))
                if (pattern.startsWith(QStringLiteral("*.")) && pattern != QStringLiteral("*.*"))
                    everyFile << QStringLiteral("sample") + pattern.mid(1);
        // Two pairs may name the same extension, yet the folder holds that sample file only once.
        everyFile.removeDuplicates();
        for (const QString& name : everyFile) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        everyFile.sort();

        QFileDialog dialog;
        // ListedNames needs the child widgets of Qt's own dialog, which a native dialog does not
        // have.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        ConfigureFileDialog(dialog, {QStringLiteral("Open"), filter, QString(), false, dir.path()},
                            QFileDialog::AcceptOpen);
        dialog.show();
        const QStringList shown = dialog.nameFilters();
        // Pair p has its name at 2p and its patterns at 2p + 1. With four parts, pairs 0 and 1 are
        // checked and p = 2 stops because 5 is not below 4; an empty name, as left by a trailing
        // separator, also ends the loop.
        for (qsizetype pair = 0; 2 * pair + 1 < parts.size() && !parts[2 * pair].isEmpty(); ++pair) {
            SCOPED_TRACE(parts[2 * pair].toStdString());
            // Guards shown[pair] below and fails if the dialog offers fewer filters than the
            // string has pairs.
            ASSERT_LT(pair, shown.size());
            QStringList expected;
            for (const QString& pattern : parts[2 * pair + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
                expected << (pattern == QStringLiteral("*.*")
                                 ? everyFile
                                 : QStringList{QStringLiteral("sample") + pattern.mid(1)});
            expected.removeDuplicates();
            expected.sort();
            dialog.selectNameFilter(shown[pair]);
            // The file system model reads the folder in the background, so the list is polled for
            // up to five seconds rather than compared at once.
            EXPECT_TRUE(QTest::qWaitFor([&] { return ListedNames(dialog) == expected; }, 5000))
                << ListedNames(dialog).join(QLatin1Char(' ')).toStdString() << " instead of "
                << expected.join(QLatin1Char(' ')).toStdString();
        }
        dialog.close();
    }
}

// The boxes that offer another name instead of losing what is on disk: Return presses Cancel.
TEST(FileBoxes, OfferSaveAsAndDefaultToCancel) {
    struct Case {
        IPrompt::Buttons buttons;
        const char* first;
        IPrompt::Answer firstAnswer;
    };
    const Case cases[] = {
        {IPrompt::Buttons::OverwriteSaveAsCancel, "Overwrite", IPrompt::Answer::Overwrite},
        {IPrompt::Buttons::SaveSaveAsCancel, "Save", IPrompt::Answer::Save},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        SeenBox seen;
        // Unlike the verb boxes, where the action answers Ok, each first button here has an answer
        // of its own.
        EXPECT_EQ(ShowAndPress(c.buttons, QString::fromUtf8(c.first), seen), c.firstAnswer);
        QStringList expected{QString::fromUtf8(c.first), QStringLiteral("Save As..."),
                             QStringLiteral("Cancel")};
        expected.sort();
        EXPECT_EQ(seen.labels, expected);
        EXPECT_EQ(seen.defaultLabel, QStringLiteral("Cancel"));
        SeenBox other;
        EXPECT_EQ(ShowAndPress(c.buttons, QStringLiteral("Save As..."), other), IPrompt::Answer::SaveAs);
        SeenBox closed;
        EXPECT_EQ(ShowAndPress(c.buttons, QStringLiteral("(none: Esc)"), closed), IPrompt::Answer::Cancel);
    }
}

namespace {

// Empties both the current and the older profile. The sync comes before the file is removed, so
// that the QSettings destructor has no pending change left that would write the file again. The
// recovery folder beside each profile goes too.
void ClearProfiles() {
    for (const auto& [org, app] : {std::pair{kProfileOrganization, kProfileApplication},
                                   std::pair{kOldProfileOrganization, kOldProfileApplication}}) {
        QSettings profile(QString::fromUtf8(org), QString::fromUtf8(app));
        profile.clear();
        profile.sync();
        QFile::remove(profile.fileName());
        QDir(QFileInfo(profile.fileName()).absoluteDir().filePath(QStringLiteral("recovery")))
            .removeRecursively();
    }
}

// Creates the parent folder first, since opening a QFile for writing does not. Returns false if
// the file can't be opened or fewer bytes are accepted than given.
bool WriteText(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A missing or unreadable file gives the same empty result as an empty one, so callers that care
// must check for emptiness.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(SettingsPlace, UnderTheProductsOwnNameWithTheRecoveryFolderBeside) {
    const QFileInfo profile(ProfileFileName());
    EXPECT_EQ(profile.fileName(), QStringLiteral("Sonalis.conf"));
    EXPECT_EQ(profile.absoluteDir().dirName(), QStringLiteral("Sonalis"));
    EXPECT_EQ(CRecoveryStore::DefaultFolder(), profile.absoluteDir().filePath(QStringLiteral("recovery")));
}

TEST(SettingsPlace, TheOlderProfileIsReadOnceAndLeftAsItWas) {
    ClearProfiles();
    // The lambda ends the life of the older QSettings object before the file is read, so the bytes
    // kept below are the complete stored state.
    const QString oldFile = [] {
        QSettings old(QString::fromUtf8(kOldProfileOrganization), QString::fromUtf8(kOldProfileApplication));
        old.setValue(QStringLiteral("Recent File List/File1"), QStringLiteral("/music/club.eqs"));
        old.setValue(QStringLiteral("Recent File List/File2"), QStringLiteral("/music/car.eqs"));
        old.setValue(QString::fromUtf8(kLastFolderKey), QStringLiteral("/music"));
        old.setValue(QStringLiteral("Time Alignment/club/distancesCm"), QStringLiteral("1,2,3"));
        old.sync();
        return old.fileName();
    }();
    const QByteArray oldBytes = ReadAll(oldFile);
    // Without this, two failed reads would compare equal in the later check that the file is
    // unchanged.
    ASSERT_FALSE(oldBytes.isEmpty());
    // An ended run's copy with its note, and one whose program still holds its lock.
    const QDir oldRecovery(QFileInfo(oldFile).absoluteDir().filePath(QStringLiteral("recovery")));
    ASSERT_TRUE(WriteText(oldRecovery.filePath("unsaved-1-2.eqs"), QByteArray(10600, 'a')));
    ASSERT_TRUE(WriteText(oldRecovery.filePath("unsaved-1-2.note"), "[copy]\n"));
    ASSERT_TRUE(WriteText(oldRecovery.filePath("unsaved-3-4.eqs"), QByteArray(10600, 'b')));
    // Holding the lock here plays the part of a program still running. It has to stay held until
    // the migration has run, or the copy 3-4 would count as left behind.
    QLockFile running(oldRecovery.filePath("unsaved-3-4.lock"));
    ASSERT_TRUE(running.tryLock(0));

    EXPECT_TRUE(MigrateOldProfile());
    CRecentFileList recent;
    recent.Load();
    EXPECT_EQ(recent.files(),
              (QStringList{QStringLiteral("/music/club.eqs"), QStringLiteral("/music/car.eqs")}));
    EXPECT_EQ(recent.lastFolder(), QStringLiteral("/music"));
    EXPECT_EQ(QSettings(QString::fromUtf8(kProfileOrganization), QString::fromUtf8(kProfileApplication))
                  .value(QStringLiteral("Time Alignment/club/distancesCm")),
              QStringLiteral("1,2,3"));
    const QDir newRecovery(CRecoveryStore::DefaultFolder());
    // The exact list shows both sides: the ended run's copy and note arrive, while the locked copy
    // and its lock file do not.
    EXPECT_EQ(newRecovery.entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("unsaved-1-2.eqs"), QStringLiteral("unsaved-1-2.note")}));
    EXPECT_EQ(ReadAll(newRecovery.filePath("unsaved-1-2.eqs")), QByteArray(10600, 'a'));
    const QFileDevice::Permissions mode = QFile::permissions(newRecovery.filePath("unsaved-1-2.eqs"));
    EXPECT_TRUE(mode.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // The mask joins four permission bits, so a single one of them being set fails the check.
    EXPECT_FALSE(mode & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                         QFileDevice::WriteOther));
    EXPECT_EQ(ReadAll(oldFile), oldBytes);
    EXPECT_TRUE(QFile::exists(oldRecovery.filePath("unsaved-1-2.eqs")));

    // Once only: later changes to the older profile are not read again.
    QSettings(QString::fromUtf8(kOldProfileOrganization), QString::fromUtf8(kOldProfileApplication))
        .setValue(QString::fromUtf8(kLastFolderKey), QStringLiteral("/elsewhere"));
    // The older profile now says /elsewhere, but the second call returns false and the folder
    // taken over the first time stays.
    EXPECT_FALSE(MigrateOldProfile());
    EXPECT_EQ(LastFileFolder(), QStringLiteral("/music"));

    // Nothing older: nothing written.
    running.unlock();
    // Done after the lock is released, because this deletes the recovery folder that contains the
    // lock file.
    ClearProfiles();
    EXPECT_FALSE(MigrateOldProfile());
    // Finding nothing to migrate must not leave an empty profile behind.
    EXPECT_FALSE(QFile::exists(ProfileFileName()));
    ClearProfiles();
}

TEST(AboutBox, ShowsTheVersionTheLicenceAndWhereTheSettingsLive) {
    const QString text = AboutText();
    EXPECT_TRUE(text.contains(QStringLiteral("Version %1").arg(QString::fromLatin1(kSonalisVersion))))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Proprietary licence"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Settings: ") + ProfileFileName())) << qPrintable(text);
    // The check above uses ProfileFileName() on both sides and would pass for any path; this one
    // pins the actual ending.
    EXPECT_TRUE(ProfileFileName().endsWith(QStringLiteral("/Sonalis/Sonalis.conf")));
}

// Separators turn into spaces, runs of blanks shrink to one, and outer blanks and leading dots go:
// "a/b\c" gives "a b c". When nothing is left, as with a tab and a newline, the fallback "Set 1"
// is used.
TEST(FileNames, SuggestedNamesAreSafeForEveryFileSystem) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {{"Club", "Club"},       {"a/b\\c", "a b c"}, {"  two   words ", "two words"},
                 {"..hidden", "hidden"}, {"", "Set 1"},       {"\t\n", "Set 1"}};
    for (const auto& c : cases)
        EXPECT_EQ(FileNameFrom(QString::fromUtf8(c.text), QStringLiteral("Set 1")),
                  QString::fromUtf8(c.expected))
            << c.text;
}

namespace {

// Compares the raw text, mnemonic marker included, and returns the first match or null. The search
// is recursive and also finds buttons on pages that are not visible.
QAbstractButton* ButtonNamed(QWidget* root, const QString& text) {
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

} // namespace

// Each file dialog starts in the folder of the file chosen in the one before (an export
// offers its suggested name there), and a finished export or import says so.
TEST(FileDialogs, EachStartsInTheFolderUsedLast) {
    // A last folder left in the profile would change where the first dialog starts, which is
    // expected to be a bare file name.
    ClearProfiles();
    ProgramWindow window;
    ASSERT_TRUE(window.start());
    window.view->tabControl()->BuildAllPages(); // the buttons of pages not shown yet are clicked too
    QTemporaryDir root;
    const auto folder = [&](int n) { return root.filePath(QStringLiteral("f%1").arg(n)); };
    for (int n = 1; n <= 5; ++n)
        ASSERT_TRUE(QDir().mkpath(folder(n)));
    CSonalisView* view = window.view;
    // Returns a closure, so the button is looked up when the step runs. The assertion inside
    // leaves only the closure; the step then fails on the missing request below.
    const auto click = [&](const char* label) {
        return [&window, label] {
            QAbstractButton* button = ButtonNamed(window.frame.get(), QString::fromUtf8(label));
            ASSERT_NE(button, nullptr) << label;
            button->click();
        };
    };
    // The name doubles as the expected dialog title.
    struct Step {
        const char* name;
        std::function<void()> run;
        QString expectedStart;
        QString chosen;
        const char* status; // the start of the status line afterwards (empty: not checked)
    };
    const QString setName = view->SuggestedFileName(QString(), QStringLiteral("eqs"));
    // The order matters: each expected start is the folder of the path chosen one step earlier, so
    // Save As picks f1, Export starts in f1 and picks f2, and Open starts in f2. Open and Import
    // Filters also read the files that Save As and Export Filters wrote.
    const Step steps[] = {
        {"Save As", [&] { view->SaveSettings(); }, setName, folder(1) + "/saved.eqs", "Saved"},
        {"Export", [&] { view->ExportBinary(); },
         folder(1) + "/" + view->SuggestedFileName(QString(), QStringLiteral("bin")), folder(2) + "/out.bin",
         "Exported"},
        {"Open", [&] { view->OpenSettings(); }, folder(2), folder(1) + "/saved.eqs", "Opened"},
        {"Export Filters", click("Export Filters..."),
         folder(1) + "/" + view->SuggestedFileName(QStringLiteral("Ch 7"), QStringLiteral("txt")),
         folder(3) + "/filters.txt", "Exported the filters of Ch 7 to"},
        {"Import Filters", click("Import Filters..."), folder(3), folder(3) + "/filters.txt",
         "Imported the filters of Ch 7 from"},
        {"Select Image File", click("Select Image File"), folder(3), folder(4) + "/image.bin", ""},
        {"Export Curves", [&] { view->plotWindow()->ExportCurves(); }, folder(4), folder(5) + "/curves.txt",
         ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The count before the step is the index of the step's first request, which stays right
        // even if the step raises further ones.
        const std::size_t before = window.prompt->requests().size();
        window.prompt->path(step.chosen);
        step.run();
        ASSERT_GT(window.prompt->requests().size(), before);
        const ScriptedPrompt::Request& request = window.prompt->requests()[before];
        EXPECT_EQ(request.dialog.title, QString::fromUtf8(step.name));
        EXPECT_EQ(request.dialog.directory, step.expectedStart);
        if (*step.status != '\0') {
            EXPECT_TRUE(
                window.frame->statusBar()->currentMessage().startsWith(QString::fromUtf8(step.status)))
                << qPrintable(window.frame->statusBar()->currentMessage());
        }
    }
    // A cancelled dialog leaves the folder as it was.
    window.prompt->path(QString());
    // This call starts in f5, where the curves went, and is cancelled; the next one must start
    // there again.
    view->OpenSettings();
    EXPECT_EQ(window.prompt->requests().back().dialog.directory, folder(5));
    view->OpenSettings();
    EXPECT_EQ(window.prompt->requests().back().dialog.directory, folder(5));
    // The window stops before the profile is cleared, so settings stored while it closes would be
    // removed as well.
    window.stop();
    ClearProfiles();
}
