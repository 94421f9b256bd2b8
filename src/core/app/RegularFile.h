#pragma once
// Reading a file the user named, bounded: only a regular file is read (a FIFO
// or a device would block or never end), and never more than a limit. The
// settings, filter-text and measurement readers all go through here.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sonalis {

// At most `limit` bytes of a regular file. Anything else (a folder, a FIFO, a
// device) is refused at once, without waiting for a writer or for data.
struct RegularFileRead {
    enum Status { Ok, OpenFailed, NotRegular, ReadFailed } status = Ok;
    int error = 0;              // errno of an open or read failure
    std::uint64_t fileSize = 0; // as the file system reports it
    std::vector<std::uint8_t> bytes;
};
RegularFileRead ReadRegularFile(const std::string& path, std::size_t limit);

// A text file read whole, of at most `maxBytes`; a longer one is TooLarge.
struct RegularTextFile {
    enum Status { Ok, OpenFailed, NotRegular, TooLarge, ReadFailed } status = Ok;
    int error = 0; // errno of an open or read failure
    std::string text;
};
RegularTextFile ReadRegularTextFile(const std::string& path, std::size_t maxBytes);

// Reads from `fd` until end of file or `limit` bytes; false (errno set) on a read error.
// The buffer starts at `sizeHint` + 1 bytes (the size the file system reports, and one more to
// see a file that grew) and grows only if more arrives, so a large limit costs nothing.
bool ReadUpTo(int fd, std::size_t limit, std::vector<std::uint8_t>& out,
              std::size_t sizeHint = static_cast<std::size_t>(-1));

// A descriptor closed when it leaves its scope.
struct FdCloser {
    explicit FdCloser(int descriptor) : fd(descriptor) {}
    int fd;
    ~FdCloser();
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;
};

} // namespace sonalis
