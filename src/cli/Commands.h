#pragma once
// sonalis-cli's subcommands. Every one declares its arguments as a Grammar
// (ArgParser.h) in the command table of Commands.cpp or LinkCommands.cpp and
// reads and writes its files through CliIo.h, so "-", usage errors and
// output checks behave the same everywhere.
#include <iosfwd>
#include <string>
#include <vector>

namespace sonalis::cli {

// Runs one command line (without the program name) and returns the exit code
// (ArgParser.h: 0 done, 1 a file or standard output failed, 2 wrong usage,
// 3 a design that leaves the number range, 4 and 5 link failures). `in` is
// what a file named "-" reads; everything written to `out` is flushed and
// checked before the code is returned.
int RunCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);
// The same with standard input.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace sonalis::cli
