#pragma once
// The one command-line grammar every subcommand of sonalis-cli uses.
//
// A subcommand declares what it takes in a `Grammar`:
//
//     const Grammar kShow{"show", {"FILE.eqs"}, {{"--set", "N"}, {"--json"}}};
//
// and reads its arguments with `ParseArguments(args, from, kShow, err)`, where
// `args[from]` is the first word after the command's name. The parser follows
// the shell conventions users expect:
//   - options may come before, between or after the positional arguments;
//   - `--name=value` and `--name value` are the same; a value may start with a
//     minus sign (`--gain -6`);
//   - `-` alone, and a word like `-1`, is a positional argument or a value;
//     `-` names standard input
//     for an input file and standard output for `-o` (see `kStdStream`);
//   - `--` ends the options: every later word is positional;
//   - anything else starting with `-` that the grammar does not list is an
//     error ("unknown option --bogus"), as is a word past the positional
//     arguments ("unexpected argument extra"), a missing positional argument
//     or required option, an option without its value, a value given to a
//     flag, and the same option twice.
// On an error the parser prints one line on `err` ("sonalis-cli: show: unknown
// option --bogus (see sonalis-cli --help)") and returns nothing; the caller
// exits with `kExitUsage`. The value checks below print the same kind of line.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sonalis::cli {

// Exit codes shared by all subcommands.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFileError = 1;     // a local file could not be read or written (stdout included)
inline constexpr int kExitUsage = 2;         // the command line itself is wrong; nothing was done
inline constexpr int kExitLinkFailure = 4;   // port, line or protocol failure
inline constexpr int kExitTargetRefused = 5; // digest mismatch, receipt not confirmed, wrong answer

// The file name that stands for standard input (input) or standard output (-o).
inline constexpr std::string_view kStdStream = "-";

struct OptionSpec {
    std::string_view name;           // "--set", "-o"
    std::string_view valueName = {}; // "N" for an option with a value; empty for a flag
    bool required = false;           // the command cannot run without it
};

struct Grammar {
    std::string_view command;                 // as typed, for messages: "show", "filters import"
    std::vector<std::string_view> positional; // each required positional argument, by its name in --help
    std::vector<OptionSpec> options;
};

class Arguments {
public:
    // The positional arguments, exactly as many as the grammar names.
    const std::string& operator[](std::size_t index) const { return positional_.at(index); }
    bool Has(std::string_view option) const { return Value(option) != nullptr; }
    // The value of an option (empty for a flag that is given); null when it is not given.
    const std::string* Value(std::string_view option) const;
    std::string_view Command() const { return command_; }

private:
    friend std::optional<Arguments> ParseArguments(const std::vector<std::string>&, std::size_t,
                                                   const Grammar&, std::ostream&);
    std::string_view command_;
    std::vector<std::string> positional_;
    std::vector<std::pair<std::string, std::string>> options_;
};

std::optional<Arguments> ParseArguments(const std::vector<std::string>& args, std::size_t from,
                                        const Grammar& grammar, std::ostream& err);

// One usage line on `err`: "sonalis-cli: <why> (see sonalis-cli --help)". Returns `kExitUsage`.
int UsageLine(std::ostream& err, std::string_view why);

// ---- values of options, checked; each failure prints its usage line ----------------------

// A number in [low, high] (a finite decimal, e.g. "-6", "0.71", "1e3").
std::optional<double> NumberValue(const Arguments& args, std::string_view option, double low, double high,
                                  std::ostream& err);
// A whole number in [low, high], written with digits only.
std::optional<int> WholeValue(const Arguments& args, std::string_view option, int low, int high,
                              std::ostream& err);
// The same for a positional argument named `what` in the message.
std::optional<int> WholeArgument(const Arguments& args, std::size_t index, std::string_view what, int low,
                                 int high, std::ostream& err);
// The set `--set N` names, 0-based (N is 1 to 5 as the editor numbers the sets); 0 when it is not given.
std::optional<int> SetIndexValue(const Arguments& args, std::ostream& err);
// The channel `--channel C` names, 1 to 8 as the editor numbers them.
std::optional<int> ChannelValue(const Arguments& args, std::ostream& err);

// The channels `--sum C1,C2,...` names: at least two different ones, 1 to 8.
std::optional<std::vector<int>> SumChannelsValue(const Arguments& args, std::ostream& err);
// The channel `--channel C` names or the channels of `--sum`, whichever is given; empty when neither.
std::optional<std::vector<int>> ChannelOrSumValue(const Arguments& args, std::ostream& err);

// The index in `choices` of the option's value; `fallback` when the option is not given
// (nothing when it is required, i.e. `fallback` is empty).
std::optional<std::size_t> ChoiceValue(const Arguments& args, std::string_view option,
                                       const std::vector<std::string_view>& choices,
                                       std::optional<std::size_t> fallback, std::ostream& err);

bool IsStdStream(std::string_view path);

} // namespace sonalis::cli
