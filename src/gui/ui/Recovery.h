#pragma once
// Copies of unsaved sets, kept beside the program's settings so that a signal,
// a logout or a crash loses nothing: each running program writes its own copy
// (a settings file, readable by its user only) and a note of the file it
// belongs to, and holds a lock while it runs. A copy whose program no longer
// holds its lock is left over from an earlier run and can be restored.
#include "ui/DiskStamp.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

class QLockFile;

class CRecoveryStore {
public:
    // A copy left by a program that has ended.
    struct LeftOver {
        QString copyPath;      // the five sets, as a settings file
        QString notePath;      // where they belong
        QString sourceFile;    // the file they were edited from (empty: untitled)
        DiskStamp sourceStamp; // that file as it was when it was opened or saved there
        QDateTime written;     // when the copy was last written
    };

    // `folder` empty: the folder of the program's settings.
    explicit CRecoveryStore(const QString& folder = QString());
    ~CRecoveryStore();
    CRecoveryStore(const CRecoveryStore&) = delete;
    CRecoveryStore& operator=(const CRecoveryStore&) = delete;

    static QString DefaultFolder();
    const QString& folder() const { return folder_; }
    // This program's copy (it may not exist yet).
    QString copyPath() const;

    // Replaces this program's copy with `size` bytes of sets; false with a reason when the
    // copy cannot be written (the previous one, if any, stays).
    bool Write(const void* sets, std::size_t size, const QString& sourceFile, const DiskStamp& sourceStamp,
               QString* error);
    // Removes this program's copy (saved or discarded: nothing left to recover).
    void Remove();
    bool HasCopy() const;

    // Copies left by programs that have ended, newest first.
    std::vector<LeftOver> LeftOvers() const;
    static void Forget(const LeftOver& copy);

private:
    bool EnsureLocked(QString* error);

    QString folder_;
    QString id_;
    std::unique_ptr<QLockFile> lock_;
};
