#include "app/SettingsFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace sonalis {
namespace {

FileResult Fail(FileStatus status, const char* message) { return FileResult{status, message}; }

// Replaces the file as a whole: the bytes go to a temporary file in the same
// folder, which is flushed and renamed over the old one, so a failed or
// interrupted save never leaves a half-written settings file behind.
// Writes in place, for a file whose folder does not let us create the temporary one.
FileResult WriteInPlace(const std::string& path, const void* data, std::size_t size, const char* openError) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return Fail(FileStatus::OpenFailed, openError);
    const std::size_t written = std::fwrite(data, 1, size, file);
    const bool flushed = std::fflush(file) == 0;
    const bool closed = std::fclose(file) == 0;
    if (written < size || !flushed || !closed) return Fail(FileStatus::WriteFailed, kErrorWritingData);
    return {};
}

FileResult WriteImage(const std::string& requested, const void* data, std::size_t size, const char* openError) {
    // A link is followed, so the file it names is the one that gets the new settings.
    std::string path = requested;
    if (char* resolved = ::realpath(requested.c_str(), nullptr)) {
        path = resolved;
        std::free(resolved);
    }
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && (!S_ISREG(existing.st_mode) || ::access(path.c_str(), W_OK) != 0))
        return Fail(FileStatus::OpenFailed, openError);
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0 && exists && (errno == EACCES || errno == EROFS || errno == EPERM))
        return WriteInPlace(path, data, size, openError);
    if (fd < 0) return Fail(FileStatus::OpenFailed, openError);
    // Keep the old file's permissions; a new file gets the usual ones.
    mode_t mode = existing.st_mode & 07777;
    if (!exists) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = ::fchmod(fd, mode) == 0;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (ok && done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return Fail(FileStatus::WriteFailed, kErrorWritingData);
    }
    return {};
}

} // namespace

FileResult ParseSettingsImage(const std::uint8_t* data, std::size_t size, std::uint32_t currentSet,
                              ParameterSet (&sets)[kSetCount]) {
    std::vector<std::uint8_t> image(kSettingsFileSize, 0);
    if (data && size) std::memcpy(image.data(), data, std::min(size, kSettingsFileSize));
    if (currentSet >= kSetCount) return Fail(FileStatus::Incompatible, kIncompatibleSettings);
    std::uint32_t recordSize;
    std::memcpy(&recordSize, image.data() + kParameterSetSize * currentSet, sizeof recordSize);
    if (recordSize != kParameterSetSize) return Fail(FileStatus::Incompatible, kIncompatibleSettings);
    std::memcpy(sets, image.data(), kSettingsFileSize);
    // Names from a file may lack their terminator; everything that shows them relies on one.
    for (ParameterSet& set : sets) {
        set.description[kTextLength - 1] = 0;
        set.versionText[kTextLength - 1] = 0;
    }
    return {};
}

FileResult ReadSettingsFile(const std::string& path, std::uint32_t currentSet, ParameterSet (&sets)[kSetCount]) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return Fail(FileStatus::OpenFailed, kErrorOpeningConfiguration);
    std::vector<std::uint8_t> image(kSettingsFileSize, 0);
    const std::size_t got = std::fread(image.data(), 1, image.size(), file);
    std::fclose(file);
    return ParseSettingsImage(image.data(), got, currentSet, sets);
}

FileResult WriteSettingsFile(const std::string& path, const ParameterSet (&sets)[kSetCount]) {
    return WriteImage(path, sets, kSettingsFileSize, kErrorOpeningConfiguration);
}

FileResult ExportBinary(const std::string& path, const TargetBlock& block) {
    return WriteImage(path, &block, sizeof block, kErrorOpeningBinary);
}

FileResult WriteWholeFile(const std::string& path, const void* data, std::size_t size, const char* openError) {
    return WriteImage(path, data, size, openError);
}

} // namespace sonalis
