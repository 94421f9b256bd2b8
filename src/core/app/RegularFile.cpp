/*
 * Reads regular files into memory with an upper bound on the bytes taken, and reports failures as
 * a status with errno. ReadRegularTextFile calls ReadRegularFile, which opens the path, checks the
 * descriptor and lets ReadUpTo fill the buffer, while FdCloser closes the descriptor on each
 * return. The text layer translates the status and adds the size check.
 */
#include "app/RegularFile.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonalis {

FdCloser::~FdCloser() {
    if (fd >= 0)
        ::close(fd);
}

bool ReadUpTo(int fd, std::size_t limit, std::vector<std::uint8_t>& out, std::size_t sizeHint) {
    // With a hint of 100 and a limit of 1000 the buffer holds 101 bytes, so the read that finds
    // the end of file still has room. The default hint is the largest size_t, never below limit,
    // so the + 1 cannot overflow.
    out.resize(sizeHint < limit ? sizeHint + 1 : limit);
    std::size_t got = 0;
    while (got < limit) {
        // Keeps free room in the buffer; a read of 0 bytes would return 0 and pass for end of
        // file.
        if (got == out.size())
            out.resize(std::min(limit, std::max<std::size_t>(2 * out.size(), 4096)));
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return true;
}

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
    // Asks the open descriptor, not the path, so the file checked is the file read even if the
    // path is replaced meanwhile.
    if (::fstat(file.fd, &info) != 0) {
        result.status = RegularFileRead::OpenFailed;
        result.error = errno;
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.status = RegularFileRead::NotRegular;
        return result;
    }
    // Can exceed bytes.size(), since the read stops at limit.
    result.fileSize = static_cast<std::uint64_t>(info.st_size);
    if (!ReadUpTo(file.fd, limit, result.bytes, static_cast<std::size_t>(result.fileSize))) {
        result.status = RegularFileRead::ReadFailed;
        result.error = errno;
        result.bytes.clear();
    }
    return result;
}

RegularTextFile ReadRegularTextFile(const std::string& path, std::size_t maxBytes) {
    RegularTextFile result;
    // One byte past the limit tells a file that is too large from one that just fits.
    const RegularFileRead file = ReadRegularFile(path, maxBytes + 1);
    switch (file.status) {
    case RegularFileRead::Ok:
        break;
    case RegularFileRead::ReadFailed:
        result.status = RegularTextFile::ReadFailed;
        result.error = file.error;
        return result;
    case RegularFileRead::OpenFailed:
        result.status = RegularTextFile::OpenFailed;
        result.error = file.error;
        return result;
    case RegularFileRead::NotRegular:
        result.status = RegularTextFile::NotRegular;
        return result;
    }
    if (file.bytes.size() > maxBytes) {
        result.status = RegularTextFile::TooLarge;
        return result;
    }
    result.text.assign(file.bytes.begin(), file.bytes.end());
    return result;
}

} // namespace sonalis
