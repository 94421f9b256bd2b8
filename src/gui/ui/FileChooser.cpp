/*
 * Runs the open and save dialogs around one folder kept in the profile: it is read to fill in a
 * missing start directory and written back from the path the prompt returns. Also turns free text
 * into a usable file name.
 */
#include "ui/FileChooser.h"

#include "ui/RecentFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

QString LastFileFolder() {
    const QSettings profile(QString::fromUtf8(kProfileOrganization), QString::fromUtf8(kProfileApplication));
    return profile.value(QString::fromUtf8(kLastFolderKey)).toString();
}

void RememberFileFolder(const QString& file) {
    // A cancelled dialog returns an empty path; storing its folder would replace the remembered
    // one with the working directory.
    if (file.isEmpty())
        return;
    QSettings profile(QString::fromUtf8(kProfileOrganization), QString::fromUtf8(kProfileApplication));
    profile.setValue(QString::fromUtf8(kLastFolderKey), QFileInfo(file).absolutePath());
}

QString StartFolder() {
    const QString last = LastFileFolder();
    if (!last.isEmpty())
        return last;
    // The first time: the user's documents, not wherever the program was started from.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString ChooseOpenFile(IPrompt::FileDialog dialog) {
    if (dialog.directory.isEmpty())
        dialog.directory = StartFolder();
    const QString path = Prompt().openFile(dialog);
    RememberFileFolder(path);
    return path;
}

QString ChooseSaveFile(IPrompt::FileDialog dialog, const QString& suggestedName) {
    if (dialog.directory.isEmpty()) {
        const QString folder = StartFolder();
        // The suggested name travels as the last part of the start path; a directory given by the
        // caller is used as it is and the suggestion ignored.
        dialog.directory = suggestedName.isEmpty() ? folder : QDir(folder).filePath(suggestedName);
    }
    const QString path = Prompt().saveFile(dialog);
    RememberFileFolder(path);
    return path;
}

QString FileNameFrom(const QString& text, const QString& fallback) {
    QString name;
    for (const QChar c : text)
        name += c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control
                    ? QLatin1Char(' ')
                    : c;
    name = name.simplified();
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    // Removing dots can expose a blank: "../mix" becomes ".. mix", then " mix", and "mix" only
    // here.
    name = name.trimmed();
    return name.isEmpty() ? fallback : name;
}
