#pragma once
// While a channel is measured in live mode every other output plays nothing:
// the main view's mutes of all channels but the measured one go on, the
// measured one's off, and afterwards every mute is back as it was, whatever
// ended the measurement (done, refused, cancelled, the dialog closed).
// Mutes are written through the model, so the block follows the set and the
// live worker sends it.
#include "app/SonalisApp.h"

#include <array>
#include <cstdint>
#include <optional>

namespace sonalis {

class CMeasurementMutes {
public:
    explicit CMeasurementMutes(CSonalisApp& app) : app_(app) {}
    ~CMeasurementMutes() { Restore(); }
    CMeasurementMutes(const CMeasurementMutes&) = delete;
    CMeasurementMutes& operator=(const CMeasurementMutes&) = delete;

    // Only `record` plays. The mutes as they were are kept at the first call.
    void Solo(int record);
    // The mutes as they were before the first Solo; nothing when none came.
    void Restore();
    bool soloing() const { return saved_.has_value(); }

private:
    CSonalisApp& app_;
    std::optional<std::array<std::uint8_t, kOutputCount>> saved_;
};

} // namespace sonalis
