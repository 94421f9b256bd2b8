// The fields of the "Channel Config" page: routing of the sources to the
// outputs, the surround decoder, channels 7/8 and the long turn-off delay.
// Packing is BlockBuilder's; this file keeps set and block in step under the
// block lock, limits what it stores and decides when the block is marked.
#include "app/BlockBuilder.h"
#include "app/SonalisApp.h"

#include <algorithm>
#include <cstring>

namespace sonalis {
namespace {

// The surround words of the block are packed from the set as a whole, so the
// decoder gains and delay size 1 always belong to the mode and room in use.
// Returns whether any of them changed.
template <typename Assign> bool WriteSurround(CSonalisApp& app, Assign assign) {
    auto lock = app.LockBlock();
    const TargetBlock before = app.targetBlock;
    assign(app.current());
    PackSurround(app.current(), app.targetBlock);
    return std::memcmp(&before, &app.targetBlock, sizeof before) != 0;
}

std::int16_t LimitDecoderGain(std::int16_t tenths) {
    if (tenths == kDecoderGainMinusInfinity || tenths <= -300)
        return kDecoderGainMinusInfinity;
    return std::min<std::int16_t>(tenths, 0);
}

} // namespace

void CSonalisApp::SetRouting(int record, int source) {
    if (record < 0 || record >= kOutputCount)
        return;
    const auto s = static_cast<std::uint8_t>(std::clamp(source, 0, kSourceCount - 1));
    {
        auto lock = LockBlock();
        // The current set only: showing one set must not rewrite the others (start-up
        // and a load from the amplifier fill every slot themselves).
        current().routing[record] = s;
        PackRoutingCodes(current(), targetBlock);
    }
    blockChanged = 1;
}

void CSonalisApp::SetSurroundOff(std::uint8_t off) {
    {
        auto lock = LockBlock();
        current().surroundOff = off;
        PackRoutingCodes(current(), targetBlock);
    }
    blockChanged = 1;
}

void CSonalisApp::SetSurroundMode(int mode) {
    const auto m = static_cast<std::uint8_t>(std::clamp(mode, 0, kSurroundModes - 1));
    if (WriteSurround(*this, [m](ParameterSet& s) { s.surroundMode = m; }))
        MarkChanged(1);
}

void CSonalisApp::SetRoomSize(int room) {
    const auto r = static_cast<std::uint8_t>(std::clamp(room, 0, kRoomSizes - 1));
    if (WriteSurround(*this, [r](ParameterSet& s) { s.roomSize = r; }))
        MarkChanged(1);
}

void CSonalisApp::SetUseRearForSurround(std::uint8_t use) {
    const std::uint8_t v = use != 0 ? 1 : 0;
    if (WriteSurround(*this, [v](ParameterSet& s) { s.useRearForSurround = v; }))
        MarkChanged(1);
}

void CSonalisApp::SetDecoderGains(const std::int16_t (&tenths)[kSurroundModes][kDecoderGainsPerMode],
                                  std::uint8_t notify) {
    const bool changed = WriteSurround(*this, [&tenths](ParameterSet& s) {
        for (int m = 0; m < kSurroundModes; ++m)
            for (int g = 0; g < kDecoderGainsPerMode; ++g)
                s.decoderGains[m][g] = LimitDecoderGain(tenths[m][g]);
    });
    if (changed)
        MarkChanged(notify);
}

void CSonalisApp::SetSurroundDelay1(const std::uint16_t (&ms)[kSurroundModes][kRoomSizes],
                                    std::uint8_t notify) {
    const bool changed = WriteSurround(*this, [&ms](ParameterSet& s) {
        for (int m = 0; m < kSurroundModes; ++m)
            for (int r = 0; r < kRoomSizes; ++r)
                s.surroundDelay1[m][r] = std::min(ms[m][r], kSurroundDelayMaxMs);
    });
    if (changed)
        MarkChanged(notify);
}

void CSonalisApp::SetSurroundDelay2(std::uint16_t ms, std::uint8_t notify) {
    const std::uint16_t v = std::min(ms, kSurroundDelayMaxMs);
    if (WriteSurround(*this, [v](ParameterSet& s) { s.surroundDelay2 = v; }))
        MarkChanged(notify);
}

void CSonalisApp::SetChannels78Off(std::uint8_t off) {
    {
        auto lock = LockBlock();
        current().channels78Off = targetBlock.channels78Off = off != 0 ? 1 : 0;
    }
    blockChanged = 1;
}

void CSonalisApp::SetTurnOffDelayMode(int mode) {
    {
        auto lock = LockBlock();
        current().turnOffDelayMode = targetBlock.turnOffDelayMode =
            static_cast<std::uint8_t>(std::clamp(mode, 0, kTurnOffDelayModes - 1));
    }
    blockChanged = 1;
}

} // namespace sonalis
