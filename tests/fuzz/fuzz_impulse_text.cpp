// Feeds arbitrary bytes through the impulse response import (the text export,
// and a WAV where the bytes start as one). Whatever it accepts must be a
// response the analysis can take; whatever it refuses must leave no samples
// behind and say why.
#include "tune/ImpulseAnalysis.h"
#include "tune/ImpulseResponse.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sonalis;
    const ImpulseImport r = ImportImpulseBytes(std::span<const std::uint8_t>(data, size));
    const ImpulseResponse& ir = r.response;
    if (!r.ok) {
        if (r.error.empty() || !ir.samples.empty())
            __builtin_trap();
        return 0;
    }
    if (ir.samples.size() < kImpulseMinSamples || !(ir.sampleRateHz >= kImpulseMinRateHz) ||
        !(ir.sampleRateHz <= kImpulseMaxRateHz) || (ir.timeZero && !std::isfinite(*ir.timeZero)))
        __builtin_trap();
    for (double x : ir.samples)
        if (!std::isfinite(x))
            __builtin_trap();
    // What the program does next with an accepted response must not fail either.
    ImpulseAnalysisOptions options;
    options.points = 64;
    options.window = {1.0, 5.0};
    const ImpulseAnalysis a = AnalyseImpulse(ir, options);
    if (a.ok && (!std::isfinite(a.peakMs) || !std::isfinite(a.onsetMs) || a.levelDb.size() != 64))
        __builtin_trap();
    return 0;
}
