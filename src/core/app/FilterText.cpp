/*
 * Turns measurement-program filter text into the filter records of one output channel, writes such
 * records back as text, and copies them into a parameter set. An import runs in two passes: the
 * scan splits each filter line into words and reads them into plain values, then the mapping
 * rounds and limits those values to what a record may hold. A reading error in the first pass
 * discards everything gathered so far. Warnings from both passes meet in one list that is sorted
 * by line and cut to a fixed length at the end.
 */
#include "app/FilterText.h"

#include "app/Defaults.h"
#include "app/SettingsFile.h"
#include "app/TextLines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <complex>
#include <cstring>
#include <optional>

namespace sonalis {
namespace {

// Counted in bytes, not characters, so a line with multi-byte characters is cut after fewer than
// 80 visible ones.
constexpr std::size_t kQuotedLineMax = 80;

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Folds ASCII letters only; other bytes must match exactly. The sizes are compared first because
// std::equal reads as many bytes from b as a has.
bool Same(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && Same(text.substr(0, prefix.size()), prefix);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The words are views into s, so the text must outlive them. None is empty, which lets callers
// look at a word's first character without checking its length.
std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && IsTextBlank(s[i]))
            ++i;
        const std::size_t start = i;
        while (i < s.size() && !IsTextBlank(s[i]))
            ++i;
        if (i > start)
            words.push_back(s.substr(start, i - start));
    }
    return words;
}

// The line as a message shows it: control bytes as spaces, a long line cut at a character boundary.
std::string Quote(std::string_view line) {
    std::string out;
    std::size_t n = line.size();
    if (n > kQuotedLineMax) {
        n = kQuotedLineMax;
        // Steps back while the first byte to be dropped is a UTF-8 continuation byte. With a
        // two-byte character at offsets 79 and 80, n goes from 80 to 79 and the whole character is
        // left out. Reading line[n] is in range because the line is longer than n here.
        while (n > 0 && (static_cast<unsigned char>(line[n]) & 0xC0u) == 0x80u)
            --n;
    }
    for (std::size_t i = 0; i < n; ++i)
        out += static_cast<unsigned char>(line[i]) < 0x20 || line[i] == 0x7F ? ' ' : line[i];
    if (n < line.size())
        out += "...";
    return out;
}

// Shortest form (decimals < 0) or fixed decimals, independent of the C locale.
std::string Number(double v, int decimals) {
    char buf[64];
    const auto r = decimals < 0 ? std::to_chars(buf, buf + sizeof buf, v)
                                : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("?");
}

// A decimal number as measurement programs write it: optional sign, digits with at most one
// "." or "," (a decimal comma), no exponent. Returns nothing when the text is anything else.
std::optional<double> ReadDecimal(std::string_view text) {
    // A cleaned copy is needed because std::from_chars takes neither a leading "+" nor a decimal
    // comma. A comma is not a thousands separator: "1,234" reads as 1.234, and "1,234.5" is
    // refused at its second separator.
    std::string plain;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        if (text[0] == '-')
            plain += '-';
        text.remove_prefix(1);
    }
    bool point = false, digit = false;
    for (char c : text) {
        if (IsDigit(c)) {
            digit = true;
            plain += c;
        } else if ((c == '.' || c == ',') && !point) {
            point = true;
            plain += '.';
        } else {
            return std::nullopt;
        }
    }
    // Refuses an empty text, a lone sign and a lone point.
    if (!digit)
        return std::nullopt;
    double v = 0.0;
    const auto r = std::from_chars(plain.data(), plain.data() + plain.size(), v);
    if (r.ec != std::errc() || r.ptr != plain.data() + plain.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Recognises a unit after any key; whether it suits that key is checked by the caller of Value.
bool IsUnit(std::string_view w) {
    return Same(w, "Hz") || Same(w, "kHz") || Same(w, "dB") || Same(w, "ms");
}

// One filter as a line gives it, before rounding and limiting.
struct TextFilter {
    // Kept so that limit warnings, which arise after the scan, can be sorted back to the line they
    // belong to.
    int line = 0;
    bool enabled = true;
    std::uint8_t kind = kPeak;
    double frequencyHz = 0.0;
    double gainDb = 0.0;
    double quality = 0.0; // 0: a shelf given by its slope
    int slope = 0;        // 6 or 12 dB/oct when quality is 0
};

// Reads the words of one filter line (after "Filter N:"). Returns an error text, empty when
// the line reads; `isNone` is set for "None" lines, `notes` collects the line's warnings.
class LineReader {
public:
    LineReader(std::string_view rest, TextFilter& f, std::vector<std::string>& notes)
        : words_(Words(rest)), f_(f), notes_(notes) {}

    std::string Read(bool& isNone) {
        isNone = false;
        // The switch word is optional; without it the filter stays enabled, as TextFilter starts.
        if (i_ < words_.size() && (Same(words_[i_], "ON") || Same(words_[i_], "OFF")))
            f_.enabled = Same(words_[i_++], "ON");
        if (i_ >= words_.size())
            return "no filter type";
        const std::string_view type = words_[i_++];
        // Ends the reading at once: the rest of a "None" line is not looked at and cannot cause an
        // error.
        if (Same(type, "None")) {
            isNone = true;
            return {};
        }
        if (Same(type, "PK") || Same(type, "PEQ") || Same(type, "Modal")) {
            f_.kind = kPeak;
        } else if (Same(type, "LS") || Same(type, "LSC")) {
            f_.kind = kLowShelf;
        } else if (Same(type, "HS") || Same(type, "HSC")) {
            f_.kind = kHighShelf;
        } else {
            return "unknown filter type \"" + Quote(type) + "\"";
        }
        const bool shelf = f_.kind != kPeak;
        // A number straight after a shelf type is its slope, as in "LS 6dB" or "LSC 12 dB". It has
        // no key of its own, so it must be taken here, before the key loop.
        if (shelf && i_ < words_.size() && (IsDigit(words_[i_][0]) || words_[i_][0] == '.')) {
            std::string unit;
            std::optional<double> slope;
            if (std::string e = Value("slope", slope, unit); !e.empty())
                return e;
            // The unit is required, and Value has already made it lower case. Comparing doubles
            // for equality works because 6 and 12 are exact in binary and come straight from the
            // text.
            if (unit != "db" || (*slope != 6.0 && *slope != 12.0))
                return "shelf slope \"" + Quote(words_[i_ - 1]) + "\" not supported (6 dB or 12 dB)";
            f_.slope = static_cast<int>(*slope);
        }

        // Optionals keep "not given" apart from a given 0, which the duplicate check and the
        // fallbacks below depend on.
        std::optional<double> fc, gain, q, bw;
        std::size_t ignored = 0;
        std::string_view firstIgnored;
        // The keys may come in any order, and each branch consumes its own number and unit. A word
        // that is no key is counted rather than refused, so extra columns cost one warning per
        // line and not the import.
        while (i_ < words_.size()) {
            const std::string_view key = words_[i_++];
            std::string unit, e;
            if (Same(key, "Fc")) {
                e = Once("Fc", fc, unit);
                if (e.empty() && unit != "" && unit != "hz" && unit != "khz")
                    e = BadUnit("Fc");
                // A missing unit counts as Hz, so "Fc 1.5 kHz" and "Fc 1500" both give 1500.
                if (e.empty() && unit == "khz")
                    *fc *= 1000.0;
            } else if (Same(key, "Gain")) {
                e = Once("Gain", gain, unit);
                if (e.empty() && unit != "" && unit != "db")
                    e = BadUnit("Gain");
            } else if (Same(key, "Q")) {
                if (bw)
                    return "both Q and BW given";
                e = Once("Q", q, unit);
                if (e.empty() && unit != "")
                    e = BadUnit("Q");
            } else if (Same(key, "BW")) {
                if (q)
                    return "both Q and BW given";
                // The word is optional, since octaves are the one bandwidth unit accepted: "BW Oct
                // 0.5" and "BW 0.5" read alike.
                if (i_ < words_.size() &&
                    (Same(words_[i_], "Oct") || Same(words_[i_], "Octave") || Same(words_[i_], "Octaves")))
                    ++i_;
                e = Once("BW", bw, unit);
                if (e.empty() && unit != "")
                    e = "BW only in octaves (BW Oct N)";
                // A bandwidth of 0 would make the divisor p - 1 zero in the conversion to Q below.
                if (e.empty() && !(*bw > 0.0))
                    e = "BW must be above 0";
            } else if (Same(key, "T60")) {
                // Modal filters carry their decay target; it has no place in the amplifier.
                if (i_ < words_.size() && Same(words_[i_], "target"))
                    ++i_;
                // The number and its unit are read only to move past them; the value is dropped. A
                // word that does not start with a number stays for the next turn of the loop.
                if (i_ < words_.size() && ReadDecimal(NumberPart(words_[i_]))) {
                    std::optional<double> t60;
                    e = Value("T60", t60, unit);
                }
            } else {
                if (ignored++ == 0)
                    firstIgnored = key;
            }
            if (!e.empty())
                return e;
        }
        if (ignored > 0)
            notes_.push_back(
                "ignored \"" + Quote(firstIgnored) + "\"" +
                (ignored > 1 ? " and " + std::to_string(ignored - 1) + " more words" : std::string()));
        if (!fc)
            return "no frequency (Fc)";
        f_.frequencyHz = *fc;
        if (!gain)
            notes_.push_back("no gain given, 0.0 dB used");
        f_.gainDb = gain.value_or(0.0);
        if (bw) {
            // With p = 2^BW, Q is sqrt(p) / (p - 1): one octave gives 1.414, which MapFilter
            // rounds to 1.4. The cap of 64 octaves keeps p finite, as an infinite p would turn the
            // quotient into NaN.
            const double p = std::exp2(std::min(*bw, 64.0));
            f_.quality = std::sqrt(p) / (p - 1.0);
        } else if (q) {
            f_.quality = *q;
        } else if (!shelf) {
            return "no Q or BW given";
        } else if (f_.slope == 0) {
            // Storing the slope while quality stays 0 is what sends MapFilter to its 12 dB/oct
            // case.
            f_.slope = 12;
            notes_.push_back("no Q or slope given, 12 dB/oct shelf used");
        }
        return {};
    }

private:
    // Splits a glued word, so "63Hz" gives "63" and leaves "Hz". The part may still be no valid
    // number, such as "1.2.3"; ReadDecimal decides that.
    static std::string_view NumberPart(std::string_view w) {
        std::size_t n = 0;
        while (n < w.size() &&
               (IsDigit(w[n]) || w[n] == '.' || w[n] == ',' || ((w[n] == '-' || w[n] == '+') && n == 0)))
            ++n;
        return w.substr(0, n);
    }

    static std::string BadUnit(std::string_view key) { return "wrong unit after " + std::string(key); }

    // The number after a key, with its unit glued on or as the next word (lower case, "" if none).
    std::string Value(std::string_view key, std::optional<double>& value, std::string& unit) {
        if (i_ >= words_.size())
            return std::string(key) + " without a number";
        const std::string_view w = words_[i_];
        const std::string_view number = NumberPart(w);
        // Keeps two messages apart: "Gain dB" has no digit and reports a missing number, while
        // "Gain 1.2.3" has digits but is reported as not a number.
        if (std::none_of(number.begin(), number.end(), IsDigit))
            return std::string(key) + " without a number";
        const std::string_view glued = w.substr(number.size());
        value = ReadDecimal(number);
        // An exponent is refused here: "1e3" splits into "1" and "e3", and "e3" is no unit. On
        // success value is set, so callers may dereference it after an empty error text.
        if (!value || (!glued.empty() && !IsUnit(glued)))
            return "\"" + Quote(w) + "\" is not a number";
        ++i_;
        std::string_view u = glued;
        // The next word is taken only if it is a unit; in "Q 4 Gain 3" the word "Gain" is left for
        // the key loop.
        if (u.empty() && i_ < words_.size() && IsUnit(words_[i_]))
            u = words_[i_++];
        unit.clear();
        for (char c : u)
            unit += Lower(c);
        return {};
    }

    // A repeated key is an error, so neither of two conflicting values is silently preferred.
    std::string Once(std::string_view key, std::optional<double>& value, std::string& unit) {
        if (value)
            return std::string(key) + " given twice";
        return Value(key, value, unit);
    }

    std::vector<std::string_view> words_;
    std::size_t i_ = 0;
    TextFilter& f_;
    std::vector<std::string>& notes_;
};

// Worst deviation in dB, over six decades around the corner, between the amplifier's
// second-order low shelf with Q `q` and a first-order low shelf of the same gain and
// corner. Boost and cut, low and high shelf mirror each other, so |gain| decides.
double FirstOrderDeviationDb(double gainDb, double q) {
    const double v = std::pow(10.0, std::fabs(gainDb) / 20.0);
    const double sv = std::sqrt(v);
    double worst = 0.0;
    for (int i = 0; i <= 240; ++i) {
        // Runs through 241 points from 0.001 to 1000 times the corner, 40 per decade. Both shelves
        // tend to gain v far below the corner and to 1 far above it, so they differ mainly in the
        // range between.
        const std::complex<double> s(0.0, std::pow(10.0, -3.0 + i / 40.0));
        const std::complex<double> second = (s * s + sv / q * s + v) / (s * s + s / q + 1.0);
        const std::complex<double> first = (s + v) / (s + 1.0);
        worst = std::max(worst, std::fabs(20.0 * std::log10(std::abs(second) / std::abs(first))));
    }
    return worst;
}

const char* ShelfName(std::uint8_t kind) {
    return kind == kLowShelf ? "low shelf" : "high shelf";
}

// Rounds to whole steps of 1/stepsPerUnit (multiplying, so that 4.25 is 42.5 steps and
// rounds up) and limits to [lo, hi] steps; a warning when the limit applies.
int Steps(double value, int stepsPerUnit, int lo, int hi, const std::string& what, const std::string& unit,
          std::vector<std::string>& notes) {
    // std::round takes halves away from zero, so a gain of -4.25 dB becomes -43 steps.
    const double steps = std::round(value * stepsPerUnit);
    // The range is tested while the value is still a double, so a huge number in the text is
    // limited before any conversion to int.
    if (steps >= lo && steps <= hi)
        return static_cast<int>(steps);
    const int limited = steps < lo ? lo : hi;
    notes.push_back(what + " " + Number(value, -1) + unit + " limited to " +
                    Number(static_cast<double>(limited) / stepsPerUnit, stepsPerUnit == 1 ? 0 : 1) + unit);
    return limited;
}

// Expects a filter that LineReader read without error. Every value goes through Steps, so the
// record holds whole page steps within the page's ranges, and each limit that applies leaves a
// note.
FilterParams MapFilter(const TextFilter& t, std::vector<std::string>& notes) {
    FilterParams f{};
    f.kind = t.kind;
    f.frequency = static_cast<std::uint16_t>(
        Steps(t.frequencyHz, 1, kFilterTextMinHz, kFilterTextMaxHz, "frequency", " Hz", notes));
    const int gain = Steps(t.gainDb, 10, static_cast<int>(kFilterTextMinGainDb * 10),
                           static_cast<int>(kFilterTextMaxGainDb * 10), "gain", " dB", notes);
    f.gain = static_cast<float>(gain / 10.0);
    // Rounded rather than truncated, so a product that lands just below a whole number does not
    // lose a step.
    const int minQ = static_cast<int>(std::lround(kFilterTextMinQ * 10)),
              maxQ = static_cast<int>(std::lround(kFilterTextMaxQ * 10));
    int q = 0;
    // A positive Q wins over a slope given on the same line. A Q of 0 or less without a slope also
    // comes here and is limited like any value out of range.
    if (t.quality > 0.0 || t.slope == 0) {
        q = Steps(t.quality, 10, minQ, maxQ, "Q", "", notes);
    } else if (t.slope == 12) {
        // 0.7071 is 7.07 steps, so the stored Q is 0.7.
        q = Steps(1.0 / std::sqrt(2.0), 10, minQ, maxQ, "Q", "",
                  notes); // the shelf design's own 12 dB/oct form
    } else {
        // A first-order shelf has no second-order equivalent: take the Q (in the page's steps) that comes
        // closest.
        double best = 0.0;
        // Tries Q 0.1 to 1.0 against the gain already rounded and limited, since that is the gain
        // the record will have. The small margin keeps the lower Q on a tie: at 0 dB both shelves
        // are flat, every candidate deviates by practically nothing, and Q 0.1 stays.
        for (int candidate = 1; candidate <= 10; ++candidate) {
            const double deviation = FirstOrderDeviationDb(gain / 10.0, candidate / 10.0);
            if (q == 0 || deviation < best - 1e-9) {
                q = candidate;
                best = deviation;
            }
        }
        // A smaller deviation would show as "within 0.0 dB", so no warning is given for it.
        if (best >= 0.05)
            notes.push_back("6 dB/oct " + std::string(ShelfName(t.kind)) + " approximated by Q " +
                            Number(q / 10.0, 1) + " (within " + Number(best, 1) + " dB)");
    }
    f.quality = static_cast<float>(q / 10.0);
    // An "OFF" filter keeps its frequency, gain and Q; only the bypass mark differs.
    f.bypass = t.enabled ? 0 : 1;
    return f;
}

// These lines are skipped without a warning wherever they stand in the text, and upper and lower
// case do not matter.
bool IsHeader(std::string_view line) {
    for (std::string_view h :
         {"Filter Settings file", "Room EQ V", "Dated:", "Notes:", "Equaliser:", "Equalizer:"})
        if (StartsWith(line, h))
            return true;
    return false;
}

// "Filter", an optional number and a colon; returns what follows, or nothing for other lines.
std::optional<std::string_view> FilterLineRest(std::string_view line) {
    if (!StartsWith(line, "Filter"))
        return std::nullopt;
    std::size_t i = 6;
    while (i < line.size() && IsTextBlank(line[i]))
        ++i;
    while (i < line.size() && IsDigit(line[i]))
        ++i;
    while (i < line.size() && IsTextBlank(line[i]))
        ++i;
    if (i >= line.size() || line[i] != ':')
        return std::nullopt;
    return line.substr(i + 1);
}

std::string At(int line, const std::string& what) {
    return "line " + std::to_string(line) + ": " + what;
}

} // namespace

FilterImportResult ImportFilterText(std::string_view text, bool keepFirstEight) {
    FilterImportResult result;
    // Starts from a fresh result, so no filter or warning gathered before the error is returned
    // with it.
    const auto fail = [&result](int line, std::string message) {
        result = FilterImportResult{};
        result.errorLine = line;
        result.error = std::move(message);
        return result;
    };
    // These byte-order marks are refused by name because with two bytes per character no keyword
    // would match, and the user would only learn that there are no filter lines.
    if (text.size() >= 2 &&
        ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF')))
        return fail(1, At(1, "UTF-16 text; save the file as UTF-8 or plain text"));
    // Left in place, the mark would be part of the first line and hide its keyword.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);

    std::vector<TextFilter> filters;
    std::vector<std::pair<int, std::string>> warnings;
    // The scan finds its warnings in line order, so past the listed number
    // none of them can be among the first; they are only counted. The few
    // added after the scan (limits of the eight filters) are sorted in below.
    std::size_t counted = 0;
    // Takes a function instead of a finished text, so warnings that are only counted are never put
    // together.
    const auto scanWarning = [&](int line, auto&& make) {
        if (warnings.size() < kFilterTextListedWarnings)
            warnings.emplace_back(line, make());
        else
            ++counted;
    };
    bool sawFilterLine = false, inNotes = false;
    int lineNo = 0, leftOut = 0, firstLeftOut = 0;
    CTextLines lines(text);
    std::string_view line;
    while (lines.Next(line)) {
        lineNo = lines.number();
        // Skipped before the header and notes checks, so a blank or comment line does not end a
        // notes block.
        if (line.empty() || line[0] == '#' || line[0] == '*')
            continue;
        const auto rest = FilterLineRest(line);
        if (!rest) {
            if (IsHeader(line)) {
                // Free text after "Notes:" gives no warnings until another header or a filter line
                // ends the block. A note that itself looks like "Filter 3:" is read as a filter.
                inNotes = StartsWith(line, "Notes:");
            } else if (!inNotes) {
                scanWarning(lineNo, [&] { return "ignored (" + Quote(line) + ")"; });
            }
            continue;
        }
        inNotes = false;
        // Set for "None" lines too: a text with nothing else imports as eight switched-off
        // start-up filters instead of failing.
        sawFilterLine = true;
        TextFilter f;
        f.line = lineNo;
        std::vector<std::string> notes;
        bool isNone = false;
        if (std::string e = LineReader(*rest, f, notes).Read(isNone); !e.empty())
            return fail(lineNo, At(lineNo, e + " (" + Quote(line) + ")"));
        if (isNone)
            continue;
        if (static_cast<int>(filters.size()) == kFiltersPerOutput) {
            // Read on, so that a fault further down still stops the import.
            if (!keepFirstEight)
                return fail(lineNo, At(lineNo, "more than " + std::to_string(kFiltersPerOutput) +
                                                   " filters (" + Quote(line) + ")"));
            // The first line left out is remembered for the single summary warning; the reading
            // notes of such filters are dropped.
            if (leftOut++ == 0)
                firstLeftOut = lineNo;
            continue;
        }
        for (std::string& n : notes)
            scanWarning(lineNo, [&] { return std::move(n); });
        filters.push_back(f);
    }
    if (!sawFilterLine)
        return fail(0, "no filter lines (\"Filter N: ON PK Fc ... Hz Gain ... dB Q ...\") in the text");
    if (leftOut > 0)
        warnings.emplace_back(firstLeftOut, "more than " + std::to_string(kFiltersPerOutput) + " filters: " +
                                                std::to_string(leftOut) + " from here on left out");

    for (int slot = 0; slot < kFiltersPerOutput; ++slot) {
        // Filters were collected without gaps, so the unused slots are at the end. Each takes the
        // start-up values of its own position, switched off.
        if (slot >= static_cast<int>(filters.size())) {
            result.filters[slot] = DefaultOutputFilter(slot);
            continue;
        }
        const TextFilter& t = filters[static_cast<std::size_t>(slot)];
        std::vector<std::string> notes;
        result.filters[slot] = MapFilter(t, notes);
        for (std::string& n : notes)
            warnings.emplace_back(t.line, std::move(n));
    }
    // In line order; a line's reading warnings before its limits.
    std::stable_sort(warnings.begin(), warnings.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Limit warnings and the left-out summary were added past the cap. With 20 from the scan and 3
    // added later, the sorted list has 23; the last 3 by line are dropped and added to the count.
    if (warnings.size() > kFilterTextListedWarnings) {
        counted += warnings.size() - kFilterTextListedWarnings;
        warnings.resize(kFilterTextListedWarnings);
    }
    for (const auto& [lineNumber, w] : warnings)
        result.warnings.push_back(At(lineNumber, w));
    result.moreWarnings = counted;
    result.ok = true;
    return result;
}

std::vector<std::string> WarningLines(const FilterImportResult& result) {
    std::vector<std::string> lines = result.warnings;
    if (result.moreWarnings > 0)
        lines.push_back("and " + std::to_string(result.moreWarnings) + " more warning" +
                        (result.moreWarnings == 1 ? "" : "s"));
    return lines;
}

std::string ExportFilterText(const FilterParams (&filters)[kFiltersPerOutput], std::string_view lineEnd) {
    // Aligns to the right and never shortens: a longer text just widens its column.
    const auto pad = [](std::string s, std::size_t width) {
        if (s.size() < width)
            s.insert(0, width - s.size(), ' ');
        return s;
    };
    // NaN or infinity would be written as a word that the reader refuses, so a neutral value
    // stands in.
    const auto finite = [](float v, double fallback) {
        return std::isfinite(v) ? static_cast<double>(v) : fallback;
    };
    std::string out = "Filter Settings file";
    out += lineEnd;
    out += lineEnd;
    out += "Equaliser: Generic";
    out += lineEnd;
    for (int i = 0; i < kFiltersPerOutput; ++i) {
        const FilterParams& f = filters[i];
        // "ON " is padded to the width of "OFF" to keep the columns in line, for example "Filter
        // 1: ON  PK   Fc    63 Hz  Gain  -3.5 dB  Q  4.00".
        out += "Filter " + pad(std::to_string(i + 1), 2) + ": " + (f.bypass ? "OFF" : "ON ");
        // The test relies on kPeak being the highest valid kind. On reading back, a "None" line
        // takes no slot, so filters after it move up by one.
        if (f.kind > kPeak) {
            out += " None";
        } else {
            // Shelves are written with their Q and no slope, so reading them back does not go
            // through the slope approximation.
            out += f.kind == kPeak ? " PK " : f.kind == kLowShelf ? " LSC" : " HSC";
            out += "  Fc " + pad(std::to_string(f.frequency), 5) + " Hz";
            out += "  Gain " + pad(Number(finite(f.gain, 0.0), 1), 5) + " dB";
            out += "  Q " + pad(Number(finite(f.quality, 1.0), 2), 5);
        }
        out += lineEnd;
    }
    return out;
}

void ApplyOutputFilters(ParameterSet& set, std::uint8_t recordMask,
                        const FilterParams (&filters)[kFiltersPerOutput]) {
    // Bit r stands for record r, not for a routing list entry: mask 0x05 changes records 0 and 2,
    // and mask 0 changes nothing. The source must not be the filter array of a selected record,
    // because memcpy requires ranges that do not overlap.
    for (int r = 0; r < kOutputCount; ++r)
        if (recordMask & (1u << r))
            std::memcpy(set.outputs[r].filters, filters, sizeof set.outputs[r].filters);
}

std::string QuoteTextLine(std::string_view line) {
    return Quote(line);
}

} // namespace sonalis
