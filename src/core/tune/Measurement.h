#pragma once
// A measured magnitude response, as room-measurement programs export it for one
// measurement: one line per frequency with the level in dB and, optionally,
// the phase in degrees.
//
// Accepted text:
//   - fields separated by spaces, tabs or commas; or by semicolons, and then a
//     decimal comma is read as a decimal point ("20,5;81,2");
//     the first data line decides which, the rest must follow it;
//   - lines starting with '*' or '#' are comments or headers; so are lines of
//     words before the first data line ("Freq(Hz) SPL(dB) Phase(deg)");
//   - CRLF or LF line ends, UTF-8 with or without byte-order mark;
//   - two or three numbers a line, frequencies strictly ascending.
// Points without a usable level (0 Hz, "-inf", "nan") are skipped and counted
// in a warning. Any other fault names its line; a refused text gives no points,
// so callers change nothing.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sonalis {

// Fewer points than this cannot describe a response worth fitting.
inline constexpr std::size_t kMeasurementMinPoints = 10;
// Measurement exports are at most a few hundred kilobytes; the file reader's limit.
inline constexpr std::size_t kMeasurementMaxBytes = std::size_t{1} << 20;
// Values beyond these are not a loudspeaker measurement but a broken file.
inline constexpr double kMeasurementMaxHz = 1.0e6;
inline constexpr double kMeasurementMaxAbsDb = 500.0;
inline constexpr double kMeasurementMaxAbsPhase = 1.0e6;

struct Measurement {
    std::vector<double> frequencyHz; // strictly ascending, above 0
    std::vector<double> levelDb;
    std::vector<double> phaseDeg; // empty when the text has no phase column
    bool empty() const { return frequencyHz.empty(); }
};

struct MeasurementImport {
    bool ok = false;
    int errorLine = 0; // 1-based line of the fault; 0 when it concerns the text as a whole
    std::string error; // "line 12: frequencies must ascend (98.5 Hz after 100 Hz)"
    Measurement measurement;
    std::vector<std::string> warnings; // "3 points without a level skipped (first on line 4)"
    // The file itself could not be opened or read (missing, no permission, not a regular
    // file), as opposed to a file whose content is no measurement.
    bool unreadable = false;
};

MeasurementImport ImportMeasurementText(std::string_view text);

// Reads a file with the filter files' checks (a regular file, at most 1 MiB)
// and imports it; file faults come back as the error, with errorLine 0.
MeasurementImport ReadMeasurementFile(const std::string& path);

// Level at `hz`, interpolated linearly over log-frequency; held at the ends.
double LevelAt(const Measurement& m, double hz);
// The same for ascending frequencies, in one pass.
std::vector<double> LevelsAt(const Measurement& m, std::span<const double> hz);

// Fractional-octave smoothing for display: each point becomes the mean level
// of the points within +-1/(2 * fraction) octave of it. fraction 0 leaves the levels as they are.
std::vector<double> SmoothLevels(std::span<const double> hz, std::span<const double> db, int fraction);

} // namespace sonalis
