#include "CliIo.h"

#include "ArgParser.h"
#include "CliText.h"
#include "app/FilterText.h"
#include "app/SettingsFile.h"

#include <algorithm>
#include <cerrno>
#include <istream>
#include <ostream>
#include <vector>

#include <unistd.h>

namespace sonalis::cli {

FdOutputBuffer::FdOutputBuffer(int fd) : fd_(fd), buffer_(1 << 16) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

// A failure in this last write can no longer be reported, so output that matters has to be flushed
// and checked beforehand.
FdOutputBuffer::~FdOutputBuffer() {
    Drain();
}

// write may take only part of the data: with 65536 bytes pending and 4096 accepted, the loop goes
// on with 61440. Once an error is stored, the loop is skipped for good, and each later call drops
// its data and returns false.
bool FdOutputBuffer::Drain() {
    const char* data = pbase();
    std::size_t left = static_cast<std::size_t>(pptr() - pbase());
    while (left > 0 && error_ == 0) {
        const ssize_t n = ::write(fd_, data, left);
        // A signal arrived before anything was written, so the same bytes are tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A result of 0 sets no errno and would repeat forever, so it is recorded as EIO.
            error_ = n < 0 ? errno : EIO;
            break;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    // What could not be written is dropped: the failure is kept and told once.
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return error_ == 0;
}

FdOutputBuffer::int_type FdOutputBuffer::overflow(int_type c) {
    // Draining resets the write pointers, which makes room for the character that did not fit.
    if (!Drain())
        return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    // An eof argument only asks for a flush; not_eof turns it into another value, because
    // returning eof would signal failure.
    return traits_type::not_eof(c);
}

int FdOutputBuffer::sync() {
    // The -1 makes the stream's flush set badbit, which StdoutWritten then sees through fail().
    return Drain() ? 0 : -1;
}

namespace {

void FileError(std::ostream& err, const std::string& shown, const FileResult& r) {
    const std::string detail = FileDetailText(r, shown);
    err << "sonalis-cli: " << (detail.empty() ? shown + ": " + OneLine(r.message) : OneLine(detail)) << '\n';
}

// Up to `limit` bytes of standard input; nothing when it cannot be read.
std::optional<std::vector<std::uint8_t>> ReadStdin(std::istream& in, std::size_t limit) {
    // In growing pieces: a large limit (an impulse response's 64 MiB) costs nothing for a small input.
    std::vector<std::uint8_t> bytes;
    std::size_t got = 0;
    while (got < limit && in) {
        bytes.resize(std::min(limit, std::max<std::size_t>(2 * bytes.size(), 65536)));
        in.read(reinterpret_cast<char*>(bytes.data() + got),
                static_cast<std::streamsize>(bytes.size() - got));
        got += static_cast<std::size_t>(in.gcount());
    }
    if (in.bad())
        return std::nullopt;
    bytes.resize(got);
    return bytes;
}

} // namespace

std::string ShownInput(const std::string& path) {
    return IsStdStream(path) ? "standard input" : path;
}
std::string ShownOutput(const std::string& path) {
    return IsStdStream(path) ? "standard output" : path;
}

bool LoadSettings(const std::string& path, int slot, ParameterSet (&sets)[kSetCount], Streams& io) {
    const std::string shown = ShownInput(path);
    FileResult r;
    if (IsStdStream(path)) {
        const auto bytes = ReadStdin(io.in, kSettingsFileSize);
        // A failed read is put into a FileResult so that both sources share the reporting below.
        r = bytes ? ParseSettingsImage(bytes->data(), bytes->size(), static_cast<std::uint32_t>(slot), sets)
                  : FileResult{FileStatus::ReadFailed, kErrorReadingFile, "cannot be read"};
    } else {
        r = ReadSettingsFile(path, static_cast<std::uint32_t>(slot), sets);
    }
    if (!r.ok()) {
        FileError(io.err, shown, r);
        return false;
    }
    // A successful result can still carry a detail; it is shown as a warning and the sets count as
    // loaded.
    if (!r.detail.empty())
        io.err << "sonalis-cli: warning: " << FileDetailText(r, shown) << '\n';
    return true;
}

std::optional<ImpulseResponse> LoadImpulse(const std::string& path, Streams& io) {
    const std::string shown = ShownInput(path);
    ImpulseImport imported;
    if (IsStdStream(path)) {
        const auto bytes = ReadStdin(io.in, kImpulseMaxBytes + 1);
        if (!bytes) {
            io.err << "sonalis-cli: standard input cannot be read\n";
            return std::nullopt;
        }
        if (bytes->size() > kImpulseMaxBytes) {
            io.err << "sonalis-cli: standard input is too large for an impulse response (more than 64 MiB)\n";
            return std::nullopt;
        }
        imported = ImportImpulseBytes(*bytes);
    } else {
        imported = ReadImpulseFile(path);
    }
    if (!imported.ok) {
        io.err << "sonalis-cli: " << shown << ": " << OneLine(imported.error) << "\n";
        return std::nullopt;
    }
    for (const std::string& w : imported.warnings)
        io.err << "sonalis-cli: warning: " << shown << ": " << OneLine(w) << "\n";
    return std::move(imported.response);
}

std::optional<std::string> LoadFilterText(const std::string& path, Streams& io) {
    if (IsStdStream(path)) {
        // One byte past the limit tells too much from just enough.
        const auto bytes = ReadStdin(io.in, kFilterTextMaxBytes + 1);
        if (!bytes) {
            io.err << "sonalis-cli: standard input cannot be read\n";
            return std::nullopt;
        }
        // Exactly kFilterTextMaxBytes is still accepted; only the extra byte read above trips
        // this.
        if (bytes->size() > kFilterTextMaxBytes) {
            io.err << "sonalis-cli: standard input is too large for a filter file (more than "
                   << kFilterTextMaxBytes << " bytes)\n";
            return std::nullopt;
        }
        return std::string(bytes->begin(), bytes->end());
    }
    FilterTextFile file = ReadFilterTextFile(path);
    // Each failure prints its own reason and breaks to the shared empty return at the end.
    switch (file.status) {
    case FilterTextFile::Ok:
        return std::move(file.text);
    case FilterTextFile::OpenFailed:
        io.err << "sonalis-cli: " << path << " cannot be opened: " << SystemReason(file.error) << '\n';
        break;
    case FilterTextFile::NotRegular:
        io.err << "sonalis-cli: " << path << " is not a regular file\n";
        break;
    case FilterTextFile::TooLarge:
        io.err << "sonalis-cli: " << path << " is too large for a filter file (more than "
               << kFilterTextMaxBytes << " bytes)\n";
        break;
    case FilterTextFile::ReadFailed:
        io.err << "sonalis-cli: " << path << " cannot be read: " << SystemReason(file.error) << '\n';
        break;
    }
    return std::nullopt;
}

bool WriteOutput(const std::string& path, const void* data, std::size_t size, OutputKind kind, Streams& io) {
    if (IsStdStream(path)) {
        io.out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        return StdoutWritten(io.out, io.err);
    }
    // The kind only selects the message for a named file that cannot be opened; the bytes written
    // are the same.
    const char* openError = kind == OutputKind::Settings ? kErrorOpeningConfiguration
                            : kind == OutputKind::Binary ? kErrorOpeningBinary
                                                         : "Error opening file!";
    const FileResult r = WriteWholeFile(path, data, size, openError);
    if (!r.ok()) {
        FileError(io.err, path, r);
        return false;
    }
    return true;
}

bool WriteSettingsOutput(const std::string& path, const ParameterSet (&sets)[kSetCount], Streams& io) {
    // The array's memory is itself the file image, so a change to the layout of ParameterSet
    // changes the files written.
    return WriteOutput(path, sets, kSettingsFileSize, OutputKind::Settings, io);
}

bool StdoutWritten(std::ostream& out, std::ostream& err) {
    out.flush();
    if (!out.fail())
        return true;
    // Any other kind of buffer gives null here, and the message then goes out without a reason.
    const auto* fd = dynamic_cast<const FdOutputBuffer*>(out.rdbuf());
    const int error = fd != nullptr ? fd->Error() : 0;
    err << "sonalis-cli: standard output cannot be written"
        << (error ? ": " + SystemReason(error) : std::string()) << '\n';
    return false;
}

} // namespace sonalis::cli
