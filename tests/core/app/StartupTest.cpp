#include "ModelFixture.h"

#include "app/Startup.h"

using namespace sonalis;

// With the input page's defaults in place as well, the program starts with
// exactly the start-up sets and the block that packs the current one.
TEST(OutputStartup, MatchesTheStartupSetsAndTheirBlock) {
    CSonalisApp app;
    ApplyOutputStartupDefaults(app);
    const auto startup = StartupSets(0);
    for (int s = 0; s < kSetCount; ++s) {
        // Input section as the input page writes it, so whole records can be compared.
        std::memcpy(app.sets[s].inputExtraFilters, startup[s].inputExtraFilters, sizeof startup[s].inputExtraFilters);
        std::memcpy(app.sets[s].inputEqBands, startup[s].inputEqBands, sizeof startup[s].inputEqBands);
        app.sets[s].inputGain = startup[s].inputGain;
        app.sets[s].preampGain = startup[s].preampGain;
        app.sets[s].powerampGain = startup[s].powerampGain;
        app.sets[s].compressor = startup[s].compressor;
        EXPECT_EQ(std::memcmp(&app.sets[s], &startup[s], sizeof(ParameterSet)), 0) << "slot " << s;
    }
    const TargetBlock expected = BuildTargetBlock(app.current(), app.generator());
    TargetBlock got = app.targetBlock;
    // Only the output side is written here; take the input side from the reference.
    std::memcpy(got.input, expected.input, sizeof got.input);
    std::memcpy(got.compressor, expected.compressor, sizeof got.compressor);
    std::memcpy(got.compressorCrossover, expected.compressorCrossover, sizeof got.compressorCrossover);
    got.preampGain = expected.preampGain;
    got.powerampGain = expected.powerampGain;
    got.lineInGain = expected.lineInGain;
    got.suppressionStep = expected.suppressionStep;
    got.gainDetectionLevel = expected.gainDetectionLevel;
    EXPECT_TRUE(SameBytes(expected, got)) << FirstDifference(expected, got);
    EXPECT_EQ(app.filterCoefficients[5][3], expected.outputs[5].filterCoefficients[3]);
    EXPECT_EQ(app.targetBlock.routingCodes[7], 11u); // Subwoofer folded while surround is off
}
