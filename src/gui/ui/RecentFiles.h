#pragma once
// The recent-file list of the File menu: four entries, newest first, kept in
// the program's profile QSettings("Sonalis", "Sonalis") (~/.config/Sonalis/Sonalis.conf)
// under "Recent File List" as File1 to File4, and beside it the folder the file
// dialogs used last ("Settings/Last Folder"), where they start next time.
// Saved on every change, so a crash loses nothing.
#include <QString>
#include <QStringList>

inline constexpr const char* kProfileOrganization = "Sonalis";
inline constexpr const char* kProfileApplication = "Sonalis";
// Where earlier versions kept the profile; read once into the new one.
inline constexpr const char* kOldProfileOrganization = "Corvane";
inline constexpr const char* kOldProfileApplication = "Corvane Equalizing Tool";
inline constexpr const char* kRecentFileSection = "Recent File List";
inline constexpr int kRecentFileCount = 4;
inline constexpr const char* kLastFolderKey = "Settings/Last Folder";

// The profile's file (where the settings live, shown in the About box).
QString ProfileFileName();

// When the profile is still empty and the older one holds keys, copies every key across,
// and the unsaved copies an ended run left in the older recovery/ folder. The older files
// stay as they are. True when something was copied.
bool MigrateOldProfile();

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
    QString lastFolder() const;
    void RememberFolderOf(const QString& file);

private:
    int size_;
    QStringList files_;
};
