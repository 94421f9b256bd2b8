/*
 * Keeps a copy of unsaved sets on disk and finds the copies that ended runs left behind. Each
 * store has a unique base name shared by three files in one folder: the copy, a note about its
 * source file and a lock. Write() takes the lock on first use and holds it for the life of the
 * store, then writes the note and replaces the copy. LeftOvers() relies on that lock: a copy whose
 * lock it can take belongs to a program that has gone. Remove() clears this store's own files and
 * Forget() those of a listed copy.
 */
#include "ui/Recovery.h"

#include "ui/LocalPath.h"
#include "ui/RecentFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Takes the error number as an argument, so callers can save errno before a later call changes it.
QString SystemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes the whole of `data` into a new file readable by its owner only, flushed to the disk,
// and puts it in place of `path` in one step.
bool WritePrivately(const QString& path, const void* data, std::size_t size, QString* error) {
    // The temporary file lies beside the target, so the final rename stays within one file system
    // and replaces the old copy in a single step.
    const QByteArray target = LocalFromPath(path);
    const QByteArray temporary = target + ".part";
    ::unlink(temporary.constData()); // left by a run that ended while writing
    // O_EXCL refuses a file that already exists under this name, and mode 0600 keeps the data
    // private from the moment the file is created.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = SystemReason(errno);
        return false;
    }
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    int failure = 0;
    // A write may take only part of the data: of 10000 bytes the first call may store 4096, and
    // the next then starts there with 5904 left. An interrupted call is repeated.
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A result of zero sets no errno, so it is reported as a full disk instead of looping
            // forever.
            failure = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename, or a power loss could leave the final name
    // on an incomplete file.
    if (failure == 0 && ::fsync(fd) != 0)
        failure = errno;
    // The file is closed even after a failure, and the first error is the one kept for the report.
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure == 0 && ::rename(temporary.constData(), target.constData()) != 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(temporary.constData());
        *error = SystemReason(failure);
        return false;
    }
    return true;
}

// Only the last extension is replaced, so "unsaved-42-1000.eqs" leads to "unsaved-42-1000.note" in
// the same folder. LeftOvers() depends on this to find the note from the copy alone.
QString NotePathOf(const QString& copyPath) {
    const QFileInfo info(copyPath);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".note"));
}

QString LockPathOf(const QString& copyPath) {
    const QFileInfo info(copyPath);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".lock"));
}

} // namespace

// Process ids are reused, so the start time in milliseconds is added to the name. Nothing is
// created on disk until the first Write().
CRecoveryStore::CRecoveryStore(const QString& folder)
    : folder_(folder.isEmpty() ? DefaultFolder() : folder),
      id_(QStringLiteral("unsaved-%1-%2")
              .arg(QCoreApplication::applicationPid())
              .arg(QDateTime::currentMSecsSinceEpoch())) {}

// Defined here because the header only declares QLockFile, and destroying lock_ needs the full
// type. That releases the lock but leaves the copy, which later counts as left over unless
// Remove() was called.
CRecoveryStore::~CRecoveryStore() = default;

QString CRecoveryStore::DefaultFolder() {
    const QSettings profile(QString::fromUtf8(kProfileOrganization), QString::fromUtf8(kProfileApplication));
    return QFileInfo(profile.fileName()).absoluteDir().filePath(QStringLiteral("recovery"));
}

QString CRecoveryStore::copyPath() const {
    return QDir(folder_).filePath(id_ + QStringLiteral(".eqs"));
}

bool CRecoveryStore::EnsureLocked(QString* error) {
    if (lock_)
        return true;
    if (!QDir().mkpath(folder_)) {
        *error = QStringLiteral("cannot create %1").arg(folder_);
        return false;
    }
    // Only the user reads what they were working on.
    QFile::setPermissions(folder_, kOwnerOnly | QFileDevice::ExeOwner);
    // The lock moves into lock_ only once it is held, so after a failure the next Write() tries
    // again. A timeout of 0 means it does not wait.
    auto lock = std::make_unique<QLockFile>(LockPathOf(copyPath()));
    if (!lock->tryLock(0)) {
        *error = QStringLiteral("cannot lock %1").arg(LockPathOf(copyPath()));
        return false;
    }
    lock_ = std::move(lock);
    return true;
}

bool CRecoveryStore::Write(const void* sets, std::size_t size, const QString& sourceFile,
                           const DiskStamp& sourceStamp, QString* error) {
    // The helpers write their reason without checking the pointer, so they get this local string,
    // and the caller may pass null for `error`.
    QString reason;
    if (!EnsureLocked(&reason)) {
        if (error)
            *error = reason;
        return false;
    }
    // The note first: a copy is never newer than the note that says where it belongs.
    const QString notePath = NotePathOf(copyPath());
    {
        QSettings note(notePath, QSettings::IniFormat);
        note.clear();
        note.setValue(QStringLiteral("source"), sourceFile);
        note.setValue(QStringLiteral("exists"), sourceStamp.exists);
        note.setValue(QStringLiteral("device"), sourceStamp.device);
        note.setValue(QStringLiteral("inode"), sourceStamp.inode);
        note.setValue(QStringLiteral("size"), sourceStamp.size);
        note.setValue(QStringLiteral("modified"), sourceStamp.modifiedSeconds);
        note.setValue(QStringLiteral("modifiedNs"), sourceStamp.modifiedNanoseconds);
        note.setValue(QStringLiteral("changed"), sourceStamp.changedSeconds);
        note.setValue(QStringLiteral("changedNs"), sourceStamp.changedNanoseconds);
        // QSettings may delay writing, so sync() comes first; otherwise status() could not show a
        // failed write.
        note.sync();
        if (note.status() != QSettings::NoError) {
            if (error)
                *error = QStringLiteral("cannot write %1").arg(notePath);
            return false;
        }
    }
    QFile::setPermissions(notePath, kOwnerOnly);
    if (!WritePrivately(copyPath(), sets, size, &reason)) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(copyPath(), reason);
        return false;
    }
    return true;
}

// The copy goes first: if the run ends in between, a lone note remains, which LeftOvers() ignores
// because it searches for copies. The lock stays held for later writes.
void CRecoveryStore::Remove() {
    QFile::remove(copyPath());
    QFile::remove(NotePathOf(copyPath()));
}

bool CRecoveryStore::HasCopy() const {
    return QFileInfo::exists(copyPath());
}

std::vector<CRecoveryStore::LeftOver> CRecoveryStore::LeftOvers() const {
    std::vector<LeftOver> found;
    const QDir dir(folder_);
    for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("*.eqs")}, QDir::Files)) {
        // This store's own copy is not left over, even before its lock is taken. Absolute paths
        // are compared because the folder may be given as a relative one.
        if (info.absoluteFilePath() == QFileInfo(copyPath()).absoluteFilePath())
            continue;
        // A program that still runs holds its lock; a lock whose program has gone is taken over.
        QLockFile probe(LockPathOf(info.absoluteFilePath()));
        probe.setStaleLockTime(0); // only a program that is gone frees its lock, however old
        if (!probe.tryLock(0))
            continue;
        // The probe only tests whether the lock is free; unlocking also deletes the lock file of
        // the ended run.
        probe.unlock();
        LeftOver copy;
        copy.copyPath = info.absoluteFilePath();
        copy.notePath = NotePathOf(copy.copyPath);
        copy.written = info.lastModified();
        // Without a readable note the copy is still listed, with an empty source file and a stamp
        // of zeros and false.
        const QSettings note(copy.notePath, QSettings::IniFormat);
        copy.sourceFile = note.value(QStringLiteral("source")).toString();
        copy.sourceStamp.exists = note.value(QStringLiteral("exists")).toBool();
        copy.sourceStamp.device = note.value(QStringLiteral("device")).toULongLong();
        copy.sourceStamp.inode = note.value(QStringLiteral("inode")).toULongLong();
        copy.sourceStamp.size = note.value(QStringLiteral("size")).toLongLong();
        copy.sourceStamp.modifiedSeconds = note.value(QStringLiteral("modified")).toLongLong();
        copy.sourceStamp.modifiedNanoseconds = note.value(QStringLiteral("modifiedNs")).toLongLong();
        copy.sourceStamp.changedSeconds = note.value(QStringLiteral("changed")).toLongLong();
        copy.sourceStamp.changedNanoseconds = note.value(QStringLiteral("changedNs")).toLongLong();
        found.push_back(std::move(copy));
    }
    std::sort(found.begin(), found.end(),
              [](const LeftOver& a, const LeftOver& b) { return a.written > b.written; });
    return found;
}

void CRecoveryStore::Forget(const LeftOver& copy) {
    QFile::remove(copy.copyPath);
    QFile::remove(copy.notePath);
}
