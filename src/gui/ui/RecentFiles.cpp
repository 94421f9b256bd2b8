/*
 * Keeps the list of recent files in step with the program's QSettings profile, and fills a new
 * profile from an older one. The list lives in memory: Load reads it, and Add and Remove change it
 * and write it straight back. Load therefore has to come before the first Add, or the stored
 * entries are replaced by the shorter list in memory. Migration has to run before anything is
 * written to the new profile, since a single key there turns it off.
 */
#include "ui/RecentFiles.h"

#include "ui/FileChooser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>

namespace {

// Works on the text alone and does not resolve symbolic links, so two links to one file make two
// entries.
QString Normalised(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

QString Key(int index) {
    return QStringLiteral("File%1").arg(index + 1);
}

} // namespace

QString ProfileFileName() {
    return QSettings(QString::fromUtf8(kProfileOrganization), QString::fromUtf8(kProfileApplication))
        .fileName();
}

bool MigrateOldProfile() {
    QSettings profile(QString::fromUtf8(kProfileOrganization), QString::fromUtf8(kProfileApplication));
    if (!profile.allKeys().isEmpty())
        return false;
    const QSettings old(QString::fromUtf8(kOldProfileOrganization),
                        QString::fromUtf8(kOldProfileApplication));
    const QStringList keys = old.allKeys();
    if (keys.isEmpty())
        return false;
    for (const QString& key : keys)
        profile.setValue(key, old.value(key));
    profile.sync();
    // Copies left over from ended runs, with their notes; a run of an older version that still
    // holds its lock keeps its copy where it is.
    const QDir oldRecovery(QFileInfo(old.fileName()).absoluteDir().filePath(QStringLiteral("recovery")));
    const QDir newRecovery(QFileInfo(profile.fileName()).absoluteDir().filePath(QStringLiteral("recovery")));
    const QStringList copies = oldRecovery.entryList({QStringLiteral("unsaved-*.eqs")}, QDir::Files);
    // The keys are across by now, so the answer is true even when there is no copy to bring along.
    if (copies.isEmpty() || !QDir().mkpath(newRecovery.path()))
        return true;
    QFile::setPermissions(newRecovery.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (const QString& name : copies) {
        const QString base = QFileInfo(name).completeBaseName();
        QLockFile probe(oldRecovery.filePath(base + QStringLiteral(".lock")));
        // Zero turns off ageing; by default a lock older than thirty seconds counts as stale even
        // while its program runs.
        probe.setStaleLockTime(0);
        if (!probe.tryLock(0))
            continue;
        probe.unlock();
        for (const QString& file : {name, base + QStringLiteral(".note")}) {
            const QString target = newRecovery.filePath(file);
            // QFile::copy does not overwrite, so a file already in the new folder stays; a missing
            // note does not hold back its copy.
            if (QFile::copy(oldRecovery.filePath(file), target))
                QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
    return true;
}

// At least one place, so that Add never drops the entry it has just put in.
CRecentFileList::CRecentFileList(int size) : size_(size > 0 ? size : 1) {}

void CRecentFileList::Load() {
    files_.clear();
    QSettings profile(QString::fromUtf8(kProfileOrganization), QString::fromUtf8(kProfileApplication));
    profile.beginGroup(QString::fromUtf8(kRecentFileSection));
    for (int i = 0; i < size_; ++i) {
        const QString path = profile.value(Key(i)).toString();
        // Gaps and repeats close up: a, empty, a, b loads as a, b.
        if (!path.isEmpty() && !files_.contains(path))
            files_ << path;
    }
}

void CRecentFileList::Save() const {
    QSettings profile(QString::fromUtf8(kProfileOrganization), QString::fromUtf8(kProfileApplication));
    profile.beginGroup(QString::fromUtf8(kRecentFileSection));
    // Goes through every place, not just the filled ones, so that a shortened list leaves no old
    // key for Load to bring back.
    for (int i = 0; i < size_; ++i) {
        if (i < files_.size())
            profile.setValue(Key(i), files_[i]);
        else
            profile.remove(Key(i));
    }
}

void CRecentFileList::Add(const QString& path) {
    if (path.isEmpty())
        return;
    const QString entry = Normalised(path);
    // Taking the entry out first makes this a move: with a, b, c, d, adding c gives c, a, b, d and
    // drops nothing, while adding e gives e, a, b, c.
    files_.removeAll(entry);
    files_.prepend(entry);
    while (files_.size() > size_)
        files_.removeLast();
    Save();
}

void CRecentFileList::Remove(const QString& path) {
    if (files_.removeAll(Normalised(path)) > 0)
        Save();
}

QString CRecentFileList::lastFolder() const {
    return LastFileFolder();
}

void CRecentFileList::RememberFolderOf(const QString& file) {
    RememberFileFolder(file);
}
