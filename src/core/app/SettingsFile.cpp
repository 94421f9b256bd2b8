#include "app/SettingsFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonalis {
namespace {

FileResult Fail(FileStatus status, const char* message) { return FileResult{status, message}; }

struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) ::close(fd);
    }
};

// A write past the process's file-size limit raises SIGXFSZ, which ends the
// program by default: a half-done save would then lose both the new and the
// old settings. While a file is written the signal is held back on this
// thread, so the write fails with EFBIG instead and the old bytes can be put
// back; a signal our writes raised is taken off again before the mask returns.
class FileSizeSignalHold {
public:
    FileSizeSignalHold() {
        sigemptyset(&signal_);
        sigaddset(&signal_, SIGXFSZ);
        ::pthread_sigmask(SIG_BLOCK, &signal_, &previous_);
    }
    FileSizeSignalHold(const FileSizeSignalHold&) = delete;
    FileSizeSignalHold& operator=(const FileSizeSignalHold&) = delete;
    ~FileSizeSignalHold() {
        if (raised_) {
            const timespec now{};
            while (::sigtimedwait(&signal_, nullptr, &now) == SIGXFSZ) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    void Note(int error) { raised_ = raised_ || error == EFBIG; }

private:
    sigset_t signal_{};
    sigset_t previous_{};
    bool raised_ = false;
};

// All `size` bytes at `offset`; false on the first failure.
bool WriteAt(int fd, const void* data, std::size_t size, off_t offset, FileSizeSignalHold& hold) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            hold.Note(errno);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads until end of file or `limit` bytes; false on a read error.
bool ReadUpTo(int fd, std::size_t limit, std::vector<std::uint8_t>& out) {
    out.resize(limit);
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t n = ::read(fd, out.data() + got, limit - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return true;
}

// The file a path finally names, following symbolic links one by one, so a
// link whose file does not exist yet stays a link and its file is created.
std::string FollowLinks(std::string path) {
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::vector<char> target(static_cast<std::size_t>(std::max<off_t>(info.st_size, 255)) + 1);
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return path;
        std::string next(target.data(), static_cast<std::size_t>(n));
        if (!next.empty() && next[0] != '/') {
            const std::size_t slash = path.rfind('/');
            if (slash != std::string::npos) next = path.substr(0, slash + 1) + next;
        }
        path = std::move(next);
    }
    return path; // a loop of links: opening it fails
}

// A new file beside `path` that nobody else has opened. The kernel applies the
// process's umask to `mode`, so the mode of a new settings file is found
// without touching the umask, which belongs to every thread of the program.
int CreateTemporary(const std::string& path, mode_t mode, std::string& temp) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto stamp = static_cast<unsigned long long>(
            std::chrono::steady_clock::now().time_since_epoch().count());
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%d.%u.%llx", static_cast<int>(::getpid()), counter++,
                      stamp & 0xFFFFFFu);
        temp = path + suffix;
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Writes into the existing file, for a folder that does not let us create the
// temporary one. Nothing is truncated before the new bytes are in; when the
// write fails the old bytes go back, so the file never ends up half new.
FileResult WriteInPlace(const std::string& path, const void* data, std::size_t size, const char* openError) {
    const FdCloser file{::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0) return Fail(FileStatus::OpenFailed, openError);
    struct stat info {};
    std::vector<std::uint8_t> old;
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        !ReadUpTo(file.fd, static_cast<std::size_t>(info.st_size), old))
        return Fail(FileStatus::OpenFailed, openError);
    FileSizeSignalHold hold;
    const bool written = WriteAt(file.fd, data, size, 0, hold) &&
                         (old.size() <= size || ::ftruncate(file.fd, static_cast<off_t>(size)) == 0) &&
                         ::fsync(file.fd) == 0;
    if (written) return {};
    // Rewriting bytes the file already holds needs no new space; a longer new
    // image is cut back to the old length.
    WriteAt(file.fd, old.data(), old.size(), 0, hold);
    if (::ftruncate(file.fd, static_cast<off_t>(old.size())) == 0) ::fsync(file.fd);
    return Fail(FileStatus::WriteFailed, kErrorWritingData);
}

// Replaces the file as a whole: the bytes go to a temporary file in the same
// folder, which is flushed and renamed over the old one, so a failed or
// interrupted save never leaves a half-written settings file behind.
FileResult WriteImage(const std::string& requested, const void* data, std::size_t size, const char* openError) {
    // A link is followed, so the file it names is the one that gets the new settings.
    const std::string path = FollowLinks(requested);
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && (!S_ISREG(existing.st_mode) || ::access(path.c_str(), W_OK) != 0))
        return Fail(FileStatus::OpenFailed, openError);
    std::string temp;
    // A new file gets the usual mode; a replaced one keeps its own, set below.
    const int fd = CreateTemporary(path, exists ? 0600 : 0666, temp);
    if (fd < 0 && exists && (errno == EACCES || errno == EROFS || errno == EPERM))
        return WriteInPlace(path, data, size, openError);
    if (fd < 0) return Fail(FileStatus::OpenFailed, openError);
    bool ok = !exists || ::fchmod(fd, existing.st_mode & 07777) == 0;
    {
        FileSizeSignalHold hold;
        ok = ok && WriteAt(fd, data, size, 0, hold);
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

RegularFileRead ReadRegularFile(const std::string& path, std::size_t limit) {
    RegularFileRead result;
    // Non-blocking open: a FIFO or a device named as the file must not stall the caller.
    const FdCloser file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0) {
        result.status = RegularFileRead::OpenFailed;
        result.error = errno;
        return result;
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) {
        result.status = RegularFileRead::OpenFailed;
        result.error = errno;
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.status = RegularFileRead::NotRegular;
        return result;
    }
    result.fileSize = static_cast<std::uint64_t>(info.st_size);
    if (!ReadUpTo(file.fd, limit, result.bytes)) {
        result.status = RegularFileRead::ReadFailed;
        result.error = errno;
        result.bytes.clear();
    }
    return result;
}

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
    const RegularFileRead file = ReadRegularFile(path, kSettingsFileSize);
    switch (file.status) {
    case RegularFileRead::Ok:
        return ParseSettingsImage(file.bytes.data(), file.bytes.size(), currentSet, sets);
    case RegularFileRead::ReadFailed:
        return Fail(FileStatus::ReadFailed, kErrorReadingFile);
    case RegularFileRead::OpenFailed:
    case RegularFileRead::NotRegular:
        break;
    }
    return Fail(FileStatus::OpenFailed, kErrorOpeningConfiguration);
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
