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

std::int16_t LimitDecoderGain(std::int16_t tenths) {
    if (tenths == kDecoderGainMinusInfinity || tenths <= -300)
        return kDecoderGainMinusInfinity;
    return std::min<std::int16_t>(tenths, 0);
}

} // namespace

// The surround words of the block are packed from the set as a whole, so the
// decoder gains and delay size 1 always belong to the mode and room in use.
// Marked by `notify` only when a word changed.
template <typename Assign> void CSonalisApp::WriteSurround(Notify notify, Assign assign) {
    EditCurrentSet(notify, Redraw::None, [&](ParameterSet& set, TargetBlock& block) {
        const TargetBlock before = block;
        assign(set);
        PackSurround(set, block);
        return std::memcmp(&before, &block, sizeof before) != 0;
    });
}

void CSonalisApp::SetRouting(int record, int source) {
    if (record < 0 || record >= kOutputCount)
        return;
    const auto s = static_cast<std::uint8_t>(std::clamp(source, 0, kSourceCount - 1));
    // The current set only: showing one set must not rewrite the others (start-up
    // and a load from the amplifier fill every slot themselves).
    // A channel turned "Silenced" (or given a source again) changes what the plot's channels play.
    EditCurrentSet(Notify::Mark, Redraw::Curve, [&](ParameterSet& set, TargetBlock& block) {
        set.routing[record] = s;
        PackRoutingCodes(set, block);
    });
}

void CSonalisApp::SetSurroundOff(bool off) {
    EditCurrentSet(Notify::Mark, Redraw::None, [&](ParameterSet& set, TargetBlock& block) {
        set.surroundOff = off ? 1 : 0;
        PackRoutingCodes(set, block);
    });
}

void CSonalisApp::SetSurroundMode(int mode) {
    const auto m = static_cast<std::uint8_t>(std::clamp(mode, 0, kSurroundModes - 1));
    WriteSurround(Notify::Mark, [m](ParameterSet& s) { s.surroundMode = m; });
}

void CSonalisApp::SetRoomSize(int room) {
    const auto r = static_cast<std::uint8_t>(std::clamp(room, 0, kRoomSizes - 1));
    WriteSurround(Notify::Mark, [r](ParameterSet& s) { s.roomSize = r; });
}

void CSonalisApp::SetUseRearForSurround(bool use) {
    const std::uint8_t v = use ? 1 : 0;
    WriteSurround(Notify::Mark, [v](ParameterSet& s) { s.useRearForSurround = v; });
}

void CSonalisApp::SetDecoderGains(const std::int16_t (&tenths)[kSurroundModes][kDecoderGainsPerMode],
                                  Notify notify) {
    WriteSurround(notify, [&tenths](ParameterSet& s) {
        for (int m = 0; m < kSurroundModes; ++m)
            for (int g = 0; g < kDecoderGainsPerMode; ++g)
                s.decoderGains[m][g] = LimitDecoderGain(tenths[m][g]);
    });
}

void CSonalisApp::SetSurroundDelay1(const std::uint16_t (&ms)[kSurroundModes][kRoomSizes], Notify notify) {
    WriteSurround(notify, [&ms](ParameterSet& s) {
        for (int m = 0; m < kSurroundModes; ++m)
            for (int r = 0; r < kRoomSizes; ++r)
                s.surroundDelay1[m][r] = std::min(ms[m][r], kSurroundDelayMaxMs);
    });
}

void CSonalisApp::SetSurroundDelay2(std::uint16_t ms, Notify notify) {
    const std::uint16_t v = std::min(ms, kSurroundDelayMaxMs);
    WriteSurround(notify, [v](ParameterSet& s) { s.surroundDelay2 = v; });
}

void CSonalisApp::SetChannels78Off(bool off) {
    // The plot's channels as played follow: channels 7 and 8 are marked as line outputs or not.
    EditCurrentSet(Notify::Mark, Redraw::Curve, [&](ParameterSet& set, TargetBlock& block) {
        set.channels78Off = block.channels78Off = off ? 1 : 0;
    });
}

void CSonalisApp::SetTurnOffDelayMode(int mode) {
    EditCurrentSet(Notify::Mark, Redraw::None, [&](ParameterSet& set, TargetBlock& block) {
        set.turnOffDelayMode = block.turnOffDelayMode =
            static_cast<std::uint8_t>(std::clamp(mode, 0, kTurnOffDelayModes - 1));
    });
}

} // namespace sonalis
