// Q31 conversion of the five scaled coefficients: truncation toward zero, the
// asymmetric range [-1, 1), and what a failure leaves in the record.
#include "dsp/CoefficientGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

using sonalis::BiquadCoefficients;
using sonalis::quantizeCoefficients;

namespace {

constexpr std::int32_t kSentinel = 0x5A5A5A5A;

BiquadCoefficients Filled() {
    return {{kSentinel, kSentinel, kSentinel, kSentinel, kSentinel}};
}

// The conversion as the amplifier defines it, bit by bit from the most significant bit:
// integer part first, then 31 times shift, double the remainder, take its integer part.
std::int32_t BitByBit(double x) {
    double m = std::fabs(x);
    std::uint32_t word = 0;
    if (m >= 1.0) {
        word = 1;
        m -= 1.0;
    }
    for (int bit = 0; bit < 31; ++bit) {
        word <<= 1;
        m *= 2.0;
        if (m >= 1.0) {
            m -= 1.0;
            word |= 1u;
        }
    }
    if (x < 0.0)
        word = ~word + 1u;
    return static_cast<std::int32_t>(word);
}

} // namespace

TEST(Quantize, SingleValues) {
    struct Case {
        double x;
        std::int32_t word;
    };
    const double step = std::ldexp(1.0, -31);
    const Case cases[] = {
        {0.0, 0},
        {-0.0, 0},
        {0.5, 1 << 30},
        {-0.5, -(1 << 30)},
        {0.125, 1 << 28},
        {-1.0, std::numeric_limits<std::int32_t>::min()},
        {1.0 - step, std::numeric_limits<std::int32_t>::max()},
        {-1.0 + step, -std::numeric_limits<std::int32_t>::max()},
        {0.5 * step, 0},   // below one step truncates to 0
        {-0.5 * step, 0},  // toward zero, not toward -inf
        {1.5 * step, 1},   // truncation, not rounding
        {-1.5 * step, -1}, // symmetric for negatives
        {0.75 + 0.99 * step, 0x60000000},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        const double scaled[5] = {c.x, c.x, c.x, c.x, c.x};
        BiquadCoefficients out = Filled();
        ASSERT_TRUE(quantizeCoefficients(scaled, out));
        for (std::int32_t w : out.words)
            EXPECT_EQ(w, c.word);
    }
}

TEST(Quantize, OutOfRangeValuesFailAndZeroTheirWord) {
    const double bad[] = {1.0,
                          1.5,
                          -1.0000000001,
                          8.0,
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (double x : bad) {
        SCOPED_TRACE(x);
        const double scaled[5] = {x, 0.25, 0.25, 0.25, 0.25};
        BiquadCoefficients out = Filled();
        EXPECT_FALSE(quantizeCoefficients(scaled, out));
        EXPECT_EQ(out.words[0], 0);
        for (int i = 1; i < 5; ++i)
            EXPECT_EQ(out.words[i], kSentinel);
    }
}

TEST(Quantize, FailureAtWordThreeKeepsEarlierWordsAndLeavesTheLastOne) {
    const double scaled[5] = {0.25, -0.5, -1.0, 1.0, 0.1};
    BiquadCoefficients out = Filled();
    EXPECT_FALSE(quantizeCoefficients(scaled, out));
    EXPECT_EQ(out.words[0], 1 << 29);
    EXPECT_EQ(out.words[1], -(1 << 30));
    EXPECT_EQ(out.words[2], std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(out.words[3], 0);
    EXPECT_EQ(out.words[4], kSentinel);
}

TEST(Quantize, NaNConvertsToZeroAndConversionGoesOn) {
    const double scaled[5] = {0.5, std::numeric_limits<double>::quiet_NaN(), -0.25, 0.0, 0.75};
    BiquadCoefficients out = Filled();
    EXPECT_TRUE(quantizeCoefficients(scaled, out));
    EXPECT_EQ(out.words[0], 1 << 30);
    EXPECT_EQ(out.words[1], 0);
    EXPECT_EQ(out.words[2], -(1 << 29));
    EXPECT_EQ(out.words[3], 0);
    EXPECT_EQ(out.words[4], 3 << 29);
}

TEST(Quantize, RandomValuesMatchTheBitByBitRule) {
    // Uniform values and values spread over many binary orders of magnitude (down to subnormals).
    std::mt19937_64 rng(4711);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-1080, 0);
    for (int trial = 0; trial < 4000; ++trial) {
        double scaled[5];
        for (double& x : scaled)
            x = trial % 2 == 0 ? uniform(rng) : std::ldexp(uniform(rng), exponent(rng));
        BiquadCoefficients out = Filled();
        ASSERT_TRUE(quantizeCoefficients(scaled, out));
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(out.words[i], BitByBit(scaled[i])) << scaled[i];
    }
}
