/*
 * Turns the text of a calibration file into a response curve and an optional sensitivity, going
 * over the same text twice. ImportMeasurementText takes the curve first, then a loop over the
 * lines asks ReadSensitivity whether a line states a sensitivity. ReadMicCalibrationFile puts a
 * file read in front of that and passes the text on. A failure at any stage gives a fresh result
 * holding just the error, so a half-filled calibration is not returned.
 */
#include "tune/MicCalibration.h"

#include "app/FilterText.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace sonalis {
namespace {

constexpr double kMaxAbsSensitivityDb = 200.0;

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void SkipBlanks(std::string_view& s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
}

// A number at the start of `s` (a leading '+' allowed), consumed.
std::optional<double> TakeNumber(std::string_view& s) {
    SkipBlanks(s);
    // std::from_chars takes a minus sign but no plus sign and skips no blanks, so both are removed
    // by hand first.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    double value = 0.0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars also reads "inf" and "nan" as numbers; the finite test turns those away.
    if (r.ec != std::errc() || !std::isfinite(value))
        return std::nullopt;
    // What follows the number, such as a unit, stays in `s` for the caller to look at.
    s.remove_prefix(std::size_t(r.ptr - s.data()));
    return value;
}

// None lets the import go on to the next line, while Bad ends it with an error.
enum class Sensitivity { None, Found, Bad };

// The sensitivity a header line states, if it states one.
Sensitivity ReadSensitivity(std::string_view line, double& db) {
    const std::string lower = Lower(line);
    const std::size_t sens = lower.find("sens factor");
    if (sens != std::string::npos) {
        // Lowercasing keeps the length, so an offset found in `lower` fits `line` too; 11 is the
        // length of "sens factor". For "Sens Factor =-0.5dB, SERNO: 7001234" the rest starts at "
        // =-0.5dB", gives -0.5, and the text after the number is ignored.
        std::string_view rest = line.substr(sens + 11);
        SkipBlanks(rest);
        if (rest.empty() || rest.front() != '=')
            return Sensitivity::Bad;
        rest.remove_prefix(1);
        const auto value = TakeNumber(rest);
        if (!value)
            return Sensitivity::Bad;
        db = *value;
        return Sensitivity::Found;
    }
    // "*1000Hz -38.6": the level at the frequency the maker calibrated at.
    std::string_view rest = line;
    if (rest.empty() || rest.front() != '*')
        return Sensitivity::None;
    rest.remove_prefix(1);
    const auto hz = TakeNumber(rest);
    if (!hz || Lower(rest.substr(0, 2)) != "hz")
        return Sensitivity::None;
    rest.remove_prefix(2);
    const auto value = TakeNumber(rest);
    SkipBlanks(rest);
    // After "*1000Hz -38.6" nothing is left, so -38.6 counts. "*1000Hz 3 points" leaves "points"
    // and is passed over as an ordinary comment. The frequency itself is not kept.
    if (!value || !(rest.empty() || Lower(rest) == "db"))
        return Sensitivity::None; // a comment that happens to start with a frequency
    db = *value;
    return Sensitivity::Found;
}

} // namespace

MicCalibrationImport ImportMicCalibration(std::string_view text) {
    MicCalibrationImport result;
    auto fail = [](std::string error) {
        MicCalibrationImport refused;
        refused.error = std::move(error);
        return refused;
    };
    MeasurementImport curve = ImportMeasurementText(text);
    if (!curve.ok)
        return fail(curve.error);
    int lineNo = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // A CR LF pair counts as one line end, which keeps lineNo in step with what an editor
        // shows. On a last line without a line end, pos lands one past the text and the loop
        // stops.
        pos = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        ++lineNo;
        if (lineNo == 1 && line.substr(0, 3) == "\xEF\xBB\xBF")
            line.remove_prefix(3);
        // Some exports quote their header lines; the '*' form is recognised only at the very front
        // of the line.
        while (!line.empty() && line.front() == '"')
            line.remove_prefix(1);
        double db = 0.0;
        switch (ReadSensitivity(line, db)) {
        case Sensitivity::None:
            continue;
        case Sensitivity::Bad:
            return fail("line " + std::to_string(lineNo) + ": the sensitivity is not a number in dB");
        case Sensitivity::Found:
            if (std::fabs(db) > kMaxAbsSensitivityDb)
                return fail("line " + std::to_string(lineNo) + ": a sensitivity of " + std::to_string(db) +
                            " dB is not a microphone's");
            // A second statement is refused even when it repeats the same value.
            if (result.calibration.sensitivityDb)
                return fail("line " + std::to_string(lineNo) + ": a second sensitivity");
            result.calibration.sensitivityDb = db;
            break;
        }
    }
    result.calibration.curve = std::move(curve.measurement);
    result.ok = true;
    return result;
}

MicCalibrationImport ReadMicCalibrationFile(const std::string& path) {
    const FilterTextFile file = ReadFilterTextFile(path);
    if (file.status != FilterTextFile::Ok) {
        MicCalibrationImport refused;
        refused.error = file.status == FilterTextFile::TooLarge
                            ? "larger than 1 MiB: not a microphone calibration"
                            : "cannot read the calibration file (a readable regular file is needed)";
        return refused;
    }
    return ImportMicCalibration(file.text);
}

} // namespace sonalis
