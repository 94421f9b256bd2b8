// The predicted acoustic response of measured channels: what played at the
// measurement is divided out, the channel as played now multiplied in, and the
// junction helper finds the delay and polarity a crossover needs.
#include "tune/AcousticPrediction.h"
#include "SyntheticImpulse.h"
#include "app/BlockBuilder.h"
#include "app/Defaults.h"
#include "dsp/CoefficientGenerator.h"
#include "tune/ImpulseAnalysis.h"

#include <gtest/gtest.h>

using namespace sonalis;
using namespace sonalis::synthetic;

namespace {

struct Junction : ::testing::Test {
    ParameterSet set = StartupSets()[0];
    BilinearGenerator bilinear;
    std::vector<double> hz = LogSpacedHz(400, 20.0, 20000.0);
    static constexpr int kWoofer = 0, kTweeter = 1; // records

    void SetUp() override {
        for (int r : {kWoofer, kTweeter}) {
            OutputChannel& c = set.outputs[r];
            c.mute = 0;
            c.delay = 0.0f;
            c.outputDelay = 0.0f;
            c.invertPhase = 0;
            for (auto& x : c.crossovers)
                x.enabled = 0;
            for (auto& f : c.filters)
                f.bypass = 1;
        }
        set.outputs[kWoofer].crossovers[1] = {1, kLowPass, 2000, 2, 0};
        set.outputs[kTweeter].crossovers[0] = {1, kHighPass, 2000, 2, 0};
    }
    // A full-range driver arriving at `atSample` on the common time base.
    ChannelImpulse Driver(int record, double atSample) const {
        ImpulseAnalysisOptions options;
        options.gridHz = hz;
        options.window = {5.0, 20.0};
        const ImpulseAnalysis a = AnalyseImpulse(DelayedPulse(4800, atSample), kImpulseRate, 0.0, options);
        EXPECT_TRUE(a.ok) << a.error;
        return {record, a.response, {}};
    }
};

TEST_F(Junction, WhatPlayedAtTheMeasurementIsDividedOut) {
    // Measured through the set as it is: with nothing changed, the prediction is the measurement.
    set.outputs[kWoofer].outputDelay = 1.3f;
    set.outputs[kWoofer].invertPhase = 1;
    const TargetBlock block = BuildTargetBlock(set, bilinear);
    CAcousticPrediction prediction(hz);
    ChannelImpulse driver = Driver(kWoofer, 600.0);
    std::vector<Complex> played(hz.size()), times(hz.size()), measured(hz.size()), out(hz.size());
    PlayedResponse(prediction.grid(), block, kWoofer, played, times);
    PredictFromMeasured(driver.measured, {}, played, measured);
    ChannelImpulse throughSet{kWoofer, measured, played};
    prediction.Channel(block, throughSet, out);
    for (std::size_t k = 0; k < hz.size(); k += 13)
        EXPECT_NEAR(std::abs(out[k] - measured[k]), 0.0, 1e-9 * std::abs(measured[k]) + 1e-12) << hz[k];
    // A muted channel at the measurement tells nothing: no prediction there.
    std::vector<Complex> silent(hz.size());
    PredictFromMeasured(driver.measured, silent, played, out);
    EXPECT_EQ(out[10], Complex{});
}

TEST_F(Junction, BestDelayAndPolarityAlignsTheTweeterAndFlipsIt) {
    // The tweeter's sound arrives 0.5 ms (24 samples) before the woofer's; the second-order pair
    // then sums flat only with the tweeter delayed by those 0.5 ms and inverted.
    const TargetBlock block = BuildTargetBlock(set, bilinear);
    const ChannelImpulse woofer = Driver(kWoofer, 624.0), tweeter = Driver(kTweeter, 600.0);
    const JunctionResult r = BestDelayAndPolarity(set, block, woofer, tweeter, hz, {});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_FLOAT_EQ(r.outputDelayMs, 0.5f);
    EXPECT_TRUE(r.inverted);
    EXPECT_NEAR(r.fromHz, 1000.0, 1e-6);
    EXPECT_NEAR(r.toHz, 4000.0, 1e-6);
    EXPECT_LT(r.spreadDb, r.presentSpreadDb);
    EXPECT_GT(r.meanDb - r.spreadDb, r.presentMeanDb - r.presentSpreadDb);

    // Already right: the present delay and polarity stay.
    set.outputs[kTweeter].outputDelay = 0.5f;
    set.outputs[kTweeter].invertPhase = 1;
    const JunctionResult kept =
        BestDelayAndPolarity(set, BuildTargetBlock(set, bilinear), woofer, tweeter, hz, {});
    ASSERT_TRUE(kept.ok);
    EXPECT_FLOAT_EQ(kept.outputDelayMs, 0.5f);
    EXPECT_TRUE(kept.inverted);
    EXPECT_NEAR(kept.spreadDb, kept.presentSpreadDb, 1e-12);
}

TEST_F(Junction, RefusesWithoutACrossoverOrABand) {
    set.outputs[kWoofer].crossovers[1].enabled = 0;
    const TargetBlock block = BuildTargetBlock(set, bilinear);
    const ChannelImpulse woofer = Driver(kWoofer, 600.0), tweeter = Driver(kTweeter, 600.0);
    const JunctionResult none = BestDelayAndPolarity(set, block, woofer, tweeter, hz, {});
    EXPECT_FALSE(none.ok);
    EXPECT_NE(none.error.find("give the band"), std::string::npos);
    const JunctionResult band = BestDelayAndPolarity(set, block, woofer, tweeter, hz, {1000.0, 4000.0, 2.0});
    EXPECT_TRUE(band.ok) << band.error;
    const JunctionResult falling =
        BestDelayAndPolarity(set, block, woofer, tweeter, hz, {4000.0, 1000.0, 2.0});
    EXPECT_EQ(falling.error, "the band must rise");
    const JunctionResult same = BestDelayAndPolarity(set, block, woofer, woofer, hz, {1000.0, 4000.0, 2.0});
    EXPECT_FALSE(same.ok);
}

} // namespace
