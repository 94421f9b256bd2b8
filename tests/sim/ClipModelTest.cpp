// The emulated amplifier's clip flags: which stages a set drives past full
// scale, and that the answers on the line follow the set it runs.
#include "ClipModel.h"
#include "AurivoxSim.h"

#include "../core/comm/LinkFixture.h"
#include "app/BlockBuilder.h"
#include "app/Defaults.h"
#include "comm/TargetOperations.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace sonalis;
using namespace sonalis::sim;

namespace {

// The editor's start-up set (gains: preamp -5 dB, input -12 dB, poweramp 2 dB, channels 0 dB).
ParameterSet StartupSet() {
    return StartupSets(0)[0];
}

TargetBlock Pack(const ParameterSet& set) {
    BilinearGenerator bilinear;
    return BuildTargetBlock(set, bilinear);
}

// An expected result can be written as a short list of indices, and a mismatch prints which flags
// differ. With only flags[3] set the result is {3}; an empty set means nothing clips.
std::set<std::size_t> Flagged(const ClipStatus& flags) {
    std::set<std::size_t> on;
    for (std::size_t i = 0; i < flags.size(); ++i)
        if (flags[i] != 0)
            on.insert(i);
    return on;
}

void PeakOn(OutputChannel& channel, std::uint16_t hz, float db, float q) {
    channel.filters[0] = FilterParams{kPeak, 0, hz, db, q, 0, {}};
}

} // namespace

TEST(ClipModelTest, StagesThatExceedFullScale) {
    // An empty function means no edit at that point, and a row that stops after four values runs
    // with the default tone.
    struct Case {
        const char* what;
        std::function<void(ParameterSet&)> editSet;
        std::function<void(TargetBlock&)> editBlock;
        std::set<std::size_t> flagged;
        TestTone tone = {};
    };
    const std::vector<Case> cases = {
        {"start-up set", {}, {}, {}},
        {"preamp 0 dB: the speaker inputs overdrive the converters",
         [](ParameterSet& s) { s.preampGain = 0; },
         {},
         {0, 1, 2, 3}},
        {"a hotter line-in tone overdrives its converters", {}, {}, {4, 5}, TestTone{3.0, 2.0}},
        {"+20 dB at 1 kHz on the input equaliser",
         [](ParameterSet& s) { s.inputEqBands[4].gain = 20.0f; },
         {},
         {8, 9, 10, 11, 12, 13, 32, 33}},
        {"the same with the input equaliser switched off",
         [](ParameterSet& s) { s.inputEqBands[4].gain = 20.0f; },
         [](TargetBlock& b) { b.input[0].eqBypass = b.input[1].eqBypass = 1; },
         {}},
        {"+18 dB channel gain on record 0 (channel 4)",
         [](ParameterSet& s) { s.outputs[0].volume = 18.0f; },
         {},
         {16, 32}},
        {"+6 dB peak behind +10 dB gain on record 5 (channel 6)",
         [](ParameterSet& s) {
             // The gain alone stays below full scale. The peak behind it makes 10 + 6 = 16 dB at
             // 60 Hz, so the filter stage is flagged (24 + record 5 = 29) and no gain stage is.
             s.outputs[5].volume = 10.0f;
             PeakOn(s.outputs[5], 60, 6.0f, 1.0f);
         },
         {},
         {29, 33}},
        {"a narrow boost between octaves is found by the sweep",
         [](ParameterSet& s) {
             // Gain and peak add up to 14 dB at 3100 Hz. With a Q of 10 the peak is only about
             // 3100 / 10 = 310 Hz wide, so checks at 2000 and 4000 Hz alone would miss it.
             s.outputs[4].volume = 6.0f;
             PeakOn(s.outputs[4], 3100, 8.0f, 10.0f);
         },
         {},
         {28, 32}},
        {"silenced and muted channels carry nothing",
         [](ParameterSet& s) {
             // Record 0 at 18 dB raises 16 and 32 in an earlier row, so the empty result shows
             // that the zero route takes its signal away.
             s.outputs[0].volume = s.outputs[2].volume = 18.0f;
             s.routing[0] = 0;
             s.outputs[2].mute = 1;
         },
         {},
         {}},
        {"channel 7 on line-out clips its output EQ but not the amplifier",
         [](ParameterSet& s) {
             s.outputs[7].volume = 10.0f;
             PeakOn(s.outputs[7], 1000, 6.0f, 1.0f);
             s.channels78Off = 1;
         },
         {},
         {31}},
        {"poweramp 3 dB lifts an output 2.5 dB below full scale over it",
         [](ParameterSet& s) {
             // From -2.5 dB the output reaches +0.5 dB with a poweramp gain of 3, but only -0.5 dB
             // with the start-up gain of 2, so this row and the next close in on the limit from
             // both sides.
             s.outputs[3].volume = 9.5f;
             s.powerampGain = 3;
         },
         {},
         {33}},
        {"poweramp 2 dB keeps the same output below it",
         [](ParameterSet& s) { s.outputs[3].volume = 9.5f; },
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParameterSet set = StartupSet();
        if (c.editSet)
            c.editSet(set);
        TargetBlock block = Pack(set);
        // This edit changes the packed block directly, so it has to come after Pack.
        if (c.editBlock)
            c.editBlock(block);
        EXPECT_EQ(Flagged(ClipFlagsOfBlock(block, c.tone)), c.flagged);
    }
}

class ClipFollowsSetTest : public linktest::SimLinkTest {};

TEST_F(ClipFollowsSetTest, AnswersFollowTheRunningSetUnlessFixed) {
    // Powered up, the amplifier runs its Default Set: nothing clips.
    auto answer = RequestClipStatus(link->endpoint);
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(Flagged(*answer).empty());

    ParameterSet hot = StartupSet();
    hot.outputs[0].volume = 18.0f;
    const TargetBlock hotBlock = Pack(hot);
    ASSERT_TRUE(SendLiveSet(link->endpoint, linktest::LiveMessageOf(hotBlock)));
    answer = RequestClipStatus(link->endpoint);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(Flagged(*answer), (std::set<std::size_t>{16, 32}));

    // A damaged live set does not reach the signal path.
    auto damaged = linktest::LiveMessageOf(Pack(StartupSet()));
    // Flips the first byte behind the block, so the block itself is intact but the message no
    // longer agrees with it. The transfer still succeeds. The start-up set inside would clip
    // nothing, so seeing 16 and 32 afterwards proves that the hot set is still running.
    damaged[kTargetBlockSize] ^= 0xFF;
    ASSERT_TRUE(SendLiveSet(link->endpoint, damaged));
    EXPECT_FALSE(sim.LiveSetIntact());
    EXPECT_EQ(Flagged(sim.ClipFlags()), (std::set<std::size_t>{16, 32}));

    // Fixed flags win until the amplifier is told to follow the set again.
    ClipStatus fixed{};
    // Flag 3 is not among those the running set raises, so the answer can only come from the fixed
    // flags.
    fixed[3] = 1;
    sim.SetClipFlags(fixed);
    answer = RequestClipStatus(link->endpoint);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(Flagged(*answer), (std::set<std::size_t>{3}));
    sim.FollowSetClipFlags();
    EXPECT_EQ(Flagged(sim.ClipFlags()), (std::set<std::size_t>{16, 32}));
}
