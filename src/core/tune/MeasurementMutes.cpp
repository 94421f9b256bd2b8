/*
 * Silences every output but one and later puts back the mutes copied at the first Solo; a filled
 * saved_ marks that a solo is on.
 */
#include "tune/MeasurementMutes.h"

namespace sonalis {

void CMeasurementMutes::Solo(int record) {
    const ParameterSet& set = app_.current();
    // A later Solo for another channel must not copy the solo's own mutes.
    if (!saved_) {
        saved_.emplace();
        for (int r = 0; r < kOutputCount; ++r)
            (*saved_)[std::size_t(r)] = set.outputs[r].mute;
    }
    for (int r = 0; r < kOutputCount; ++r) {
        const std::uint8_t wanted = r == record ? 0 : 1;
        if (set.outputs[r].mute != wanted)
            app_.SetMute(r, wanted);
    }
}

void CMeasurementMutes::Restore() {
    if (!saved_)
        return;
    for (int r = 0; r < kOutputCount; ++r)
        if (app_.current().outputs[r].mute != (*saved_)[std::size_t(r)])
            app_.SetMute(r, (*saved_)[std::size_t(r)]);
    // Lets the next Solo take a fresh copy.
    saved_.reset();
}

} // namespace sonalis
