#pragma once
// Subcommands that talk to the amplifier over a serial port: push a set live,
// save it into a RAM slot, pull a slot into a settings file, flash a software
// image, read the version and the clip status.
#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace sonalis::cli {

// Exit codes of the link subcommands.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFileError = 1; // a local file could not be read or written
inline constexpr int kExitUsage = 2;
inline constexpr int kExitLinkFailure = 4;   // port, line or protocol failure
inline constexpr int kExitTargetRefused = 5; // digest mismatch, receipt not confirmed, wrong answer

extern const char* const kLinkUsage;

bool IsLinkCommand(const std::string& command);

// Runs one link subcommand; args[0] is the command name.
int RunLinkCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// One line of the terminal progress bar, e.g. "[#####.....]  50%  3/6 frames".
std::string FormatProgressBar(std::size_t done, std::size_t total, std::size_t width = 30);

} // namespace sonalis::cli
