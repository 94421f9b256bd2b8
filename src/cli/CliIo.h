#pragma once
// The files a subcommand reads and writes, with "-" for standard input or
// output, and every failure told as one line naming the file and the cause.
#include "app/ParameterSet.h"
#include "tune/ImpulseResponse.h"

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

namespace sonalis::cli {

// Standard output written straight to its file descriptor, keeping the cause
// of the first failed write: iostreams only say that something failed.
class FdOutputBuffer : public std::streambuf {
public:
    explicit FdOutputBuffer(int fd);
    ~FdOutputBuffer() override;
    int Error() const { return error_; } // errno of the first failed write, 0 while all went out

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    bool Drain();
    int fd_;
    int error_ = 0;
    std::vector<char> buffer_;
};

struct Streams {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
};

// How a file is named in messages: "standard input"/"standard output" for "-".
std::string ShownInput(const std::string& path);
std::string ShownOutput(const std::string& path);

// The five sets of a settings file (or of standard input), set `slot` being
// the one the command works on. A short file's notice goes to stderr as a
// warning; a failure prints its line and returns false.
bool LoadSettings(const std::string& path, int slot, ParameterSet (&sets)[kSetCount], Streams& io);

// A filter file's text (or standard input's), at most a filter file's size.
std::optional<std::string> LoadFilterText(const std::string& path, Streams& io);

// An impulse response file (or standard input), at most kImpulseMaxBytes; its
// warnings on stderr, a failure as one line naming the file.
std::optional<ImpulseResponse> LoadImpulse(const std::string& path, Streams& io);

// What a subcommand writes: to a file, replaced as a whole, or to standard
// output for "-". A failure prints its line and returns false.
enum class OutputKind { Settings, Binary, Text };
bool WriteOutput(const std::string& path, const void* data, std::size_t size, OutputKind kind, Streams& io);
bool WriteSettingsOutput(const std::string& path, const ParameterSet (&sets)[kSetCount], Streams& io);

// True when everything written to `out` so far has gone out; otherwise prints
// the reason for standard output and returns false.
bool StdoutWritten(std::ostream& out, std::ostream& err);

} // namespace sonalis::cli
