#pragma once
#include <QString>

// What tells one version of a file on disk from another without reading it.
struct DiskStamp {
    bool exists = false;
    unsigned long long device = 0, inode = 0;
    long long size = 0, modifiedSeconds = 0, modifiedNanoseconds = 0;
    // The inode's change time: a program can set the modification time back, never this.
    long long changedSeconds = 0, changedNanoseconds = 0;
    bool operator==(const DiskStamp&) const = default;
    // The file at `path` now (links followed); `exists` false when there is none.
    static DiskStamp Of(const QString& path);
};
