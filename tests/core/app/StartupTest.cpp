#include "ModelFixture.h"

#include "app/Startup.h"

using namespace sonalis;

// With the input page's defaults in place as well, the program starts with
// exactly the start-up sets and the block that packs the current one.
TEST(OutputStartup, MatchesTheStartupSetsAndTheirBlock) {
    CSonalisApp app;
    app.targetBlock.input[0].filterGains[0] = 7; // as if the input page had run first
    app.sets[2].inputGain = 3.0f;
    ApplyOutputStartupDefaults(app);
    EXPECT_FLOAT_EQ(app.sets[2].inputGain, 3.0f);
    EXPECT_EQ(app.targetBlock.input[0].filterGains[0], 7);
    const auto startup = StartupSets(0);
    for (int s = 0; s < kSetCount; ++s) {
        // Input section as the input page writes it, so whole records can be compared.
        CopyInputSection(startup[s], app.sets[s]);
        EXPECT_EQ(std::memcmp(&app.sets[s], &startup[s], sizeof(ParameterSet)), 0) << "slot " << s;
    }
    const TargetBlock expected = BuildTargetBlock(app.current(), app.generator());
    TargetBlock got = app.targetBlock;
    // Only the output side is written here; take the input side from the reference.
    CopyInputSection(expected, got);
    EXPECT_TRUE(SameBytes(expected, got)) << FirstDifference(expected, got);
    EXPECT_EQ(app.filterCoefficients[5][3], expected.outputs[5].filterCoefficients[3]);
    EXPECT_EQ(app.targetBlock.routingCodes[7], 11u); // Subwoofer folded while surround is off
}
