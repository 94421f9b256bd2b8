#include "app/SettingsFile.h"

#include "app/Defaults.h"
#include "app/RegularFile.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonalis {
namespace {

FileResult Fail(FileStatus status, const char* message) {
    return FileResult{status, message, {}};
}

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
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            hold.Note(errno);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads until end of file or `limit` bytes; false on a read error.
// The file a path finally names, following symbolic links one by one, so a
// link whose file does not exist yet stays a link and its file is created.
std::string FollowLinks(std::string path) {
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::vector<char> target(static_cast<std::size_t>(std::max<off_t>(info.st_size, 255)) + 1);
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size())
            return path;
        std::string next(target.data(), static_cast<std::size_t>(n));
        if (!next.empty() && next[0] != '/') {
            const std::size_t slash = path.rfind('/');
            if (slash != std::string::npos)
                next = path.substr(0, slash + 1) + next;
        }
        path = std::move(next);
    }
    return path; // a loop of links: opening it fails
}

FileResult Failed(FileStatus status, const char* message, const char* what, int error) {
    return {status, message, std::string(what) + ": " + SystemReason(error != 0 ? error : EIO)};
}

// Our own files beside the settings file: ".<name>.sonalis-XXXXXX.tmp" holds a
// new image until it is renamed over the file, ".<name>.sonalis-XXXXXX.old"
// the old bytes while the file is rewritten in place. The name is cut so that
// the whole stays within the 255 bytes a file name may have.
constexpr std::size_t kNameMax = 255;
constexpr std::string_view kOwnMark = ".sonalis-";
constexpr std::size_t kRandomLength = 6;
constexpr std::string_view kNewSuffix = ".tmp", kOldSuffix = ".old";

struct Place {
    std::string folder; // "" for the working folder, else ending in '/'
    std::string name;
};

Place Split(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {"", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::string OwnPrefix(const std::string& name) {
    std::size_t keep =
        std::min(name.size(), kNameMax - 1 - kOwnMark.size() - kRandomLength - kNewSuffix.size());
    // Never cut inside a UTF-8 sequence: the name stays readable in a file manager.
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    // Appended piece by piece into a string of the final size: one allocation, no temporaries.
    std::string prefix;
    prefix.reserve(1 + keep + kOwnMark.size());
    prefix.append(1, '.').append(name, 0, keep).append(kOwnMark);
    return prefix;
}

// Opens a new file of ours beside the settings file and locks it, so that a
// cleanup by another save can tell it from one a killed save left behind.
int CreateOwnFile(const Place& place, std::string_view suffix, mode_t mode, std::string& created) {
    static std::atomic<std::uint64_t> counter{0};
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::string prefix = OwnPrefix(place.name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A mix of time, process and a counter; O_EXCL settles any collision.
        std::uint64_t x =
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            (static_cast<std::uint64_t>(::getpid()) << 32) ^ (counter++ * 0x9E3779B97F4A7C15ull);
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        std::string random(kRandomLength, 'A');
        for (char& c : random) {
            c = kAlphabet[x % (sizeof kAlphabet - 1)];
            x /= sizeof kAlphabet - 1;
        }
        created = place.folder + prefix + random + std::string(suffix);
        // The kernel applies the process's umask to `mode`, so the mode of a new
        // settings file is found without touching the umask, which every thread shares.
        const int fd = ::open(created.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

// Removes what killed saves of this file left: only names of our pattern,
// only regular files of ours, only those no running save holds locked.
void RemoveLeftovers(const Place& place, std::string_view suffix) {
    const std::string prefix = OwnPrefix(place.name);
    const std::string folder = place.folder.empty() ? "." : place.folder;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() != prefix.size() + kRandomLength + suffix.size() ||
            name.substr(0, prefix.size()) != prefix || name.substr(name.size() - suffix.size()) != suffix)
            continue;
        const std::string_view random = name.substr(prefix.size(), kRandomLength);
        if (!std::all_of(random.begin(), random.end(),
                         [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
            continue;
        const std::string own(name);
        const FdCloser file{::openat(dirFd, own.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
        struct stat info {};
        if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != ::geteuid())
            continue;
        if (::flock(file.fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dirFd, own.c_str(), 0);
    }
    ::closedir(dir);
}

// A rename is only lasting once the folder is on disk too.
void SyncFolder(const Place& place) {
    const FdCloser dir{
        ::open(place.folder.empty() ? "." : place.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd >= 0)
        ::fsync(dir.fd);
}

// Writes into the existing file itself: for a file with several names, one
// whose owner or group a new file could not keep, or a folder that does not
// let us create one. Nothing is cut before the new bytes are in; the old bytes
// are kept in memory and, where the folder allows, in a copy beside the file,
// so neither a failed write nor a killed program loses them.
FileResult WriteInPlace(const Place& place, const std::string& path, const void* data, std::size_t size,
                        const char* openError) {
    const FdCloser file{::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0)
        return Failed(FileStatus::OpenFailed, openError, "cannot be opened for writing", errno);
    struct stat info {};
    std::vector<std::uint8_t> old;
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode))
        return {FileStatus::OpenFailed, openError, "is not a regular file"};
    if (!ReadUpTo(file.fd, static_cast<std::size_t>(info.st_size), old))
        return Failed(FileStatus::OpenFailed, openError, "cannot be read before it is rewritten", errno);
    FileSizeSignalHold hold;
    std::string copyPath;
    const FdCloser copy{CreateOwnFile(place, kOldSuffix, 0600, copyPath)};
    if (copy.fd >= 0 && !(WriteAt(copy.fd, old.data(), old.size(), 0, hold) && ::fsync(copy.fd) == 0)) {
        // No room for the copy: then there is none for a longer image either; try with the one in memory.
        ::unlink(copyPath.c_str());
        copyPath.clear();
    }
    int error = 0;
    const bool written = (WriteAt(file.fd, data, size, 0, hold) || ((error = errno), false)) &&
                         (old.size() <= size || ::ftruncate(file.fd, static_cast<off_t>(size)) == 0 ||
                          ((error = errno), false)) &&
                         (::fsync(file.fd) == 0 || ((error = errno), false));
    if (!written) {
        // Rewriting bytes the file already holds needs no new space; a longer new
        // image is cut back to the old length.
        WriteAt(file.fd, old.data(), old.size(), 0, hold);
        if (::ftruncate(file.fd, static_cast<off_t>(old.size())) == 0)
            ::fsync(file.fd);
    }
    if (!copyPath.empty())
        ::unlink(copyPath.c_str());
    if (!written)
        return Failed(FileStatus::WriteFailed, kErrorWritingData, "cannot be written", error);
    RemoveLeftovers(place, kOldSuffix);
    return {};
}

// Replaces the file as a whole: the bytes go to a temporary file in the same
// folder, which is flushed and renamed over the old one, so a failed or
// interrupted save never leaves a half-written settings file behind. The new
// file keeps the old one's mode, owner and group; where it cannot, and where
// the file has other names a rename would leave with the old bytes, the file
// is rewritten in place instead.
FileResult WriteImage(const std::string& requested, const void* data, std::size_t size,
                      const char* openError) {
    // A link is followed, so the file it names is the one that gets the new settings.
    const std::string path = FollowLinks(requested);
    const Place place = Split(path);
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        return {FileStatus::OpenFailed, openError, "is not a regular file"};
    if (exists && ::access(path.c_str(), W_OK) != 0)
        return Failed(FileStatus::OpenFailed, openError, "cannot be written", errno);
    RemoveLeftovers(place, kNewSuffix);
    if (exists && existing.st_nlink > 1)
        return WriteInPlace(place, path, data, size, openError);
    std::string temp;
    // A new file gets the usual mode; a replaced one keeps its own, set below.
    const int fd = CreateOwnFile(place, kNewSuffix, exists ? 0600 : 0666, temp);
    if (fd < 0 && exists && (errno == EACCES || errno == EROFS || errno == EPERM))
        return WriteInPlace(place, path, data, size, openError);
    if (fd < 0)
        return Failed(FileStatus::OpenFailed, openError, exists ? "cannot be replaced" : "cannot be created",
                      errno);
    if (exists) {
        struct stat made {};
        const bool sameOwner =
            ::fstat(fd, &made) == 0 && made.st_uid == existing.st_uid && made.st_gid == existing.st_gid;
        if (!sameOwner && ::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
            ::close(fd);
            ::unlink(temp.c_str());
            return WriteInPlace(place, path, data, size, openError);
        }
    }
    int error = 0;
    // After the owner: a change of owner clears the set-id bits.
    bool ok = !exists || ::fchmod(fd, existing.st_mode & 07777) == 0 || ((error = errno), false);
    {
        FileSizeSignalHold hold;
        ok = ok && (WriteAt(fd, data, size, 0, hold) || ((error = errno), false));
    }
    ok = ok && (::fsync(fd) == 0 || ((error = errno), false));
    ok = (::close(fd) == 0 || ((error = error ? error : errno), false)) && ok;
    ok = ok && (::rename(temp.c_str(), path.c_str()) == 0 || ((error = errno), false));
    if (!ok) {
        ::unlink(temp.c_str());
        return Failed(FileStatus::WriteFailed, kErrorWritingData, "cannot be written", error);
    }
    SyncFolder(place);
    RemoveLeftovers(place, kOldSuffix);
    return {};
}

// Says how many bytes a file of `total` bytes has past its five sets.
void NoteTrailingBytes(FileResult& result, std::uint64_t total) {
    if (!result.ok() || total <= kSettingsFileSize)
        return;
    result.trailingBytes = total - kSettingsFileSize;
    result.detail = "has " + std::to_string(result.trailingBytes) +
                    (result.trailingBytes == 1 ? " byte" : " bytes") +
                    " after its five sets; saving will not keep them";
}

} // namespace

FileResult ParseSettingsImage(const std::uint8_t* data, std::size_t size, std::uint32_t currentSet,
                              ParameterSet (&sets)[kSetCount]) {
    if (data == nullptr)
        size = 0;
    const std::size_t total = size;
    size = std::min(size, kSettingsFileSize);
    const std::size_t whole = size / kParameterSetSize;
    if (whole == 0)
        return {FileStatus::Incompatible, kIncompatibleSettings,
                "is not a settings file: it has " + std::to_string(size) + " bytes, a settings file has " +
                    std::to_string(kSettingsFileSize)};
    // Zero-filling a cut set would hand the user a record that was never written.
    if (size % kParameterSetSize != 0)
        return {FileStatus::Incompatible, kIncompatibleSettings,
                "is cut short: it has " + std::to_string(size) + " bytes and ends inside set " +
                    std::to_string(whole + 1) + " (a settings file has " + std::to_string(kSettingsFileSize) +
                    ")"};
    if (currentSet >= kSetCount)
        return Fail(FileStatus::Incompatible, kIncompatibleSettings);
    const std::size_t tested = currentSet < whole ? currentSet : 0;
    std::uint32_t recordSize;
    std::memcpy(&recordSize, data + kParameterSetSize * tested, sizeof recordSize);
    if (recordSize != kParameterSetSize)
        return {FileStatus::Incompatible, kIncompatibleSettings,
                "is not a settings file: set " + std::to_string(tested + 1) +
                    " does not start with its size " + std::to_string(kParameterSetSize)};
    FileResult result;
    if (whole < static_cast<std::size_t>(kSetCount)) {
        // Start-up sets, never zero records: a save would write those back as sets.
        const auto startup = StartupSets(0);
        std::copy(startup.begin(), startup.end(), sets);
        const std::size_t first = whole + 1;
        result.detail = "holds " + std::to_string(whole) + " of " + std::to_string(kSetCount) + " sets; " +
                        (first == kSetCount ? "set " + std::to_string(first) + " starts"
                                            : "sets " + std::to_string(first) + " to " +
                                                  std::to_string(kSetCount) + " start") +
                        " from the defaults";
    }
    std::memcpy(sets, data, whole * kParameterSetSize);
    // Names from a file may lack their terminator; everything that shows them relies on one.
    for (ParameterSet& set : sets) {
        set.description[kTextLength - 1] = 0;
        set.versionText[kTextLength - 1] = 0;
    }
    NoteTrailingBytes(result, total);
    return result;
}

FileResult ReadSettingsFile(const std::string& path, std::uint32_t currentSet,
                            ParameterSet (&sets)[kSetCount]) {
    const RegularFileRead file = ReadRegularFile(path, kSettingsFileSize);
    switch (file.status) {
    case RegularFileRead::Ok: {
        FileResult result = ParseSettingsImage(file.bytes.data(), file.bytes.size(), currentSet, sets);
        NoteTrailingBytes(result, file.fileSize);
        return result;
    }
    case RegularFileRead::ReadFailed:
        return {FileStatus::ReadFailed, kErrorReadingFile, "cannot be read: " + SystemReason(file.error)};
    case RegularFileRead::NotRegular:
        return {FileStatus::OpenFailed, kErrorOpeningConfiguration, "is not a regular file"};
    case RegularFileRead::OpenFailed:
        break;
    }
    return {FileStatus::OpenFailed, kErrorOpeningConfiguration,
            "cannot be opened: " + SystemReason(file.error)};
}

std::string FileDetailText(const FileResult& result, const std::string& shownName) {
    return result.detail.empty() ? std::string() : shownName + " " + result.detail;
}

std::string SystemReason(int error) {
    // The category's words are the strerror text without its shared buffer.
    return std::error_code(error, std::generic_category()).message();
}

FileResult WriteSettingsFile(const std::string& path, const ParameterSet (&sets)[kSetCount]) {
    return WriteImage(path, sets, kSettingsFileSize, kErrorOpeningConfiguration);
}

FileResult ExportBinary(const std::string& path, const TargetBlock& block) {
    return WriteImage(path, &block, sizeof block, kErrorOpeningBinary);
}

FileResult WriteWholeFile(const std::string& path, const void* data, std::size_t size,
                          const char* openError) {
    return WriteImage(path, data, size, openError);
}

} // namespace sonalis
