#include "../../support/ModelState.h"
#include "ModelFixture.h"

#include "app/Encoding.h"

#include <random>

using namespace sonalis;

TEST_F(ModelTest, LoadTakesGainAndGroupGainApart) {
    ChangeBlock(*app, [&](sonalis::TargetBlock& b) { b.outputs[2].gainCode = 16777216u; }); // 0 dB total
    ChangeBlock(*app, [&](sonalis::TargetBlock& b) { b.outputGain[2] = 25; }); // 2.5 dB of it is the group's
    app->LoadSetFromBlock();
    EXPECT_FLOAT_EQ(app->current().outputs[2].outputGain, 2.5f);
    EXPECT_FLOAT_EQ(app->current().outputs[2].volume, -2.5f);
}

TEST_F(ModelTest, LoadTakesDelayAndGroupDelayApart) {
    ChangeBlock(*app, [&](sonalis::TargetBlock& b) { b.outputs[6].delaySamples = 99; });
    ChangeBlock(*app, [&](sonalis::TargetBlock& b) { b.outputDelay[6] = 5; }); // 0.5 ms
    app->LoadSetFromBlock();
    EXPECT_FLOAT_EQ(app->current().outputs[6].outputDelay, 0.5f);
    EXPECT_NEAR(app->current().outputs[6].delay, 1.5, 1e-5);
    // A group delay larger than the total leaves the channel's own delay at 0.
    ChangeBlock(*app, [&](sonalis::TargetBlock& b) { b.outputDelay[6] = 100; });
    app->LoadSetFromBlock();
    EXPECT_FLOAT_EQ(app->current().outputs[6].delay, 0.0f);
}

TEST_F(ModelTest, LoadRebuildsInputCompressorSurroundAndRoutingOfEverySlot) {
    TargetBlock b = app->block();
    b.input[0].filterGains[0] = -7;
    b.input[0].filterGains[3 + 9] = 4;
    b.input[0].inputGain = -12;
    b.preampGain = -20;
    b.compressor[0].pone = -150;
    b.compressorCrossover[0] = 300;
    b.routingCodes[5] = 3;
    b.decoderGains[1] = -55;
    b.surroundDelay1 = 33;
    b.outputs[4].mute = 7;
    app->InstallBlock(b);
    app->SelectSet(1);
    const ParameterSet before = app->sets()[1];
    app->LoadSetFromBlock();
    const ParameterSet& s = app->sets()[1];
    EXPECT_FLOAT_EQ(s.inputExtraFilters[0].gain, -7.0f);
    EXPECT_FLOAT_EQ(s.inputEqBands[9].gain, 4.0f);
    EXPECT_FLOAT_EQ(s.inputGain, -12.0f);
    EXPECT_EQ(s.preampGain, -20);
    EXPECT_EQ(s.compressor.pone, -150);
    EXPECT_EQ(s.compressor.compressorCrossover, 300);
    for (const ParameterSet& slot : app->sets())
        EXPECT_EQ(slot.routing[5], 3);
    // The block carries the table entries of its mode and room size; the other entries keep theirs.
    const auto mode = static_cast<int>(b.surroundMode), room = static_cast<int>(b.roomSize);
    for (int m = 0; m < kSurroundModes; ++m) {
        EXPECT_EQ(s.decoderGains[m][1], m == mode ? -55 : before.decoderGains[m][1]);
        for (int r = 0; r < kRoomSizes; ++r)
            EXPECT_EQ(s.surroundDelay1[m][r], m == mode && r == room ? 33 : before.surroundDelay1[m][r]);
    }
    EXPECT_EQ(s.outputs[4].mute, 1);
    EXPECT_EQ(app->sets()[0].compressor.pone, -100); // other slots keep their values
}

// A set that comes back from the amplifier and is sent again unchanged must
// produce the very same bytes, whatever gains and delays it carries.
TEST_F(ModelTest, LoadedSetPacksBackIntoTheSameBytes) {
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> tenths(-60, 180);
    std::uniform_int_distribution<int> group(-60, 60);
    std::uniform_int_distribution<int> ms(0, 400);
    for (int trial = 0; trial < 50; ++trial) {
        ParameterSet set = app->current();
        for (int r = 0; r < kOutputCount; ++r) {
            OutputChannel& ch = set.outputs[r];
            ch.outputGain = static_cast<float>(group(rng)) / 10.0f;
            ch.volume = static_cast<float>(tenths(rng)) / 10.0f - ch.outputGain / 2;
            // Keep the total inside the range the amplifier accepts.
            ch.volume = std::clamp(ch.volume + ch.outputGain, -6.0f, 18.0f) - ch.outputGain;
            ch.outputDelay = static_cast<float>(ms(rng)) / 10.0f;
            ch.delay = static_cast<float>(ms(rng)) / 10.0f;
            ch.filters[r].gain = static_cast<float>(tenths(rng)) / 10.0f;
            ch.filters[r].bypass = 0;
        }
        const TargetBlock sent = BuildTargetBlock(set, app->generator());
        app->InstallBlock(sent);
        app->LoadSetFromBlock();
        const TargetBlock again = BuildTargetBlock(app->current(), app->generator());
        ASSERT_TRUE(SameBytes(sent, again)) << "trial " << trial << ": " << FirstDifference(sent, again);
    }
}

// The field list the load compares by covers the record in layout order, every byte once,
// so no field can be decoded without being compared.
TEST(SetFields, CoverTheWholeRecordInOrder) {
    std::size_t next = 0;
    for (const SetField& field : SetFields()) {
        ASSERT_EQ(field.offset, next);
        ASSERT_GT(field.size, 0u);
        next += field.size;
    }
    EXPECT_EQ(next, sizeof(ParameterSet));
}

// A block of another set entirely: every field comes from the block and the count says so.
TEST_F(ModelTest, LoadOfAnotherSetTakesItsFieldsAndCountsThem) {
    ParameterSet other = app->current();
    other.outputs[2].filters[5].gain = 4.0f;
    other.outputs[2].filters[5].bypass = 0;
    other.compressor.attackTime = 77;
    other.limiters[4].gain = -40;
    app->InstallBlock(BuildTargetBlock(other, app->generator()));
    EXPECT_EQ(app->LoadSetFromBlock(), 4);
    EXPECT_EQ(std::memcmp(&app->current(), &other, sizeof other), 0);
    EXPECT_EQ(app->LoadSetFromBlock(), 0); // loading the same block again changes nothing
}
