#pragma once
// The recent-file list of the File menu: four entries, newest first, kept in
// the program's profile QSettings("Corvane", "Corvane Equalizing Tool") under
// "Recent File List" as File1 to File4, and beside it the folder the file
// dialogs used last ("Settings/Last Folder"), where they start next time.
// Saved on every change, so a crash loses nothing.
#include <QString>
#include <QStringList>

inline constexpr const char* kProfileOrganization = "Corvane";
inline constexpr const char* kProfileApplication = "Corvane Equalizing Tool";
inline constexpr const char* kRecentFileSection = "Recent File List";
inline constexpr int kRecentFileCount = 4;
inline constexpr const char* kLastFolderKey = "Settings/Last Folder";

class CRecentFileList {
public:
    explicit CRecentFileList(int size = kRecentFileCount);

    void Load();
    void Save() const;
    // Puts `path` (made absolute) at the front; drops the oldest beyond the size.
    void Add(const QString& path);
    void Remove(const QString& path);
    const QStringList& files() const { return files_; }

    // The folder of the file chosen last in a file dialog (empty: none yet).
    const QString& lastFolder() const { return lastFolder_; }
    void RememberFolderOf(const QString& file);

private:
    int size_;
    QStringList files_;
    QString lastFolder_;
};
