/*
 * Turns a command's words into options and positionals checked against its grammar, then into
 * typed values. ParseArguments runs first and settles the shape: known names, no repeats, the
 * exact number of positionals, required options present. It keeps values as text; the typed
 * readers convert and range-check them later, when a command asks. A reader that refuses a value
 * writes one usage line, headed by the command's name, and returns nullopt, so its caller only has
 * to stop. The readers share no state beyond the parsed Arguments.
 */
#include "ArgParser.h"

#include "CliText.h"
#include "app/ParameterSet.h"
#include "app/ShownArgument.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>

namespace sonalis::cli {
namespace {

// Names must match in full, with no abbreviations. The pointer leads into the grammar, so it lives
// no longer than that.
const OptionSpec* FindOption(const Grammar& grammar, std::string_view name) {
    for (const OptionSpec& o : grammar.options)
        if (o.name == name)
            return &o;
    return nullptr;
}

std::string Prefixed(std::string_view command, std::string_view why) {
    return std::string(command) + ": " + std::string(why);
}

// Shortest form of a number for a message: "18", "0.1", "20000".
std::string Shown(double v) {
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, v);
    return ec == std::errc() ? std::string(text, end) : std::to_string(v);
}

// Digits only, so signs, spaces and an empty text are refused, while "007" gives 7. The limit of
// nine digits keeps std::stoi from throwing: 999999999 still fits a 32-bit int. Both bounds are
// included.
std::optional<int> Whole(const std::string& text, int low, int high) {
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int n = std::stoi(text);
    if (n < low || n > high)
        return std::nullopt;
    return n;
}

} // namespace

// Null means the option was not given. An option that takes no value yields a pointer to an empty
// string instead, so test the pointer and not the text.
const std::string* Arguments::Value(std::string_view option) const {
    for (const auto& [name, value] : options_)
        if (name == option)
            return &value;
    return nullptr;
}

int UsageLine(std::ostream& err, std::string_view why) {
    return UsageError(err, why, kExitUsage);
}

std::optional<Arguments> ParseArguments(const std::vector<std::string>& args, std::size_t from,
                                        const Grammar& grammar, std::ostream& err) {
    Arguments parsed;
    parsed.command_ = grammar.command;
    auto fail = [&](const std::string& why) {
        UsageLine(err, Prefixed(grammar.command, why));
        return std::nullopt;
    };
    bool optionsEnded = false;
    for (std::size_t i = from; i < args.size(); ++i) {
        const std::string& word = args[i];
        // "-" names a standard stream and "-1" a number, both positional.
        const bool isOption =
            !optionsEnded && word.size() > 1 && word[0] == '-' && !(word[1] >= '0' && word[1] <= '9');
        if (!isOption) {
            // Refusing the surplus word here, together with the check for missing ones after the
            // loop, leaves exactly as many positionals as the grammar names.
            if (parsed.positional_.size() == grammar.positional.size())
                return fail("unexpected argument " + ShownArgument(word));
            parsed.positional_.push_back(word);
            continue;
        }
        // Only the first "--" is dropped. A second one comes after the options have ended and
        // counts as a positional.
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        // Only long options split at "=": "--set=2" gives the name "--set" and the value "2",
        // while "-o=x" is looked up as a whole. Without "=", npos makes the substr below take the
        // entire word.
        const std::size_t equals = word.rfind("--", 0) == 0 ? word.find('=') : std::string::npos;
        const std::string name = word.substr(0, equals);
        const OptionSpec* spec = FindOption(grammar, name);
        if (spec == nullptr)
            return fail("unknown option " + ShownArgument(name));
        if (parsed.Has(name))
            return fail("option " + name + " given twice");
        std::string value;
        if (spec->valueName.empty()) {
            if (equals != std::string::npos)
                return fail("option " + name + " takes no value");
        } else if (equals != std::string::npos) {
            value = word.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            // The next word is taken whatever it looks like, so "--gain -6" works, but an option
            // name standing there is swallowed as the value too. The increment keeps the loop from
            // reading that word again.
            value = args[++i];
        } else {
            // An empty value given on purpose ("") is the command's to judge.
            return fail("option " + name + " needs a value " + std::string(spec->valueName));
        }
        parsed.options_.emplace_back(name, std::move(value));
    }
    // Positionals fill in order, so the number already found is the index of the first missing
    // name.
    if (parsed.positional_.size() < grammar.positional.size())
        return fail("missing " + std::string(grammar.positional[parsed.positional_.size()]));
    // Required options can be judged only now, since options may stand in any order among the
    // positionals.
    for (const OptionSpec& o : grammar.options)
        if (o.required && !parsed.Has(o.name))
            return fail("missing " + std::string(o.name) + " " + std::string(o.valueName));
    return parsed;
}

std::optional<double> NumberValue(const Arguments& args, std::string_view option, double low, double high,
                                  std::ostream& err) {
    const std::string* text = args.Value(option);
    if (text == nullptr) {
        UsageLine(err, Prefixed(args.Command(), "missing " + std::string(option)));
        return std::nullopt;
    }
    double v = 0;
    const char* end = text->data() + text->size();
    // from_chars ignores the locale and takes neither leading spaces nor a plus sign. It stops at
    // the first character that doesn't fit, so "3dB" is caught by p != end. It does accept "inf"
    // and "nan", hence the isfinite test, without which a NaN would pass both range comparisons
    // below.
    auto [p, ec] = std::from_chars(text->data(), end, v);
    if (ec != std::errc() || p != end || !std::isfinite(v)) {
        UsageLine(
            err, Prefixed(args.Command(), std::string(option) + " is not a number: " + ShownArgument(*text)));
        return std::nullopt;
    }
    if (v < low || v > high) {
        UsageLine(err, Prefixed(args.Command(), std::string(option) + " must be " + Shown(low) + " to " +
                                                    Shown(high) + ", not " + ShownArgument(*text)));
        return std::nullopt;
    }
    return v;
}

// An absent option is an error here as well: the message then gives the range without the "not
// ..." part. Callers with a default must test Has first, as SetIndexValue does.
std::optional<int> WholeValue(const Arguments& args, std::string_view option, int low, int high,
                              std::ostream& err) {
    const std::string* text = args.Value(option);
    const auto n = text == nullptr ? std::nullopt : Whole(*text, low, high);
    if (!n)
        UsageLine(err, Prefixed(args.Command(), std::string(option) + " must be " + std::to_string(low) +
                                                    " to " + std::to_string(high) +
                                                    (text ? ", not " + ShownArgument(*text) : "")));
    return n;
}

std::optional<int> WholeArgument(const Arguments& args, std::size_t index, std::string_view what, int low,
                                 int high, std::ostream& err) {
    const auto n = Whole(args[index], low, high);
    if (!n)
        UsageLine(err,
                  Prefixed(args.Command(), std::string(what) + " must be " + std::to_string(low) + " to " +
                                               std::to_string(high) + ", not " + ShownArgument(args[index])));
    return n;
}

// Sets count from 1 on the command line and from 0 in the result: "--set 1" gives 0, as does
// leaving the option out.
std::optional<int> SetIndexValue(const Arguments& args, std::ostream& err) {
    if (!args.Has("--set"))
        return 0;
    const auto n = WholeValue(args, "--set", 1, kSetCount, err);
    return n ? std::optional<int>(*n - 1) : std::nullopt;
}

// Unlike the set index, the channel stays counted from 1.
std::optional<int> ChannelValue(const Arguments& args, std::ostream& err) {
    return WholeValue(args, "--channel", 1, kOutputCount, err);
}

std::optional<std::vector<int>> SumChannelsValue(const Arguments& args, std::ostream& err) {
    const std::string* value = args.Value("--sum");
    const std::string text = value ? *value : std::string();
    std::vector<int> channels;
    std::size_t from = 0;
    // The "<=" lets an empty last item be seen. "1,2" yields "1", then "2", and from becomes 4,
    // past the size of 3. "1," yields "1" and then an empty item, which is refused; so is an
    // absent or empty value.
    while (from <= text.size()) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        const std::string item = text.substr(from, comma - from);
        const bool digits =
            !item.empty() && item.size() < 3 &&
            std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; });
        // Fewer than three digits keep stoi in range, and 0 stands for anything malformed, so the
        // one range test below refuses both kinds.
        const int n = digits ? std::stoi(item) : 0;
        if (n < 1 || n > kOutputCount) {
            UsageLine(err,
                      Prefixed(args.Command(), "--sum takes channels 1 to 8, not " + ShownArgument(item)));
            return std::nullopt;
        }
        if (std::find(channels.begin(), channels.end(), n) != channels.end()) {
            UsageLine(err, Prefixed(args.Command(), "--sum names channel " + std::to_string(n) + " twice"));
            return std::nullopt;
        }
        channels.push_back(n);
        from = comma + 1;
    }
    if (channels.size() < 2) {
        UsageLine(err, Prefixed(args.Command(), "--sum needs at least two channels, as in --sum 1,2"));
        return std::nullopt;
    }
    return channels;
}

// An empty vector means neither option was given, while nullopt means an error already reported;
// callers must keep the two apart. With --sum present, --channel is not read.
std::optional<std::vector<int>> ChannelOrSumValue(const Arguments& args, std::ostream& err) {
    if (args.Has("--sum"))
        return SumChannelsValue(args, err);
    if (!args.Has("--channel"))
        return std::vector<int>{};
    const auto n = ChannelValue(args, err);
    if (!n)
        return std::nullopt;
    return std::vector<int>{*n};
}

// Returns the index into choices, matched exactly. The fallback serves only an absent option; a
// wrong value is an error even when there is a fallback.
std::optional<std::size_t> ChoiceValue(const Arguments& args, std::string_view option,
                                       const std::vector<std::string_view>& choices,
                                       std::optional<std::size_t> fallback, std::ostream& err) {
    const std::string* text = args.Value(option);
    if (text == nullptr && fallback)
        return fallback;
    for (std::size_t i = 0; text != nullptr && i < choices.size(); ++i)
        if (choices[i] == *text)
            return i;
    std::string list;
    // Three choices read "a, b or c".
    for (std::size_t i = 0; i < choices.size(); ++i)
        list += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + std::string(choices[i]);
    UsageLine(err, Prefixed(args.Command(), std::string(option) + " must be " + list +
                                                (text ? ", not " + ShownArgument(*text) : "")));
    return std::nullopt;
}

bool IsStdStream(std::string_view path) {
    return path == kStdStream;
}

} // namespace sonalis::cli
