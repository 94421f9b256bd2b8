#pragma once
// Error text for a terminal: every failure is one line on stderr.
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace sonalis::cli {

// The system's messages carry Windows line ends ("...file!\r\n"); a terminal wants one line.
// A break inside the text, with the blanks around it, becomes one space.
inline std::string OneLine(std::string_view text) {
    std::string out;
    bool inBreak = false;
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            while (!out.empty() && out.back() == ' ')
                out.pop_back();
            inBreak = true;
        } else if (inBreak && c == ' ') {
            continue;
        } else {
            if (inBreak && !out.empty())
                out += ' ';
            inBreak = false;
            out += c;
        }
    }
    return out;
}

// One line naming what is wrong and where the full usage is.
inline int UsageError(std::ostream& err, std::string_view why, int exitCode) {
    err << "sonalis-cli: " << OneLine(why) << " (see sonalis-cli --help)\n";
    return exitCode;
}

// The generators' warning as a line on stderr: a set from a file whose filter
// cannot be designed says so, as the editor does, instead of going out silent.
inline std::function<void(std::string_view)> PrintWarning(std::ostream& err) {
    return [&err](std::string_view text) { err << "sonalis-cli: warning: " << OneLine(text) << '\n'; };
}

} // namespace sonalis::cli
