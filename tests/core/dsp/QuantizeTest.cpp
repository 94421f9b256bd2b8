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

// Independent closed form of the conversion for in-range values.
std::int64_t Truncated(double x) {
    return static_cast<std::int64_t>(std::trunc(x * 2147483648.0));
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

TEST(Quantize, RandomValuesMatchTruncationTowardZero) {
    std::mt19937_64 rng(4711);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    for (int trial = 0; trial < 2000; ++trial) {
        double scaled[5];
        for (double& x : scaled)
            x = dist(rng);
        BiquadCoefficients out = Filled();
        ASSERT_TRUE(quantizeCoefficients(scaled, out));
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(out.words[i], Truncated(scaled[i])) << scaled[i];
    }
}
