#pragma once
// Subcommands that talk to the amplifier over a serial port: push a set live,
// save it into a RAM slot, pull a slot into a settings file, flash a software
// image, read the version and the clip status.
#include "ArgParser.h"
#include "CliIo.h"

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace sonalis::cli {

extern const char* const kLinkUsage;

bool IsLinkCommand(const std::string& command);

// Runs one link subcommand; args[0] is the command name. Exit codes: ArgParser.h.
int RunLinkCommand(const std::vector<std::string>& args, Streams& io);

// One line of the terminal progress bar, e.g. "[#####.....]  50%  3/6 frames".
std::string FormatProgressBar(std::size_t done, std::size_t total, std::size_t width = 30);

} // namespace sonalis::cli
