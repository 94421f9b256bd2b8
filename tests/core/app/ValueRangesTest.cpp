// The editor's one reader of typed numbers and its text for a value, against a
// table of texts and a naive reference over every step of every range.
#include "app/ValueRanges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace {

using sonalis::FormatValue;
using sonalis::ReadTypedValue;
using sonalis::ValueRange;

// The three numbers are lowest value, highest value and step. A value lands on the nearest step
// and is limited to the two ends, so with kTenths 99 becomes 18.0.
constexpr ValueRange kTenths{-18.0, 18.0, 0.1};
constexpr ValueRange kWhole{0.0, 150.0, 1.0};
constexpr ValueRange kThrees{-21.0, 0.0, 3.0};
constexpr ValueRange kFloored{-30.0, 0.0, 0.1};

struct Typed {
    const char* text;
    const ValueRange* range;
    std::optional<double> value; // nullopt: not a number
};

// Halves round away from zero: 1.25 gives 1.3, -1.25 gives -1.3, and -4,5 in steps of 3 gives -6.
// The typed decimal digits decide, not their binary form: 1.45 must give 1.5 although the nearest
// double lies just below 1.45. Rounding happens once, so 1.2499999999 stays 1.2. Numbers outside
// the range are limited, while units, exponents and second signs or separators are refused.
const Typed kTyped[] = {
    {"1.26", &kTenths, 1.3},
    {"1.24", &kTenths, 1.2},
    {"1.25", &kTenths, 1.3},
    {"-1.25", &kTenths, -1.3},
    {"2.36", &kTenths, 2.4},
    {"1,5", &kTenths, 1.5},
    {"+3", &kTenths, 3.0},
    {" 7 ", &kTenths, 7.0},
    {".5", &kTenths, 0.5},
    {"5.", &kTenths, 5.0},
    {"-0.04", &kTenths, 0.0},
    {"99", &kTenths, 18.0},
    {"-99999999999999", &kTenths, -18.0},
    {"1.45", &kTenths, 1.5},
    {"1.2499999999", &kTenths, 1.2},
    {"12.7", &kWhole, 13.0},
    {"12.5", &kWhole, 13.0},
    {"-4", &kWhole, 0.0},
    {"-4.4", &kThrees, -3.0},
    {"-4,5", &kThrees, -6.0},
    {"-inf", &kFloored, -30.0},
    {"-Inf.", &kFloored, -30.0},
    {" -INF. ", &kFloored, -30.0},
    {"-inf", &kTenths, std::nullopt},
    {"", &kTenths, std::nullopt},
    {"abc", &kTenths, std::nullopt},
    {"12 dB", &kTenths, std::nullopt},
    {"1e9", &kTenths, std::nullopt},
    {"1.2.3", &kTenths, std::nullopt},
    {"1,2.3", &kTenths, std::nullopt},
    {"--3", &kTenths, std::nullopt},
    {"+-3", &kTenths, std::nullopt},
    {"+", &kTenths, std::nullopt},
    {".", &kTenths, std::nullopt},
    {"5-", &kTenths, std::nullopt},
    {"nan", &kTenths, std::nullopt},
    {"inf", &kFloored, std::nullopt},
};

TEST(ValueRanges, TypedTextIsReadRoundedAndLimited) {
    // The floor text is passed for kFloored alone, which is why "-inf" reads as -30 there and is
    // no number for kTenths. Letter case, outer spaces and the final dot do not matter.
    for (const Typed& t : kTyped) {
        SCOPED_TRACE(t.text);
        const std::optional<double> read =
            ReadTypedValue(t.text, *t.range, t.range == &kFloored ? "-Inf." : "");
        // Stops here on a mismatch, so the code below does not dereference an empty optional.
        ASSERT_EQ(read.has_value(), t.value.has_value());
        if (read) {
            EXPECT_DOUBLE_EQ(*read, *t.value);
        }
    }
}

TEST(ValueRanges, EveryStepIsShownAndReadBackExactly) {
    for (const ValueRange* range :
         {&sonalis::kFilterGainRange, &sonalis::kFilterQualityRange, &sonalis::kFilterFrequencyRange,
          &sonalis::kSuppressionRange, &sonalis::kThresholdRange, &sonalis::kOutputDelayRange}) {
        // Counts whole step indexes; adding 0.1 again and again would gather rounding error and
        // drift off the steps.
        for (std::int64_t i = range->MinIndex(); i <= range->MaxIndex(); ++i) {
            const double value = range->ValueOf(i);
            // The reference: printf's text of the value with the range's decimals.
            char reference[32];
            std::snprintf(reference, sizeof reference, "%.*f", range->Decimals(), value);
            const std::string text = FormatValue(value, *range);
            ASSERT_EQ(text, reference) << i;
            // Exact equality is intended: reading must produce the very same double as ValueOf,
            // not merely a close one.
            ASSERT_EQ(ReadTypedValue(text, *range), value) << text;
            // The float a page stores comes back to the same step.
            ASSERT_EQ(range->IndexOf(static_cast<float>(value)), i) << text;
        }
    }
}

TEST(ValueRanges, ValuesOffTheGridShowTheNearestStep) {
    EXPECT_EQ(FormatValue(19.99f, sonalis::kInputFilterGainRange), "20.0");
    EXPECT_EQ(FormatValue(1.25f, kTenths), "1.3");
    EXPECT_EQ(FormatValue(-0.0f, kTenths), "0.0");
    EXPECT_EQ(FormatValue(-0.04, kTenths), "0.0");
    EXPECT_EQ(FormatValue(std::nan(""), kTenths), "0.0");
    EXPECT_EQ(FormatValue(40.0, kTenths), "18.0");
    // -29.99 rounds to the lowest step, -30, and so shows the floor text; -29.9 is one step higher
    // and shows its number.
    EXPECT_EQ(FormatValue(-29.99, kFloored, "-Inf."), "-Inf.");
    EXPECT_EQ(FormatValue(-29.9, kFloored, "-Inf."), "-29.9");
    // -5 is one away from -6 and two away from -3. A whole-number step prints no decimals.
    EXPECT_EQ(FormatValue(-5.0, kThrees), "-6");
    EXPECT_EQ(FormatValue(-4.0, kThrees), "-3");
}

} // namespace
