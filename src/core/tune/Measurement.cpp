/*
 * Turns rows of frequency, level and optional phase into a Measurement, and answers level queries
 * on such points. ReadMeasurementFile hands a file's text to ImportMeasurementText, which splits
 * each data row with Fields, converts it with ReadNumber, checks the ranges and appends it to
 * parallel vectors. The first data row fixes the separator and the column count for the rest, and
 * the first fault discards everything gathered. LevelsAt relies on the ascending, above-zero
 * frequencies that the import enforces, and SmoothLevels needs ascending ones too.
 */
#include "tune/Measurement.h"

#include "app/FilterText.h"
#include "app/RegularFile.h"
#include "app/TextLines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace sonalis {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The fewest digits that read back as the same double, so a message shows 98.5 and not a long tail
// of digits.
std::string Shortest(double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("?");
}

std::string At(int line, const std::string& what) {
    return "line " + std::to_string(line) + ": " + what;
}

// Could this line start a row of numbers? Words before the first row are a header.
bool LooksNumeric(std::string_view line) {
    // Needs a non-empty line; the import loop has dropped empty ones before it asks.
    const char c = line.front();
    return IsDigit(c) || c == '+' || c == '-' || c == '.';
}

// Undecided also means that no data row has been seen yet, which is what lets header words pass.
enum class Separator { Undecided, Semicolon, BlankOrComma };

std::vector<std::string> Fields(std::string_view line, Separator sep) {
    std::vector<std::string> fields;
    if (sep == Separator::Semicolon) {
        std::size_t start = 0;
        // "<=" lets one more pass run when the line ends in a semicolon: "20;81.2;" gives "20",
        // "81.2" and an empty field. An empty field in the middle stays and is later refused as
        // not a number, so values cannot shift columns.
        while (start <= line.size()) {
            std::size_t end = line.find(';', start);
            if (end == std::string_view::npos)
                end = line.size();
            std::string field(TrimBlanks(line.substr(start, end - start)));
            std::replace(field.begin(), field.end(), ',', '.'); // decimal comma
            fields.push_back(std::move(field));
            start = end + 1;
        }
        // "20;81.2;" ends with an empty field that many exporters write.
        while (!fields.empty() && fields.back().empty())
            fields.pop_back();
        return fields;
    }
    std::size_t i = 0;
    while (i < line.size()) {
        // A run of blanks and commas counts as one separator, so "20, 81.2" gives two fields.
        while (i < line.size() && (IsTextBlank(line[i]) || line[i] == ','))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !IsTextBlank(line[i]) && line[i] != ',')
            ++i;
        if (i > start)
            fields.emplace_back(line.substr(start, i - start));
    }
    return fields;
}

enum class NumberRead { Ok, NotANumber, OutOfRange };

// Plain decimal or exponent form, "inf" and "nan" as written by some exporters; locale-free.
NumberRead ReadNumber(const std::string& text, double& value) {
    std::string_view s = text;
    // std::from_chars takes a minus sign but no plus.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty() || s.front() == '+')
        return NumberRead::NotANumber;
    const char* end = s.data() + s.size();
    const auto r = std::from_chars(s.data(), end, value);
    // The end check comes with both errors: "1e999" is out of range, while "1e999x" is not a
    // number at all. Text left over after a valid number, as in "20Hz", is refused below.
    if (r.ec == std::errc::result_out_of_range && r.ptr == end)
        return NumberRead::OutOfRange;
    if (r.ec != std::errc() || r.ptr != end)
        return NumberRead::NotANumber;
    return NumberRead::Ok;
}

} // namespace

MeasurementImport ImportMeasurementText(std::string_view text) {
    MeasurementImport result;
    // Replaces the whole result, so points and warnings gathered before the fault are gone. As m
    // refers into that result, a message that quotes m has to be built before the replacement, as
    // the calls below do.
    auto fail = [&result](int line, std::string message) {
        MeasurementImport refused;
        refused.errorLine = line;
        refused.error = std::move(message);
        result = std::move(refused);
        return result;
    };
    // Left in place, the mark would hide the first character: a first data row would pass for
    // header words and be dropped without notice.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);

    Measurement& m = result.measurement;
    Separator sep = Separator::Undecided;
    std::size_t columns = 0;
    int columnsLine = 0;
    int lineNo = 0;
    // Last data row seen, skipped ones included; 0 tells that there was none.
    int lastLine = 0;
    int skipped = 0, firstSkipped = 0;
    CTextLines lines(text);
    std::string_view line;
    while (lines.Next(line)) {
        lineNo = lines.number();
        if (line.empty() || line.front() == '*' || line.front() == '#')
            continue;
        // Applies until the first data row. A line of words further down goes on to the checks
        // below and is refused.
        if (sep == Separator::Undecided && !LooksNumeric(line))
            continue;
        lastLine = lineNo;
        const bool hasSemicolon = line.find(';') != std::string_view::npos;
        // The semicolon decides: "20,5;81,2" is two fields with decimal commas, while "20,81" is
        // two fields parted by a comma.
        if (sep == Separator::Undecided)
            sep = hasSemicolon ? Separator::Semicolon : Separator::BlankOrComma;
        else if (hasSemicolon != (sep == Separator::Semicolon))
            return fail(lineNo,
                        At(lineNo, "separators differ from the lines above (" + QuoteTextLine(line) + ")"));

        const std::vector<std::string> fields = Fields(line, sep);
        if (fields.size() < 2 || fields.size() > 3)
            return fail(lineNo, At(lineNo, "expected frequency, level and optionally phase (" +
                                               QuoteTextLine(line) + ")"));
        if (columns == 0) {
            columns = fields.size();
            columnsLine = lineNo;
        } else if (fields.size() != columns) {
            return fail(lineNo, At(lineNo, std::to_string(fields.size()) + " columns where line " +
                                               std::to_string(columnsLine) + " has " +
                                               std::to_string(columns) + " (" + QuoteTextLine(line) + ")"));
        }
        // In a two-column text the phase stays 0, which passes the phase checks below.
        double values[3] = {0, 0, 0};
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const NumberRead read = ReadNumber(fields[i], values[i]);
            if (read == NumberRead::OutOfRange)
                return fail(lineNo, At(lineNo, "number out of range \"" + QuoteTextLine(fields[i]) + "\""));
            if (read != NumberRead::Ok)
                return fail(
                    lineNo,
                    At(lineNo,
                       std::string("\"").append(QuoteTextLine(fields[i])).append("\" is not a number")));
        }
        const double hz = values[0], db = values[1], phase = values[2];
        // Infinity fails the upper limit and NaN has its own test, so the frequency is finite from
        // here on.
        if (std::isnan(hz) || hz < 0 || hz > kMeasurementMaxHz)
            return fail(lineNo, At(lineNo, "frequency " + Shortest(hz) + " Hz out of range (0 to " +
                                               Shortest(kMeasurementMaxHz) + " Hz)"));
        // Just finite levels are held to the limit: 600 dB refuses the text, while "-inf" goes on
        // to be skipped as a point. The phase is treated alike.
        if (std::isfinite(db) && std::fabs(db) > kMeasurementMaxAbsDb)
            return fail(lineNo, At(lineNo, "level " + Shortest(db) + " dB out of range"));
        if (std::isfinite(phase) && std::fabs(phase) > kMeasurementMaxAbsPhase)
            return fail(lineNo, At(lineNo, "phase " + Shortest(phase) + " degrees out of range"));
        // A DC bin or a level the program could not compute: no point on a log-frequency plot.
        if (hz == 0 || !std::isfinite(db) || !std::isfinite(phase)) {
            if (skipped++ == 0)
                firstSkipped = lineNo;
            continue;
        }
        // Compares with the last point kept, so skipped rows take no part. Equal frequencies are
        // refused as well, since LevelsAt would divide by log(1) = 0 between them.
        if (!m.frequencyHz.empty() && hz <= m.frequencyHz.back())
            return fail(lineNo, At(lineNo, "frequencies must ascend (" + Shortest(hz) + " Hz after " +
                                               Shortest(m.frequencyHz.back()) + " Hz)"));
        m.frequencyHz.push_back(hz);
        m.levelDb.push_back(db);
        if (columns == 3)
            m.phaseDeg.push_back(phase);
    }
    // Counts the points kept, not the rows: 12 rows with 3 levels of "-inf" leave 9 and are
    // refused.
    if (m.frequencyHz.size() < kMeasurementMinPoints) {
        const std::string count = "only " + std::to_string(m.frequencyHz.size()) + " usable points";
        const std::string need = " (at least " + std::to_string(kMeasurementMinPoints) + " needed)";
        return lastLine == 0 ? fail(0, "no measurement data: " + count + need)
                             : fail(lastLine, At(lastLine, count + " in the whole text" + need));
    }
    if (skipped > 0)
        result.warnings.push_back(std::to_string(skipped) + (skipped == 1 ? " point" : " points") +
                                  " without a usable level skipped (first on line " +
                                  std::to_string(firstSkipped) + ")");
    result.ok = true;
    return result;
}

MeasurementImport ReadMeasurementFile(const std::string& path) {
    const RegularTextFile file = ReadRegularTextFile(path, kMeasurementMaxBytes);
    MeasurementImport refused;
    switch (file.status) {
    case RegularTextFile::Ok:
        return ImportMeasurementText(file.text);
    case RegularTextFile::OpenFailed:
    case RegularTextFile::NotRegular:
        refused.error = "cannot open the measurement file (a readable regular file is needed)";
        refused.unreadable = true;
        break;
    // The file could be reached but its size rules it out, so unreadable stays false. The text
    // states kMeasurementMaxBytes in words and has to change with it.
    case RegularTextFile::TooLarge:
        refused.error = "larger than 1 MiB: not a measurement export";
        break;
    case RegularTextFile::ReadFailed:
        refused.error = "cannot read the measurement file";
        refused.unreadable = true;
        break;
    }
    return refused;
}

std::vector<double> LevelsAt(const Measurement& m, std::span<const double> hz) {
    std::vector<double> out(hz.size(), 0.0);
    const std::size_t n = m.frequencyHz.size();
    // Without points every level comes back as 0 dB, in a vector as long as the query.
    if (n == 0)
        return out;
    // Lower end of the segment in use, kept between queries so that ascending ones walk the points
    // once.
    std::size_t j = 0;
    for (std::size_t i = 0; i < hz.size(); ++i) {
        const double f = hz[i];
        if (f <= m.frequencyHz.front()) {
            out[i] = m.levelDb.front();
            continue;
        }
        if (f >= m.frequencyHz.back()) {
            out[i] = m.levelDb.back();
            continue;
        }
        if (j > 0 && f < m.frequencyHz[j - 1])
            j = 0; // not ascending: start over
        // Stops at the first point not below f, so a query right on a point gets t = 1 and that
        // point's own level.
        while (j + 1 < n && m.frequencyHz[j + 1] < f)
            ++j;
        const double f0 = m.frequencyHz[j], f1 = m.frequencyHz[j + 1];
        // Position within the segment on a log scale: between 100 Hz at 80 dB and 400 Hz at 86 dB,
        // 200 Hz gives t = 0.5 and 83 dB.
        const double t = std::log(f / f0) / std::log(f1 / f0);
        out[i] = m.levelDb[j] + t * (m.levelDb[j + 1] - m.levelDb[j]);
    }
    return out;
}

double LevelAt(const Measurement& m, double hz) {
    return LevelsAt(m, std::span<const double>(&hz, 1)).front();
}

std::vector<double> SmoothLevels(std::span<const double> hz, std::span<const double> db, int fraction) {
    std::vector<double> out(db.begin(), db.end());
    // Lists of different length also come back unsmoothed.
    if (fraction <= 0 || hz.size() != db.size() || hz.empty())
        return out;
    // Half the window as a frequency ratio: fraction 3 gives 2^(1/6), about 1.122, so the point at
    // 1000 Hz averages from about 891 to 1122 Hz.
    const double ratio = std::exp2(1.0 / (2.0 * fraction));
    // Running sums over a window that slides up with the point.
    std::vector<double> prefix(db.size() + 1, 0.0);
    // prefix[k] is the sum of the first k levels. With 80, 82 and 84 dB it holds 0, 80, 162 and
    // 246, and the last two points average (246 - 80) / 2 = 83 dB.
    for (std::size_t i = 0; i < db.size(); ++i)
        prefix[i + 1] = prefix[i] + db[i];
    std::size_t lo = 0, hi = 0;
    for (std::size_t i = 0; i < hz.size(); ++i) {
        // Neither edge moves back, which is why hz has to ascend. Stopping at i keeps the point
        // itself in its window.
        while (lo < i && hz[lo] * ratio < hz[i])
            ++lo;
        // Across a gap wider than the window hi is still at the previous point; moving it up keeps
        // at least one point in the mean.
        if (hi < i)
            hi = i;
        while (hi + 1 < hz.size() && hz[hi + 1] <= hz[i] * ratio)
            ++hi;
        out[i] = (prefix[hi + 1] - prefix[lo]) / static_cast<double>(hi + 1 - lo);
    }
    return out;
}

} // namespace sonalis
