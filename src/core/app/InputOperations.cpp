// The fields of the "Equalizing Input" page that are not filters: gains,
// dynamics and the EQ switch. Packing is BlockBuilder's; this file only keeps
// set and block in step under the block lock and limits what it stores.
#include "app/BlockBuilder.h"
#include "app/SonalisApp.h"

#include <algorithm>
#include <cmath>

namespace sonalis {
namespace {

// Takes the value as 64 bits so that clamping comes before the narrowing cast. Cast first, 300
// would become 44 in an int8_t and could pass as in range. Both bounds must fit T, and low must
// not exceed high, as std::clamp requires.
template <typename T> T Limit(std::int64_t value, std::int64_t low, std::int64_t high) {
    return static_cast<T>(std::clamp(value, low, high));
}

} // namespace

// One of the gain bytes 2956..2963: the set field, then the bytes packed from the set.
template <typename Assign> void CSonalisApp::WriteGainBytes(Notify notify, Assign assign) {
    EditCurrentSet(notify, Redraw::None, [&](ParameterSet& set, TargetBlock& block) {
        assign(set);
        // Packs from the set, so it has to run after assign; the other way round the block would
        // keep the old value.
        PackInputGainBytes(set, block);
    });
}

// std::clamp hands a NaN back unchanged, because comparisons with it are false, so the NaN test
// must come before it. Infinities end up at the nearer bound.
void CSonalisApp::SetInputGain(float db, Notify notify) {
    // NaN has no place in a gain the amplifier receives; it reads as 0 dB.
    const float limited = std::isnan(db) ? 0.0f : std::clamp(db, kInputGainMinDb, kInputGainMaxDb);
    EditCurrentSet(notify, Redraw::None, [&](ParameterSet& set, TargetBlock& block) {
        set.inputGain = limited;
        PackInputGain(limited, block);
    });
}

void CSonalisApp::SetPreampGain(int db, Notify notify) {
    WriteGainBytes(notify, [db](ParameterSet& s) {
        s.preampGain = Limit<std::int8_t>(db, CSonalisApp::kPreampMinDb, CSonalisApp::kPreampMaxDb);
    });
}

// A negative step is stored as 0; without the limit, -1 would wrap to 255 in the unsigned byte.
void CSonalisApp::SetPowerampGain(int step, Notify notify) {
    WriteGainBytes(notify, [step](ParameterSet& s) {
        s.powerampGain = Limit<std::uint8_t>(step, 0, CSonalisApp::kPowerampMaxStep);
    });
}

void CSonalisApp::SetLineInGain(int db, Notify notify) {
    WriteGainBytes(notify, [db](ParameterSet& s) {
        s.lineInGain = Limit<std::int8_t>(db, CSonalisApp::kLineInMinDb, CSonalisApp::kLineInMaxDb);
    });
}

void CSonalisApp::SetSuppressionStep(int step, Notify notify) {
    WriteGainBytes(notify, [step](ParameterSet& s) {
        s.suppressionStep = Limit<std::uint8_t>(step, 0, CSonalisApp::kSuppressionMaxStep);
    });
}

void CSonalisApp::SetGainDetectionLevel(std::int32_t level, Notify notify) {
    WriteGainBytes(notify, [level](ParameterSet& s) {
        s.gainDetectionLevel = Limit<std::int32_t>(level, 0, CSonalisApp::kGainDetectionMaxLevel);
    });
}

// The field selects both the member to write and the range that applies to value. One packing call
// after the switch serves all the cases. The crossover is not among them, because its packing also
// needs a generator.
void CSonalisApp::SetCompressorField(CompressorField field, std::int32_t value, Notify notify) {
    EditCurrentSet(notify, Redraw::None, [&](ParameterSet& set, TargetBlock& block) {
        Compressor& c = set.compressor;
        switch (field) {
        case CompressorField::Pone:
            c.pone = Limit<std::int16_t>(value, kThresholdMinTenths, kThresholdMaxTenths);
            break;
        case CompressorField::LowerLimit:
            c.compressorLowerLimit = Limit<std::int16_t>(value, kThresholdMinTenths, kThresholdMaxTenths);
            break;
        case CompressorField::ExpanderUpperLimit:
            c.expanderUpperLimit = Limit<std::int16_t>(value, kThresholdMinTenths, kThresholdMaxTenths);
            break;
        case CompressorField::Gain:
            c.compressorGain = Limit<std::int16_t>(value, kCompressorGainMinTenths, kCompressorGainMaxTenths);
            break;
        case CompressorField::ExpanderFactor:
            c.expanderFactor = Limit<std::int16_t>(value, kCompressorGainMinTenths, kCompressorGainMaxTenths);
            break;
        case CompressorField::AttackTime:
            c.attackTime = Limit<std::uint16_t>(value, 0, kCompressorTimeMaxMs);
            break;
        case CompressorField::ReleaseTime:
            c.releaseTime = Limit<std::uint16_t>(value, 0, kCompressorTimeMaxMs);
            break;
        // Stored as exactly 0 or 1: a value of 5 or -1 becomes 1.
        case CompressorField::Enabled:
            c.compressorEnabled = value != 0 ? 1 : 0;
            break;
        }
        PackCompressorFields(c, block);
    });
}

void CSonalisApp::SetCompressorCrossover(int hz, BilinearGenerator& gen, Notify notify) {
    // Limited before the edit so that the stored frequency and the one packed with gen are the
    // same number.
    const auto limited = Limit<std::uint16_t>(hz, kCompressorCrossoverMinHz, kCompressorCrossoverMaxHz);
    EditCurrentSet(notify, Redraw::None, [&](ParameterSet& set, TargetBlock& block) {
        set.compressor.compressorCrossover = limited;
        PackCompressorCrossover(limited, gen, block);
    });
}

std::uint8_t CSonalisApp::ToggleInputEq() {
    std::uint8_t enabled = 0;
    EditCurrentSet(Notify::Mark, Redraw::None, [&](ParameterSet& set, TargetBlock& block) {
        // The state comes from the block's first input, not from the set, and the bypass flag is
        // the inverse of enabled. With eqBypass 1, off becomes 0, both inputs get 0 and enabled is
        // 1. A value other than 1 counts as EQ on and is switched to bypass. The second input is
        // overwritten, so the two agree afterwards even if they differed.
        const std::uint8_t off = block.input[0].eqBypass == 1 ? 0 : 1;
        block.input[0].eqBypass = block.input[1].eqBypass = off;
        enabled = off == 0 ? 1 : 0;
        set.inputEqEnabled = enabled;
    });
    return enabled;
}

} // namespace sonalis
