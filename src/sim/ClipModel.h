#pragma once
// Where the emulated amplifier clips with the set it runs: a test tone swept
// over the response grid goes through the set's analogue gains, the input
// equaliser, each channel's gain code and its filter words, and every stage
// whose level exceeds the converters' full scale is flagged in the layout of
// the clip-status answer.
#include "app/TargetBlock.h"
#include "comm/TargetOperations.h"

namespace sonalis::sim {

// Levels of the test tone in dB relative to full scale, before the analogue gains.
struct TestTone {
    // Front and rear high-level inputs: a head unit driven hard lies above the
    // converters' range, which is what the preamp attenuation is there for.
    double speakerInputDbfs = 3.0;
    double lineInputDbfs = 0.0;
};

// Levels closer to full scale than this count as not exceeding it: flat
// fixed-point sections leave round-off of a few millionths of a dB.
inline constexpr double kClipMarginDb = 0.01;

// Answer bytes 0..33: ADC rows (0..5), input EQ rows (8..13), signal
// processing and output EQ by record (16..23, 24..31), amplifiers (32, 33).
ClipStatus ClipFlagsOfBlock(const TargetBlock& block, const TestTone& tone = {});

} // namespace sonalis::sim
