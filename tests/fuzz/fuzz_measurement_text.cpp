// Feeds arbitrary text through the measurement import. Whatever it accepts must
// be at least ten finite points on ascending frequencies within the limits;
// whatever it refuses must leave no points behind and say why.
#include "tune/Measurement.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sonalis;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const MeasurementImport r = ImportMeasurementText(text);
    const Measurement& m = r.measurement;
    if (!r.ok) {
        if (r.error.empty() || !m.frequencyHz.empty() || !m.levelDb.empty() || !m.phaseDeg.empty())
            __builtin_trap();
        return 0;
    }
    if (m.frequencyHz.size() < kMeasurementMinPoints || m.levelDb.size() != m.frequencyHz.size() ||
        (!m.phaseDeg.empty() && m.phaseDeg.size() != m.frequencyHz.size()))
        __builtin_trap();
    for (std::size_t i = 0; i < m.frequencyHz.size(); ++i) {
        const double f = m.frequencyHz[i];
        if (!(f > 0 && f <= kMeasurementMaxHz) || (i > 0 && !(f > m.frequencyHz[i - 1])))
            __builtin_trap();
        if (!std::isfinite(m.levelDb[i]) || std::fabs(m.levelDb[i]) > kMeasurementMaxAbsDb)
            __builtin_trap();
    }
    // What the plot does with an accepted measurement must not fail either.
    for (double level : SmoothLevels(m.frequencyHz, m.levelDb, 3))
        if (!std::isfinite(level))
            __builtin_trap();
    return 0;
}
