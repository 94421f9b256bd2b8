/*
 * Pins the conversions of gains, delays, whole decibels and routing sources to integers against
 * fixed numbers. The gain tests share one table that falls in half-decibel steps from +42 dB, so a
 * gain on the grid sits at entry (42 - dB) * 2: 0 dB is entry 84 and -2 dB entry 88. The table's
 * own test pins its fixed points, on which the encode and decode expectations rest.
 */
#include "app/Encoding.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sonalis;

TEST(GainTable, EntriesAtBothEndsAndWhereRoundingShows) {
    const GainTableEntry* t = GainTable();
    EXPECT_FLOAT_EQ(t[0].db, 42.0f);
    EXPECT_EQ(t[48].factor, 133266164u); // +18 dB
    EXPECT_EQ(t[84].factor, 16777216u);  // 0 dB
    // The dB value belongs to the rounded factor and not to the grid: 60 / 16777216 is -108.9 dB
    // where the half-decibel grid has -109.
    EXPECT_FLOAT_EQ(t[302].db, -108.9f);
    EXPECT_EQ(t[302].factor, 60u);
    EXPECT_FLOAT_EQ(t[324].db, -119.9f);
    EXPECT_EQ(t[324].factor, 17u);
    EXPECT_FLOAT_EQ(t[325].db, -120.0f);
    EXPECT_EQ(t[325].factor, 0u);
    for (int i = 1; i < kGainTableSize; ++i)
        EXPECT_LE(t[i].factor, t[i - 1].factor) << i;
}

TEST(GainEncode, ClampsAndRoundsDownToTheHalfDecibelGrid) {
    struct Case {
        float db;
        std::uint32_t factor;
    } cases[] = {
        {18.0f, 133266164u},
        {25.0f, 133266164u},
        {0.0f, 16777216u},
        {-6.0f, 8408526u},
        {-6.2f, 8408526u},
        {17.9f, GainTable()[49].factor}, // 17.5 dB
        {0.4f, 16777216u},               // between grid points: down to 0 dB
        {-0.1f, GainTable()[85].factor}, // -0.5 dB
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodeGain(c.db), c.factor) << c.db;
}

TEST(GainEncode, SumsThatHitTheGridUpToFloatErrorKeepTheirStep) {
    // -5.8 + 3.8 lands just below -2.0 in single precision; it must still send -2.0 dB.
    const float volume = -5.8f, group = 3.8f;
    const float total = volume + group;
    ASSERT_LT(total, -2.0f);
    EXPECT_EQ(EncodeGain(total), GainTable()[88].factor);
    const float volume2 = -5.3f, group2 = 2.3f;
    ASSERT_LT(volume2 + group2, -3.0f);
    EXPECT_EQ(EncodeGain(volume2 + group2), GainTable()[90].factor);
}

TEST(GainDecode, EveryEntryFromOneOnDecodesToItsOwnValue) {
    const GainTableEntry* t = GainTable();
    for (int i = 1; i < kGainTableSize; ++i)
        EXPECT_FLOAT_EQ(DecodeGain(t[i].factor), t[i].db) << i;
    EXPECT_FLOAT_EQ(DecodeGain(16777216u), 0.0f);
    EXPECT_FLOAT_EQ(DecodeGain(0x90000000u), -120.0f); // negative as a signed number: stops at the end
}

// 0.01 ms is 0.495 samples and rounds to 0, 0.02 ms is 0.99 and rounds to 1; negative and NaN
// delays give 0.
TEST(Delay, FortyNinePointFiveSamplesPerMillisecondRounded) {
    EXPECT_EQ(DelayToSamples(2.0f), 99u);
    EXPECT_EQ(DelayToSamples(0.01f), 0u);
    EXPECT_EQ(DelayToSamples(0.02f), 1u);
    EXPECT_EQ(DelayToSamples(-3.0f), 0u);
    EXPECT_EQ(DelayToSamples(std::nanf("")), 0u);
    EXPECT_EQ(TurnOffDelaySamples(150), 7425u);
    EXPECT_EQ(TurnOffDelaySamples(1), 50u);        // 49.5 + 0.5
    EXPECT_EQ(TurnOffDelaySamples(65535), 65535u); // saturates instead of wrapping
}

// Converting NaN or an out-of-range float to an integer is undefined in C++, so these inputs need
// a fixed result of their own.
TEST(WholeDb, TruncatesTowardZeroAndSaturates) {
    EXPECT_EQ(WholeDb8(1.9f), 1);
    EXPECT_EQ(WholeDb8(-1.9f), -1);
    EXPECT_EQ(WholeDb8(500.0f), 127);
    EXPECT_EQ(WholeDb8(std::nanf("")), 0);
    EXPECT_EQ(WholeDb16(-12.5f), -12);
}

TEST(Routing, SurroundOffFoldsSourcesIntoTotals) {
    // Indexed by source: 1, 4 and 9 end at 9; 2, 5 and 10 at 10; 3, 6, 7, 8 and 11 at 11; the rest
    // keep their number.
    const std::uint32_t off[14] = {0, 9, 10, 11, 9, 10, 11, 11, 11, 9, 10, 11, 12, 13};
    for (std::uint8_t s = 0; s < 14; ++s) {
        EXPECT_EQ(RoutingCode(s, true), off[s]) << int(s);
        EXPECT_EQ(RoutingCode(s, false), s);
    }
}
