#pragma once
// A measurement microphone's calibration file: its deviation from flat, one
// frequency a line with the level in dB and optionally the phase in degrees
// (read as a measurement export is), and optionally its sensitivity in a
// header line, in either of the two forms the makers write:
//   "Sens Factor =-0.5dB, SERNO: 7001234"   or   "*1000Hz -38.6".
// The correction divides the measured response by the curve and takes the
// sensitivity off the level.
#include "tune/Measurement.h"

#include <optional>
#include <string>
#include <string_view>

namespace sonalis {

struct MicCalibration {
    Measurement curve;
    std::optional<double> sensitivityDb;
};

struct MicCalibrationImport {
    bool ok = false;
    std::string error; // "line 7: frequencies must ascend ...", "sensitivity \"abc\" is not a number"
    MicCalibration calibration;
};

MicCalibrationImport ImportMicCalibration(std::string_view text);
// Reads a regular file of at most 1 MiB and imports it.
MicCalibrationImport ReadMicCalibrationFile(const std::string& path);

} // namespace sonalis
