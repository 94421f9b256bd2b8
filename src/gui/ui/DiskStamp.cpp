/*
 * Takes a file's identity, size and times from one stat call, so two moments can be compared with
 * ==.
 */
#include "ui/DiskStamp.h"

#include "ui/LocalPath.h"

#include <QFile>

#include <sys/stat.h>

DiskStamp DiskStamp::Of(const QString& path) {
    struct stat st {};
    DiskStamp stamp;
    // Whatever made stat fail, the stamp keeps its defaults, so two failed lookups compare equal.
    if (::stat(LocalFromPath(path).constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = static_cast<unsigned long long>(st.st_dev);
    stamp.inode = static_cast<unsigned long long>(st.st_ino);
    stamp.size = static_cast<long long>(st.st_size);
    stamp.modifiedSeconds = static_cast<long long>(st.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = static_cast<long long>(st.st_mtim.tv_nsec);
    stamp.changedSeconds = static_cast<long long>(st.st_ctim.tv_sec);
    stamp.changedNanoseconds = static_cast<long long>(st.st_ctim.tv_nsec);
    return stamp;
}
