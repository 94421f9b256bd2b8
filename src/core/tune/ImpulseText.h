#pragma once
// Writes an impulse response in the text export that ImportImpulseText reads:
// '*' comment lines, the "VALUE // NAME" header, "* Data start", then the
// samples divided by their peak, one a line. Time zero goes into the start
// time, so it survives the round trip to a fraction of a sample.
#include "tune/ImpulseResponse.h"

#include <optional>
#include <string>
#include <vector>

namespace sonalis {

// Nothing for a response without samples or without a time reference: the
// format has no way to say "no time reference", and an invented time zero
// would be taken for a real one.
std::optional<std::string> ImpulseResponseText(const ImpulseResponse& response,
                                               const std::vector<std::string>& comments);

} // namespace sonalis
