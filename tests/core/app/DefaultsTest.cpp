/*
 * Pins the values of a fresh start: StartupSets() fills the parameter slots with text, filter,
 * limiter and routing defaults, and its argument picks the slot that also shows the current
 * control settings. The last test covers the fixed-size text fields, written by SetText and read
 * back by TextToUtf8.
 */
#include "app/Defaults.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace sonalis;

TEST(StartupSets, NamesVersionAndRecordSizeInEverySlot) {
    const auto sets = StartupSets(0);
    for (int s = 0; s < kSetCount; ++s) {
        EXPECT_EQ(sets[s].recordSize, kParameterSetSize);
        // Names count from 1 and slots from 0, so slot 0 is "Type 1".
        EXPECT_EQ(TextToUtf8(sets[s].description), "Type " + std::to_string(s + 1));
        EXPECT_EQ(TextToUtf8(sets[s].versionText), "1.0");
    }
}

TEST(StartupSets, SectionDefaults) {
    const auto sets = StartupSets(0);
    const ParameterSet& s = sets[4];
    EXPECT_EQ(s.inputExtraFilters[0].kind, kLowShelf);
    EXPECT_EQ(s.inputExtraFilters[0].frequency, 150);
    EXPECT_FLOAT_EQ(s.inputExtraFilters[2].quality, 0.7f);
    EXPECT_EQ(s.inputEqBands[9].frequency, 16000);
    EXPECT_FLOAT_EQ(s.inputEqBands[9].quality, 10.0f);
    EXPECT_EQ(s.compressor.pone, -100);
    EXPECT_EQ(s.compressor.compressorCrossover, 120);
    // Groups count channels from 0 but are looked up by record: record 3 is channel 5 and so
    // starts in group 4.
    for (int r = 0; r < kOutputCount; ++r) {
        const OutputChannel& ch = s.outputs[r];
        EXPECT_EQ(ch.filters[4].frequency, 2500);
        EXPECT_EQ(ch.filters[4].bypass, 1);
        EXPECT_EQ(ch.crossovers[1].passMode, kLowPass);
        EXPECT_EQ(ch.crossovers[1].frequency, 20000);
        // Every channel starts in a group of its own.
        EXPECT_EQ(ch.outputGainGroup, recordToChannel[r] - 1u);
        EXPECT_EQ(s.limiters[r].deactivateLevel, -210);
        EXPECT_EQ(s.limiters[r].enabled, 1);
    }
    EXPECT_EQ(s.decoderGains[0][1], kDecoderGainMinusInfinity); // -30 dB stands for minus infinity
    EXPECT_EQ(s.decoderGains[2][0], -100);
    EXPECT_EQ(s.surroundDelay1[2][4], 80);
}

TEST(StartupSets, RoutingIsIdenticalAndTheCurrentSlotShowsTheControls) {
    const auto sets = StartupSets(2);
    for (int s = 0; s < kSetCount; ++s) {
        EXPECT_EQ(std::memcmp(sets[s].routing, sets[0].routing, kOutputCount), 0);
        // The surround fields are 1 in slot 2 alone, the slot passed as current, while the routing
        // is the same in every slot.
        EXPECT_EQ(sets[s].surroundOff, s == 2 ? 1 : 0);
        EXPECT_EQ(sets[s].surroundMode, s == 2 ? 1 : 0);
    }
    EXPECT_EQ(sets[0].routing[7], 6);  // "Channel 7": Subwoofer
    EXPECT_EQ(sets[0].routing[3], 12); // "Channel 5": RearLeftTotal
    EXPECT_FLOAT_EQ(sets[2].inputGain, -12.0f);
    EXPECT_FLOAT_EQ(sets[0].inputGain, 0.0f);
}

TEST(Text, DescriptionIsBoundedAndTerminated) {
    ParameterSet set{};
    // 40 characters are cut to 31, which leaves element 31 for the terminating zero.
    SetText(set.description, std::u16string(40, u'x'), kDescriptionMaxChars);
    EXPECT_EQ(TextToUtf8(set.description), std::string(31, 'x'));
    EXPECT_EQ(set.description[31], 0);
    // A field without any terminator still reads within its 64 characters.
    for (auto& c : set.versionText)
        c = u'a';
    EXPECT_EQ(TextToUtf8(set.versionText).size(), 64u);
}
