#pragma once
#include <iosfwd>
#include <string>
#include <vector>

namespace sonalis::cli {

// Runs one command line (without the program name). Returns the exit code:
// 0 success, 1 bad usage or failure, 3 a design that leaves the number range;
// the link subcommands use the codes of LinkCommands.h.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace sonalis::cli
