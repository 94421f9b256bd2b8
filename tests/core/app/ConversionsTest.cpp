/*
 * Drives the model's setters and checks the places an edit can reach: the current parameter set,
 * the packed block, the changed mark and the curve sink. The fixture supplies the model as app, a
 * recording sink as curves and the collected warnings. Per-channel setters work on the selected
 * records, so those tests call Select first, and ClearChanged is used where an earlier call may
 * have marked already. Several tests finish by packing the current set afresh with
 * BuildTargetBlock and comparing it with the block that the setters updated piece by piece.
 */
#include "../../support/ModelState.h"
#include "ModelFixture.h"

#include "app/Encoding.h"

using namespace sonalis;

// Gain and volume are added for the block: 10 + 10 = 20, which is over the limit, so the packed
// code holds the clamped total while the set keeps the volume of 10 as entered.
TEST_F(ModelTest, VolumeSendsTheClampedTotalButKeepsTheValue) {
    Select({2}); // list entry 2 -> record 0
    ChangeCurrentSet(*app, [&](sonalis::ParameterSet& s) { s.outputs[0].outputGain = 10.0f; });
    app->SetVolume(10.0f, Notify::Mark);
    EXPECT_FLOAT_EQ(app->current().outputs[0].volume, 10.0f);
    EXPECT_EQ(app->block().outputs[0].gainCode, 133266164u);
    EXPECT_EQ(app->blockChanged(), 1);
}

TEST_F(ModelTest, NotifyRuleMarksOnlyOnTheFinalValue) {
    // List entries are not record numbers. The pairs used in these tests are 0 to 7, 1 to 3, 2 to
    // 0, 3 to 4, 4 to 1, 5 to 5 and 6 to 2.
    Select({0, 4}); // records 7 and 1
    app->SetDelay(2.0f, Notify::Quiet);
    EXPECT_EQ(app->blockChanged(), 0);
    // The delay is in milliseconds and the block counts samples at 49.5 kHz: 2.0 x 49.5 = 99. The
    // value is in the block already, although the quiet call left the mark clear.
    EXPECT_EQ(app->block().outputs[7].delaySamples, 99u);
    EXPECT_EQ(app->block().outputs[1].delaySamples, 99u);
    EXPECT_EQ(app->block().outputs[0].delaySamples, 0u);
    app->SetDelay(2.0f, Notify::Mark);
    EXPECT_EQ(app->blockChanged(), 1);
}

TEST_F(ModelTest, GroupOperationsAlwaysMarkAndAddToTheChannelValue) {
    // The channel's own delay is put into the set directly. SetOutputDelay then adds the group's
    // value to it: (1.0 + 1.0) ms x 49.5 = 99 samples.
    ChangeCurrentSet(*app, [&](sonalis::ParameterSet& s) { s.outputs[3].delay = 1.0f; });
    app->SetOutputDelay(3, 1.0f);
    EXPECT_EQ(app->block().outputs[3].delaySamples, 99u);
    EXPECT_EQ(app->blockChanged(), 1);
    app->ClearChanged();
    app->SetOutputGain(3, -3.0f);
    EXPECT_EQ(app->blockChanged(), 1);
    EXPECT_EQ(app->block().outputs[3].gainCode, GainTable()[90].factor); // -3 dB
}

TEST_F(ModelTest, FilterDragRedesignsEveryStepAndMarksOnRelease) {
    Select({1, 5}); // records 3 and 5
    app->SetFilterBypass(2, false);
    // Switching the bypass marks the block, so the mark is cleared before the quiet drag step is
    // checked.
    app->ClearChanged();
    const int callsBefore = curves.outputCalls;
    const TargetBlock before = app->block();
    app->SetFilterGain(2, 6.0f, Notify::Quiet);
    EXPECT_EQ(app->blockChanged(), 0);
    EXPECT_FALSE(SameBytes(before, app->block()));
    for (int r : {3, 5}) {
        EXPECT_FLOAT_EQ(app->current().outputs[r].filters[2].gain, 6.0f);
        EXPECT_FLOAT_EQ(app->block().outputs[r].filters[2].gain, 6.0f);
        EXPECT_EQ(app->block().outputs[r].filterCoefficients[2], app->filterCoefficients(r, 2));
        EXPECT_NE(app->filterCoefficients(r, 2), before.outputs[r].filterCoefficients[2]);
    }
    // Two records were edited but only one curve was drawn, with the second of them remembered as
    // the last record.
    EXPECT_EQ(app->lastRecord(), 5);
    EXPECT_EQ(curves.outputCalls, callsBefore + 1);
    // A 6 dB peak at 500 Hz shows up in the plotted curve.
    const auto& f = curves.last.frequencyHz;
    const auto peak = std::max_element(curves.last.gainDb.begin(), curves.last.gainDb.end());
    EXPECT_NEAR(*peak, 6.0, 0.3);
    EXPECT_NEAR(f[static_cast<std::size_t>(peak - curves.last.gainDb.begin())], 500.0, 30.0);

    app->SetFilterFrequency(2, 700, Notify::Quiet);
    EXPECT_EQ(app->blockChanged(), 0);
    EXPECT_EQ(app->block().outputs[3].filters[2].frequency, 700);
    app->SetFilterFrequency(2, 700, Notify::Mark);
    EXPECT_EQ(app->blockChanged(), 1);
    // Three filter calls make three drawings: the closing SetFilterFrequency repeats 700 and still
    // redraws, unlike an unchanged crossover.
    EXPECT_EQ(curves.outputCalls, callsBefore + 3);
}

TEST_F(ModelTest, CurveShowsOnlyFiltersAndCrossoversThatAreOn) {
    Select({2});                               // record 0
    app->SetFilterGain(0, 9.0f, Notify::Mark); // still bypassed: flat
    const auto peakOf = [&] {
        return *std::max_element(curves.last.gainDb.begin(), curves.last.gainDb.end());
    };
    EXPECT_NEAR(peakOf(), 0.0, 1e-3);
    app->SetFilterBypass(0, false);
    EXPECT_NEAR(peakOf(), 9.0, 0.3);
    app->SetFilterBypass(0, true);
    EXPECT_NEAR(peakOf(), 0.0, 1e-3);
    // A crossover switched on with an unchanged design still redraws.
    app->SetCrossover(1, kLowPass, 2, false);
    app->SetCrossoverFrequency(1, 1000, Notify::Mark);
    const int calls = curves.outputCalls;
    app->SetCrossover(1, kLowPass, 2, true);
    EXPECT_EQ(curves.outputCalls, calls + 1);
    EXPECT_LT(curves.last.gainDb.back(), -20.0);
}

TEST_F(ModelTest, OrderFourCrossoverIsItsSectionRunTwice) {
    Select({2}); // record 0
    // The corner set here as 1000 Hz is looked up below at 1000 x 49500 / 44100, about 1122 Hz,
    // and the point two octaves higher at about 4490 Hz.
    app->SetCrossoverFrequency(1, 1000, Notify::Mark);
    app->SetCrossover(1, kLowPass, 2, true);
    // The crossover is designed at 44.1 kHz and plotted at 49.5 kHz, which moves the corner.
    EXPECT_NEAR(curves.gainAt(1000.0 * 49500.0 / 44100.0), -3.0, 0.2);
    // A copy is needed, as the next drawing replaces curves.last.
    const sonalis::ResponseCurve second = curves.last;
    const int calls = curves.outputCalls;
    // The same design with order 4: the words do not change, the curve does.
    app->SetCrossover(1, kLowPass, 4, true);
    EXPECT_EQ(curves.outputCalls, calls + 1);
    const sonalis::ResponseCurve fourth = curves.last;
    // Running a section twice squares its magnitude, which doubles the decibels at every point: -3
    // dB at the corner becomes -6 dB, and -24 dB becomes -48 dB.
    for (std::size_t k = 0; k < sonalis::kCurvePoints; ++k)
        ASSERT_NEAR(fourth.gainDb[k], 2.0 * second.gainDb[k], 1e-9) << second.frequencyHz[k];
    // 24 dB per octave: two octaves above the corner the order-2 section gives about -24 dB.
    EXPECT_NEAR(curves.gainAt(4000.0 * 49500.0 / 44100.0), -48.0, 2.0);
    // Off, the order no longer matters; back on at order 2, the curve is the single section.
    app->SetCrossover(1, kLowPass, 4, false);
    EXPECT_NEAR(curves.peak(), 0.0, 1e-3);
    app->SetCrossover(1, kLowPass, 2, true);
    EXPECT_EQ(curves.last.gainDb, second.gainDb);
}

TEST_F(ModelTest, KindBypassPhaseAndLimiterAlwaysMark) {
    Select({2});
    // Each step runs on a cleared mark, so a mark left by the step before cannot hide a missing
    // one. The steps share one model, which is why their combined result can be checked after the
    // loop.
    struct Step {
        const char* name;
        std::function<void()> run;
    } steps[] = {
        {"kind", [&] { app->SetFilterKind(0, kLowShelf); }},
        {"bypass", [&] { app->SetFilterBypass(0, false); }},
        {"phase touched", [&] { app->TouchInvertPhase(); }},
        {"limiter on", [&] { app->SetLimiterEnabled(true); }},
    };
    for (auto& s : steps) {
        app->ClearChanged();
        s.run();
        EXPECT_EQ(app->blockChanged(), 1) << s.name;
    }
    EXPECT_EQ(app->current().outputs[0].filters[0].kind, kLowShelf);
    EXPECT_EQ(app->block().outputs[0].filters[0].bypass, 0);
    EXPECT_EQ(app->current().outputs[0].invertPhase, 0); // a touch changes nothing
    EXPECT_EQ(app->block().outputs[0].invertPhase, 0);
}

TEST_F(ModelTest, OneRecordsPolarityIsSetWhateverIsSelected) {
    Select({2});
    app->ClearChanged();
    // Record 5 is addressed directly, while the selection is list entry 2, which is record 0.
    app->SetRecordInvertPhase(5, true);
    EXPECT_EQ(app->blockChanged(), 1);
    EXPECT_EQ(app->current().outputs[5].invertPhase, 1);
    EXPECT_EQ(app->current().outputs[2].invertPhase, 0);
    const TargetBlock expected = BuildTargetBlock(app->current(), app->generator());
    EXPECT_TRUE(SameBytes(expected, app->block())) << FirstDifference(expected, app->block());
    app->SetRecordInvertPhase(5, false);
    EXPECT_EQ(app->block().outputs[5].invertPhase, 0);
}

TEST_F(ModelTest, LimiterSettersWriteSetAndBlockOfEverySelectedRecord) {
    Select({0, 1, 2});
    // Record 7's limiter is switched off in both copies first, so the 1 expected below shows that
    // SetLimiterEnabled wrote both.
    ChangeCurrentSet(*app, [&](sonalis::ParameterSet& s) { s.limiters[7].enabled = 0; });
    ChangeBlock(*app, [&](sonalis::TargetBlock& b) { b.limiters[7].enabled = 0; });
    app->SetLimiterEnabled(true);
    app->SetLimiterGain(-33);
    app->SetLimiterActivateLevel(-120);
    app->SetLimiterDeactivateLevel(-150);
    app->SetLimiterAttackTime(12);
    app->SetLimiterReleaseTime(400);
    for (int r : {7, 3, 0}) {
        // The inner loop holds the set's copy and the block's copy to the same values, so a setter
        // that updated only one of them would fail here.
        for (const LimiterParams* l : {&app->current().limiters[r], &app->block().limiters[r]}) {
            EXPECT_EQ(l->enabled, 1);
            EXPECT_EQ(l->gain, -33);
            EXPECT_EQ(l->activateLevel, -120);
            EXPECT_EQ(l->deactivateLevel, -150);
            EXPECT_EQ(l->attackTime, 12);
            EXPECT_EQ(l->releaseTime, 400);
        }
    }
    EXPECT_EQ(app->block().limiters[4].gain, -60); // not selected
    app->SetLimiterEnabled(false);
    EXPECT_EQ(app->block().limiters[0].enabled, 0);
    EXPECT_EQ(app->current().limiters[0].enabled, 0);
}

TEST_F(ModelTest, NoSelectionWritesNothingButStillMarksAndRedrawsTheRememberedRecord) {
    Select({6}); // record 2
    app->SetFilterGain(0, 3.0f, Notify::Mark);
    const TargetBlock before = app->block();
    app->SelectChannels(0);
    app->ClearChanged();
    app->SetFilterGain(0, -9.0f, Notify::Mark);
    EXPECT_TRUE(SameBytes(before, app->block())) << FirstDifference(before, app->block());
    EXPECT_EQ(app->blockChanged(), 1);
    EXPECT_EQ(app->lastRecord(), 2);
    // One drawing comes from the edit to 3.0 and one from the edit to -9.0, which had no record to
    // write to.
    EXPECT_EQ(curves.outputCalls, 2);
}

TEST_F(ModelTest, CrossoverCurveRedrawsOnlyWhenCoefficientsChange) {
    Select({3}); // record 4
    app->SetCrossover(0, kHighPass, 2, true);
    EXPECT_EQ(app->blockChanged(), 1);
    const int afterFirst = curves.outputCalls;
    EXPECT_EQ(afterFirst, 1);
    EXPECT_EQ(app->curveDirty(), 0);
    app->SetCrossover(0, kHighPass, 2, true); // same design: no redraw
    EXPECT_EQ(curves.outputCalls, afterFirst);
    app->ClearChanged();
    // A new frequency changes the coefficients and so redraws, quiet or not; Quiet holds back only
    // the mark.
    app->SetCrossoverFrequency(0, 300, Notify::Quiet);
    EXPECT_EQ(curves.outputCalls, afterFirst + 1);
    EXPECT_EQ(app->blockChanged(), 0);
    EXPECT_EQ(app->block().outputs[4].crossovers[0].frequency, 300);
    EXPECT_EQ(app->block().outputs[4].crossoverCoefficients[0], app->crossoverCoefficients(4, 0));
    // The same frequency again still marks: the mark follows the notify argument and not whether
    // the value moved.
    app->SetCrossoverFrequency(0, 300, Notify::Mark);
    EXPECT_EQ(app->blockChanged(), 1);
}

TEST_F(ModelTest, InputFilterGainGoesToBothCopiesAsWholeDecibels) {
    app->SetInputFilterGain(10, -4.7f, Notify::Quiet); // bass
    app->SetInputFilterGain(4, 9.9f, Notify::Mark);    // band 4 (1 kHz)
    // The fraction is cut off toward zero, not rounded: -4.7 becomes -4 and 9.9 becomes 9. The set
    // keeps the exact gains.
    EXPECT_EQ(app->block().input[0].filterGains[0], -4);
    EXPECT_EQ(app->block().input[1].filterGains[0], -4);
    // The block keeps the extra filters ahead of the bands, so band 4 is at 3 + 4 = 7, whereas the
    // setter counts the bands first and reaches the first extra filter at index 10.
    EXPECT_EQ(app->block().input[0].filterGains[3 + 4], 9);
    EXPECT_EQ(app->block().input[1].filterGains[3 + 4], 9);
    EXPECT_FLOAT_EQ(app->current().inputExtraFilters[0].gain, -4.7f);
    EXPECT_FLOAT_EQ(app->current().inputEqBands[4].gain, 9.9f);
    EXPECT_EQ(app->blockChanged(), 1);
    EXPECT_EQ(curves.inputCalls, 2);
}

TEST_F(ModelTest, InitInputFilterWritesSlotZeroOnlyAndFlagsTheCurve) {
    // Set 2 is made current so that a write to slot 0 can be told from a write to the current set.
    app->SelectSet(2);
    const TargetBlock before = app->block();
    app->InitInputFilter(0, 5.0f);
    EXPECT_FLOAT_EQ(app->sets()[0].inputEqBands[0].gain, 5.0f);
    EXPECT_FLOAT_EQ(app->sets()[2].inputEqBands[0].gain, 0.0f);
    EXPECT_TRUE(SameBytes(before, app->block()));
    EXPECT_EQ(app->blockChanged(), 0);
    EXPECT_EQ(app->curveDirty(), 1);
    EXPECT_EQ(app->inputCurveCache(0), app->inputCoefficients(0));
}

TEST_F(ModelTest, TurnOffDelayWritesMillisecondsAndSamples) {
    app->SetTurnOffDelay(100);
    EXPECT_EQ(app->current().turnOffDelay, 100);
    EXPECT_EQ(app->block().turnOffDelayMs, 100);
    // 100 ms x 49.5 samples per millisecond = 4950.
    EXPECT_EQ(app->block().turnOffDelaySamples, 4950);
    EXPECT_EQ(app->blockChanged(), 1);
}

TEST_F(ModelTest, UnstableDesignWarnsOncePerGeneratorAndKeepsGoing) {
    Select({2});
    // A huge low-shelf boost at a high corner drives b0/8 out of range.
    app->SetFilterKind(0, kLowShelf);
    app->SetFilterFrequency(0, 20000, Notify::Mark);
    app->SetFilterGain(0, 60.0f, Notify::Mark);
    // The change from 60 to 59 is a further edit of the same filter, and it must not warn a second
    // time.
    app->SetFilterGain(0, 59.0f, Notify::Mark);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], std::string(kUnstableFilterWarning));
    // The warning does not stop the edit: the block still receives the coefficients the model
    // holds.
    EXPECT_EQ(app->block().outputs[0].filterCoefficients[0], app->filterCoefficients(0, 0));
}

TEST_F(ModelTest, BlockAfterEditsMatchesBuildTargetBlockOfTheSet) {
    Select({0, 3, 6});
    app->SetVolume(-2.5f, Notify::Mark);
    app->SetDelay(1.3f, Notify::Mark);
    app->SetFilterBypass(4, false);
    app->SetFilterGain(4, -7.5f, Notify::Mark);
    app->SetFilterQuality(4, 2.2f, Notify::Mark);
    app->SetCrossover(1, kLowPass, 4, true);
    app->SetCrossoverFrequency(1, 3500, Notify::Mark);
    app->SetLimiterActivateLevel(-40);
    app->SetOutputGain(5, 1.5f);
    app->SetTurnOffDelay(40);
    app->SetInvertPhase(true);
    app->TouchInvertPhase();
    for (int i = 0; i < kInputFilterCount; ++i)
        app->SetInputFilterGain(i, static_cast<float>(i) - 6.0f, Notify::Mark);
    const TargetBlock expected = BuildTargetBlock(app->current(), app->generator());
    EXPECT_TRUE(SameBytes(expected, app->block())) << FirstDifference(expected, app->block());
}

// The operations the view and the pages use instead of writing fields: each keeps the
// block equal to the current set packed, and only what the amplifier hears is marked.
TEST_F(ModelTest, SelectionNameGroupAndWholeSetOperations) {
    app->SetOutputGroup(2, CSonalisApp::GroupKind::Gain, 'C');
    app->SetOutputGroup(2, CSonalisApp::GroupKind::Delay, 'D');
    EXPECT_EQ(app->current().outputs[2].outputGainGroup, std::uint32_t{'C'});
    EXPECT_EQ(app->block().outputDelayGroup[2], std::uint8_t{'D'});
    EXPECT_EQ(app->blockChanged(), 0); // a letter only ties columns together

    app->SetDescription(u"Club");
    EXPECT_EQ(std::u16string(app->current().description), u"Club");

    ParameterSet other = app->set(3);
    other.outputs[0].volume = -7.0f;
    app->ReplaceSet(3, other);
    EXPECT_FLOAT_EQ(app->set(3).outputs[0].volume, -7.0f);
    EXPECT_NE(app->current().outputs[0].volume, -7.0f); // the current set is untouched
    app->SetTransform(Transform::Mixed);
    app->SetTransform(static_cast<Transform>(kTransformCount)); // out of range is refused
    EXPECT_EQ(app->transform(), Transform::Mixed);
    EXPECT_EQ(TransformAt(1), Transform::MatchedZ);
    for (const int index : {-1, kTransformCount})
        EXPECT_FALSE(TransformAt(index)) << index;
    app->SelectSet(3);
    // Set 3 is current now, so the rebuild has to bring its volume of -7 into the block.
    app->RebuildBlockFromSet();
    EXPECT_EQ(app->currentSet(), 3);
    // 0x81 is a mask with bits 0 and 7 set. Selecting must leave the block alone, which the
    // comparison below confirms.
    app->SelectChannels(0x81);
    EXPECT_EQ(app->selectedChannels(), 0x81);
    const TargetBlock expected = BuildTargetBlock(app->current(), app->generator());
    EXPECT_TRUE(SameBytes(expected, app->block())) << FirstDifference(expected, app->block());
}

TEST_F(ModelTest, MuteWritesSetAndBlockAndMarksOnlyInLiveMode) {
    app->SetMute(3, true); // "Channel 5"
    EXPECT_EQ(app->current().outputs[3].mute, 1);
    EXPECT_EQ(app->block().outputs[3].mute, 1);
    EXPECT_EQ(app->blockChanged(), 0);
    app->SetLiveMode(true);
    app->ClearChanged(); // switching on sends the block at once
    app->SetMute(3, false);
    EXPECT_EQ(app->block().outputs[3].mute, 0);
    EXPECT_EQ(app->blockChanged(), 1);
}

// While every page shows a whole set the curves are held back: one drawing per
// chain at the release, the chain asked for last drawn last; nested holds wait
// for the outermost.
TEST_F(ModelTest, HeldCurvesAreDrawnOnceEachWhenReleased) {
    app->HoldCurves();
    app->UpdateOutputEqGraph(2);
    app->UpdateInputEqGraph();
    app->HoldCurves();
    app->UpdateOutputEqGraph(3);
    // This closes the inner hold only, so the count of drawings must still be zero.
    app->ReleaseCurves();
    EXPECT_EQ(curves.inputCalls + curves.outputCalls, 0);
    app->ReleaseCurves();
    EXPECT_EQ(curves.inputCalls, 1);
    // Two output requests were held, with 2 and 3, and they merge into one drawing.
    EXPECT_EQ(curves.outputCalls, 1);
    EXPECT_EQ(curves.lastChain, sonalis::ICurveSink::Chain::Output);

    app->HoldCurves();
    // The chains are asked for in the opposite order this time, so the input chain must be drawn
    // last.
    app->UpdateOutputEqGraph(3);
    app->UpdateInputEqGraph();
    app->ReleaseCurves();
    EXPECT_EQ(curves.lastChain, sonalis::ICurveSink::Chain::Input);
    app->ReleaseCurves(); // an unmatched release changes nothing
    app->UpdateInputEqGraph();
    // The count is one from each of the two holds and one from this direct update.
    EXPECT_EQ(curves.inputCalls, 3); // drawn at once without a hold
}

// The plot draws the channels as played from the block and reads the model's magnitude curve
// only now and then (before a tab is chosen): a curve read after edits it did not read is
// that of the chain as it stands, whichever sections changed in between.
TEST_F(ModelTest, MagnitudeCurveReadAfterUnreadEditsIsTheChainsOwn) {
    // Sink that asks for the curve on every third call only. The curve is handed over when get is
    // called, so the calls in between leave the model with edits whose curve was not read.
    struct Sometimes : sonalis::ICurveSink {
        int calls = 0;
        int readEvery = 3;
        sonalis::ResponseCurve last{};
        void ShowResponse(Chain, const sonalis::CurveOnRequest& curve) override {
            if (++calls % readEvery == 0)
                last = curve.get();
        }
    } sink;
    app->SetCurveSink(&sink);
    Select({2});
    const int record = app->lastRecord();
    const auto edits = std::vector<std::pair<int, float>>{{0, 6}, {1, -4}, {0, 3}, {2, 9}, {2, 8.5f},
                                                          {2, 8}, {5, -3}, {3, 1}, {3, 2}, {4, -12}};
    int checked = 0;
    for (std::size_t i = 0; i < edits.size(); ++i) {
        app->SetFilterBypass(edits[i].first, false);
        app->SetFilterGain(edits[i].first, edits[i].second, sonalis::Notify::Quiet);
        // Compare only when the newest call was one that read; otherwise last belongs to an
        // earlier state of the chain. With two calls per edit the counter goes 2, 4, 6 and so on,
        // and the reads at 6, 12 and 18 are the ones checked.
        if (sink.calls % sink.readEvery != 0)
            continue;
        // The expected curve is worked out from the current parameters and coefficients, with no
        // use of a curve drawn earlier.
        const sonalis::ChannelSections chain =
            sonalis::ActiveOutputSections(app->current().outputs[record], app->filterCoefficients(record),
                                          app->crossoverCoefficients(record));
        sonalis::ResponseCurve expected;
        sonalis::ComputeResponse(chain.span(), expected);
        for (std::size_t k = 0; k < sonalis::kCurvePoints; k += 7)
            ASSERT_NEAR(sink.last.gainDb[k], expected.gainDb[k], 1e-9) << "edit " << i << ", point " << k;
        ++checked;
    }
    EXPECT_GE(sink.calls, static_cast<int>(edits.size()));
    // Guards against a loop that skipped its way through and compared too little.
    EXPECT_GE(checked, 3);
    // The local sink ends with this test, so the model is pointed back at the fixture's.
    app->SetCurveSink(&curves);
}
