/*
 * Turns the result of a fit into lines of text, appended to one string in a fixed order. A result
 * that kept its old filters ends early, so it shows no level change and no dips.
 */
#include "tune/AutoEqReport.h"

#include <cmath>
#include <cstdio>

namespace sonalis {
namespace {

// snprintf cuts text past 159 characters; the newline is added afterwards, so even a cut line
// still ends.
std::string Line(const char* format, auto... values) {
    char buf[160];
    std::snprintf(buf, sizeof buf, format, values...);
    return std::string(buf) + "\n";
}

// Rounds to the nearest whole percent instead of cutting: a share of 0.876 gives 88, not 87.
int Percent(double share) {
    return static_cast<int>(std::lround(share * 100.0));
}

} // namespace

std::string AutoEqReport(const AutoEqResult& r) {
    std::string out;
    out += Line("RMS deviation before: %.2f dB", r.rmsBeforeDb);
    out += Line("RMS deviation after: %.2f dB", r.rmsAfterDb);
    out += Line("Within +-1 dB: %d %% of the band (before %d %%)", Percent(r.withinOneDbAfter),
                Percent(r.withinOneDbBefore));
    out += Line("Within +-3 dB: %d %% of the band (before %d %%)", Percent(r.withinThreeDbAfter),
                Percent(r.withinThreeDbBefore));
    out += Line("Filters used: %d", r.used);
    if (r.unchanged) {
        out += "No fit within the limits improves on the filters in place: they are kept.\n";
        return out;
    }
    // Hundredths of a dB are below what anyone hears: they read as no change.
    const double change = std::fabs(r.levelChangeDb) < 0.005 ? 0.0 : r.levelChangeDb;
    // The sign and the word both come from `change`, so they cannot disagree.
    out += Line("Level change: %+.2f dB (%s)", change,
                change < 0   ? "quieter"
                : change > 0 ? "louder"
                             : "unchanged");
    for (const AutoEqDip& dip : r.dipsLeft)
        out += Line("Dip left at %.0f Hz: %.1f dB deep, more than the boost may fill", dip.hz, dip.depthDb);
    return out;
}

} // namespace sonalis
