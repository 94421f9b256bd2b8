// A Q the designs cannot use is refused by every generator with the
// once-per-generator warning; the edges of the usable range still design.
#include "dsp/CoefficientGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace sonalis;

namespace {

struct QualityCase {
    const char* name;
    float quality;
    bool designable;
};

std::ostream& operator<<(std::ostream& os, const QualityCase& c) {
    return os << c.name;
}

std::vector<std::unique_ptr<ICoefficientGenerator>> AllGenerators() {
    std::vector<std::unique_ptr<ICoefficientGenerator>> all;
    all.push_back(std::make_unique<BilinearGenerator>());
    all.push_back(std::make_unique<MatchedZGenerator>());
    all.push_back(std::make_unique<MixedGenerator>());
    return all;
}

class QualityRange : public ::testing::TestWithParam<QualityCase> {};

} // namespace

TEST_P(QualityRange, EveryGeneratorRefusesAnUndesignableQWithTheWarning) {
    const QualityCase c = GetParam();
    EXPECT_EQ(IsDesignableQuality(c.quality), c.designable);
    for (auto& gen : AllGenerators()) {
        std::vector<std::string> warnings;
        gen->setWarningHandler([&](std::string_view w) { warnings.emplace_back(w); });
        for (const std::uint8_t kind : {kHighShelf, kLowShelf, kPeak}) {
            SCOPED_TRACE(int{kind});
            BiquadCoefficients out{{1, 2, 3, 4, 5}};
            // A 6 dB filter at 1 kHz designs with any usable Q.
            const FilterParams filter{kind, 0, 1000, 6.0f, c.quality, 0, {}};
            const bool ok = gen->designEq(filter, out);
            EXPECT_EQ(ok, c.designable);
            if (!c.designable) {
                EXPECT_EQ(out, BiquadCoefficients{});
            } else {
                EXPECT_NE(out.words[0], 0);
            }
        }
        // Three refusals, one warning: the generator warns once per run.
        EXPECT_EQ(warnings.size(), c.designable ? 0u : 1u);
        EXPECT_EQ(gen->warnUnstable(), c.designable);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Designs, QualityRange,
    ::testing::Values(QualityCase{"Zero", 0.0f, false}, QualityCase{"NegativeZero", -0.0f, false},
                      QualityCase{"Negative", -1.0f, false},
                      // What 1e-300 becomes in the record's single precision.
                      QualityCase{"UnderflowToZero", static_cast<float>(1e-300), false},
                      QualityCase{"NotANumber", std::numeric_limits<float>::quiet_NaN(), false},
                      QualityCase{"Infinite", std::numeric_limits<float>::infinity(), false},
                      QualityCase{"SmallestOfThePage", 0.1f, true},
                      QualityCase{"LargestOfThePage", 20.0f, true}, QualityCase{"Typical", 1.0f, true}),
    [](const ::testing::TestParamInfo<QualityCase>& row) { return std::string(row.param.name); });
