#include "ui/RecentFiles.h"

#include <QFileInfo>
#include <QSettings>

namespace {

QString Normalised(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

QString Key(int index) {
    return QStringLiteral("File%1").arg(index + 1);
}

} // namespace

CRecentFileList::CRecentFileList(int size) : size_(size > 0 ? size : 1) {}

void CRecentFileList::Load() {
    files_.clear();
    QSettings profile(QString::fromUtf8(kProfileOrganization), QString::fromUtf8(kProfileApplication));
    lastFolder_ = profile.value(QString::fromUtf8(kLastFolderKey)).toString();
    profile.beginGroup(QString::fromUtf8(kRecentFileSection));
    for (int i = 0; i < size_; ++i) {
        const QString path = profile.value(Key(i)).toString();
        if (!path.isEmpty() && !files_.contains(path))
            files_ << path;
    }
}

void CRecentFileList::Save() const {
    QSettings profile(QString::fromUtf8(kProfileOrganization), QString::fromUtf8(kProfileApplication));
    profile.beginGroup(QString::fromUtf8(kRecentFileSection));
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

void CRecentFileList::RememberFolderOf(const QString& file) {
    if (file.isEmpty())
        return;
    lastFolder_ = QFileInfo(file).absolutePath();
    QSettings profile(QString::fromUtf8(kProfileOrganization), QString::fromUtf8(kProfileApplication));
    profile.setValue(QString::fromUtf8(kLastFolderKey), lastFolder_);
}
