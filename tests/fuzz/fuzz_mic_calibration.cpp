// Feeds arbitrary text through the microphone calibration reader. What it
// accepts is a usable curve and, if any, a finite sensitivity of sane size;
// what it refuses leaves nothing behind and says why.
#include "tune/MicCalibration.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sonalis;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const MicCalibrationImport r = ImportMicCalibration(text);
    const MicCalibration& c = r.calibration;
    if (!r.ok) {
        if (r.error.empty() || !c.curve.empty() || c.sensitivityDb)
            __builtin_trap();
        return 0;
    }
    if (c.curve.frequencyHz.size() < kMeasurementMinPoints ||
        c.curve.levelDb.size() != c.curve.frequencyHz.size())
        __builtin_trap();
    if (c.sensitivityDb && !(std::fabs(*c.sensitivityDb) <= 200.0))
        __builtin_trap();
    return 0;
}
