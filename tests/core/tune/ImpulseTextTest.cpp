// The impulse-response text export written and read back.
#include "tune/ImpulseText.h"
#include "tune/ImpulseResponse.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sonalis {
namespace {

// The samples are a decaying cosine that starts at -0.25, so the largest value is negative and a
// lost sign would show. The envelope falls by a factor of e every 300 samples, to about 1e-5 at
// the end, which makes the text carry small numbers as well as large ones.
ImpulseResponse Sample() {
    ImpulseResponse ir;
    ir.sampleRateHz = 48000.0;
    ir.timeZero = 12000.0;
    ir.levelOffsetDb = 1.5;
    for (int n = 0; n < 3000; ++n)
        ir.samples.push_back(-0.25 * std::exp(-n / 300.0) * std::cos(n * 0.37));
    return ir;
}

TEST(ImpulseText, ReadsBackAsWritten) {
    const ImpulseResponse ir = Sample();
    const auto text = ImpulseResponseText(ir, {"Measured by Sonalis", "sweep 65536 samples"});
    ASSERT_TRUE(text);
    // Searching backwards from position 0 can match only at the very start, so the first note has
    // to be the first line.
    EXPECT_EQ(text->rfind("* Measured by Sonalis\n", 0), 0u);
    const ImpulseImport back = ImportImpulseText(*text);
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_DOUBLE_EQ(back.response.sampleRateHz, 48000.0);
    ASSERT_TRUE(back.response.timeZero);
    EXPECT_NEAR(*back.response.timeZero, 12000.0, 1e-9);
    EXPECT_DOUBLE_EQ(back.response.levelOffsetDb, 1.5);
    ASSERT_EQ(back.response.samples.size(), ir.samples.size());
    for (std::size_t i = 0; i < ir.samples.size(); ++i)
        ASSERT_NEAR(back.response.samples[i], ir.samples[i], 1e-10) << i;
}

TEST(ImpulseText, RefusesWhatTheFormatCannotCarry) {
    // Each of these two differs from the accepted Sample() in one respect only, so the refusal can
    // be put down to that.
    ImpulseResponse noReference = Sample();
    noReference.timeZero.reset();
    ImpulseResponse silent = Sample();
    std::fill(silent.samples.begin(), silent.samples.end(), 0.0);
    EXPECT_FALSE(ImpulseResponseText(noReference, {}));
    EXPECT_FALSE(ImpulseResponseText(silent, {}));
    EXPECT_FALSE(ImpulseResponseText(ImpulseResponse{}, {}));
}

} // namespace
} // namespace sonalis
