/*
 * Finds the largest absolute sample, writes the six header values from it and the response, then
 * each sample divided by it. A response that cannot be normalised or placed in time gives nothing.
 */
#include "tune/ImpulseText.h"

#include <cmath>
#include <cstdio>

namespace sonalis {

std::optional<std::string> ImpulseResponseText(const ImpulseResponse& response,
                                               const std::vector<std::string>& comments) {
    if (response.samples.empty() || !response.timeZero || !(response.sampleRateHz > 0.0))
        return std::nullopt;
    std::size_t peakIndex = 0;
    // Strictly greater, so the first of equal peaks gives the index.
    for (std::size_t i = 1; i < response.samples.size(); ++i)
        if (std::fabs(response.samples[i]) > std::fabs(response.samples[peakIndex]))
            peakIndex = i;
    const double peak = std::fabs(response.samples[peakIndex]);
    // An all-zero response has no peak to divide by; the negated test also catches NaN.
    if (!(peak > 0.0) || !std::isfinite(peak))
        return std::nullopt;
    const double interval = 1.0 / response.sampleRateHz;
    // Must keep the order of kImpulseHeaderFields, as the assertion compares just the counts. Time
    // zero at sample 480.25 and 48000 Hz gives a start time of -0.0100052 s.
    const double values[] = {peak,
                             double(peakIndex),
                             double(response.samples.size()),
                             interval,
                             -*response.timeZero * interval,
                             response.levelOffsetDb};
    static_assert(std::size(values) == std::size(kImpulseHeaderFields));

    std::string text;
    text.reserve(64 * (comments.size() + std::size(values)) + 16 * response.samples.size());
    for (const std::string& c : comments)
        text.append("* ").append(c).append("\n");
    char line[128];
    for (std::size_t f = 0; f < std::size(values); ++f) {
        // Seventeen significant digits bring a double back exactly.
        std::snprintf(line, sizeof line, "%.17g // ", values[f]);
        text.append(line).append(kImpulseHeaderFields[f]).append("\n");
    }
    text.append("* Data start\n");
    for (double x : response.samples) {
        const int n = std::snprintf(line, sizeof line, "%.10g\n", x / peak);
        text.append(line, std::size_t(n));
    }
    return text;
}

} // namespace sonalis
