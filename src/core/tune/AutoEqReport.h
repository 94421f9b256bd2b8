#pragma once
// The figures of a fit as the user reads them, one per line: the same text in
// the Auto EQ dialog and from `sonalis-cli autoeq`.
#include "tune/AutoEq.h"

#include <string>

namespace sonalis {

// Lines ending in '\n': RMS deviation before and after, the shares of the band
// within +-1 dB and +-3 dB, the filters used, the level change, then any dip left.
std::string AutoEqReport(const AutoEqResult& result);

} // namespace sonalis
