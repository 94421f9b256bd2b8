// The per-set undo history as a table of commits, undos and redos, with a clock
// the test moves, so merging is checked without waiting.
#include "app/SetHistory.h"
#include "app/Defaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using sonalis::CSetHistory;
using sonalis::kSetCount;
using sonalis::ParameterSet;

namespace {

class SetHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto start = sonalis::StartupSets(0);
        for (int s = 0; s < kSetCount; ++s)
            sets[s] = start[static_cast<std::size_t>(s)];
        history.Reset(sets);
    }
    // A user action on set `s`: change it, then commit as control `id` at time `now`.
    template <typename F> bool Edit(int s, int id, F&& change, const std::string& label = "edit") {
        change(sets[s]);
        return history.Commit(s, sets[s], id, label);
    }
    bool Same(const ParameterSet& a, const ParameterSet& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
    bool Restore(const ParameterSet* state, int s) {
        if (state == nullptr)
            return false;
        sets[s] = *state;
        return true;
    }

    std::chrono::steady_clock::time_point now{};
    ParameterSet sets[kSetCount]{};
    CSetHistory history{sonalis::kHistoryStepsPerSet, [this] { return now; }};
};

TEST_F(SetHistoryTest, UndoAndRedoRestoreEveryStateByteForByte) {
    // Each row: one user action of a different kind; the states before and after are kept.
    struct Row {
        const char* label;
        int control;
        void (*change)(ParameterSet&);
    };
    const Row rows[] = {
        {"Gain", 1225, [](ParameterSet& s) { s.inputGain = 4.5f; }},
        {"Reset", 1223,
         [](ParameterSet& s) {
             sonalis::WriteInputDefaults(s);
             s.inputGain = -2.0f;
         }},
        {"Many fields", 77,
         [](ParameterSet& s) {
             for (auto& out : s.outputs) {
                 out.filters[2].gain = -3.0f;
                 out.mute = 1;
             }
         }},
        {"Disable", 1345, [](ParameterSet& s) { s.compressor.compressorEnabled ^= 1; }},
    };
    std::vector<ParameterSet> states{sets[0]};
    for (const Row& row : rows) {
        now += 1s; // apart, so nothing merges
        ASSERT_TRUE(Edit(0, row.control, row.change, row.label)) << row.label;
        states.push_back(sets[0]);
    }
    ASSERT_EQ(history.UndoCount(0), std::size(rows));
    for (int step = static_cast<int>(std::size(rows)) - 1; step >= 0; --step) {
        EXPECT_EQ(history.UndoLabel(0), rows[step].label);
        ASSERT_TRUE(Restore(history.Undo(0), 0));
        EXPECT_TRUE(Same(sets[0], states[static_cast<std::size_t>(step)])) << rows[step].label;
        EXPECT_EQ(history.RedoLabel(0), rows[step].label);
    }
    EXPECT_FALSE(history.CanUndo(0));
    EXPECT_EQ(history.Undo(0), nullptr);
    EXPECT_EQ(history.UndoLabel(0), "");
    for (std::size_t step = 0; step < std::size(rows); ++step) {
        ASSERT_TRUE(Restore(history.Redo(0), 0));
        EXPECT_TRUE(Same(sets[0], states[step + 1])) << rows[step].label;
    }
    EXPECT_FALSE(history.CanRedo(0));
    EXPECT_EQ(history.Redo(0), nullptr);
}

TEST_F(SetHistoryTest, ACommitThatChangesNoByteIsNoStep) {
    EXPECT_FALSE(Edit(0, 5, [](ParameterSet&) {}));
    EXPECT_FALSE(history.CanUndo(0));
    // Writing the value that is already there is no step either.
    const float gain = sets[0].inputGain;
    EXPECT_FALSE(Edit(0, 5, [gain](ParameterSet& s) { s.inputGain = gain; }));
    EXPECT_FALSE(history.CanUndo(0));
    EXPECT_FALSE(history.Commit(-1, sets[0], 5, "x"));
    EXPECT_FALSE(history.Commit(kSetCount, sets[0], 5, "x"));
}

TEST_F(SetHistoryTest, RapidCommitsOfOneControlMergeWithinHalfASecond) {
    const ParameterSet start = sets[0];
    struct Row {
        std::chrono::milliseconds after; // since the previous commit
        int control;
        std::size_t stepsAfter;
    };
    const Row rows[] = {
        {1000ms, 10, 1}, // opens a step
        {100ms, 10, 1},  // joins it
        {500ms, 10, 1},  // still within half a second of the previous press
        {501ms, 10, 2},  // too late: a step of its own
        {10ms, 11, 3},   // another control
        {10ms, 10, 4},   // the first again, but another control came between
    };
    int value = 0;
    for (const Row& row : rows) {
        now += row.after;
        ASSERT_TRUE(Edit(0, row.control, [&](ParameterSet& s) { s.gainDetectionLevel = ++value; }));
        EXPECT_EQ(history.UndoCount(0), row.stepsAfter) << value;
    }
    // One undo takes the whole first run back.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(Restore(history.Undo(0), 0));
    EXPECT_TRUE(Same(sets[0], start));
}

TEST_F(SetHistoryTest, AMergedRunThatReturnsToItsStartLeavesNoStep) {
    now += 1s;
    ASSERT_TRUE(Edit(0, 1345, [](ParameterSet& s) { s.compressor.compressorEnabled ^= 1; }));
    now += 200ms;
    ASSERT_TRUE(Edit(0, 1345, [](ParameterSet& s) { s.compressor.compressorEnabled ^= 1; }));
    EXPECT_FALSE(history.CanUndo(0));
    // The third press opens a fresh step.
    now += 100ms;
    ASSERT_TRUE(Edit(0, 1345, [](ParameterSet& s) { s.compressor.compressorEnabled ^= 1; }));
    EXPECT_EQ(history.UndoCount(0), 1u);
}

TEST_F(SetHistoryTest, AfterAnUndoTheSameControlOpensAStepOfItsOwnAndRedoIsGone) {
    const float start = sets[0].inputGain;
    now += 1s;
    ASSERT_TRUE(Edit(0, 10, [](ParameterSet& s) { s.inputGain = 1.0f; }));
    now += 10ms;
    ASSERT_TRUE(Edit(0, 10, [](ParameterSet& s) { s.inputGain = 2.0f; }));
    ASSERT_TRUE(Restore(history.Undo(0), 0));
    EXPECT_EQ(sets[0].inputGain, start);
    ASSERT_TRUE(history.CanRedo(0));
    now += 10ms;
    ASSERT_TRUE(Edit(0, 10, [](ParameterSet& s) { s.inputGain = 3.0f; }));
    EXPECT_FALSE(history.CanRedo(0)); // a new edit drops what could have been redone
    now += 10ms;
    ASSERT_TRUE(Edit(0, 10, [](ParameterSet& s) { s.inputGain = 4.0f; }));
    EXPECT_EQ(history.UndoCount(0), 1u); // merged with the edit right after the undo, not before it
    ASSERT_TRUE(Restore(history.Undo(0), 0));
    EXPECT_EQ(sets[0].inputGain, start);
}

TEST_F(SetHistoryTest, EachSetKeepsItsOwnHistory) {
    const float start = sets[2].inputGain;
    now += 1s;
    ASSERT_TRUE(Edit(
        0, 10, [](ParameterSet& s) { s.inputGain = 1.0f; }, "zero"));
    ASSERT_TRUE(Edit(
        2, 10, [](ParameterSet& s) { s.inputGain = 2.0f; }, "two"));
    ASSERT_TRUE(Edit(
        2, 11, [](ParameterSet& s) { s.preampGain = -5; }, "two b"));
    EXPECT_EQ(history.UndoCount(0), 1u);
    EXPECT_EQ(history.UndoCount(2), 2u);
    EXPECT_FALSE(history.CanUndo(1));
    EXPECT_EQ(history.UndoLabel(2), "two b");
    ASSERT_TRUE(Restore(history.Undo(2), 2));
    ASSERT_TRUE(Restore(history.Undo(2), 2));
    EXPECT_EQ(sets[2].inputGain, start);
    EXPECT_EQ(sets[0].inputGain, 1.0f); // untouched
    EXPECT_EQ(history.UndoLabel(0), "zero");
}

TEST_F(SetHistoryTest, TheHistoryIsCappedOldestFirst) {
    CSetHistory small(3, [this] { return now; });
    small.Reset(sets);
    for (int i = 1; i <= 5; ++i) {
        now += 1s;
        sets[1].gainDetectionLevel = i;
        ASSERT_TRUE(small.Commit(1, sets[1], 10, "step " + std::to_string(i)));
    }
    EXPECT_EQ(small.UndoCount(1), 3u);
    int undone = 0;
    while (Restore(small.Undo(1), 1))
        ++undone;
    EXPECT_EQ(undone, 3);
    EXPECT_EQ(sets[1].gainDetectionLevel, 2); // steps 1 and 2 fell off the end
    EXPECT_EQ(small.RedoLabel(1), "step 3");
}

TEST_F(SetHistoryTest, ModifiedComparesWithTheSavedStateSoUndoingBackClearsIt) {
    EXPECT_FALSE(history.Modified(sets));
    now += 1s;
    ASSERT_TRUE(Edit(0, 10, [](ParameterSet& s) { s.inputGain = 1.0f; }));
    EXPECT_TRUE(history.Modified(sets));
    ASSERT_TRUE(Restore(history.Undo(0), 0));
    EXPECT_FALSE(history.Modified(sets));
    ASSERT_TRUE(Restore(history.Redo(0), 0));
    EXPECT_TRUE(history.Modified(sets));
    history.MarkSaved(sets);
    EXPECT_FALSE(history.Modified(sets));
    ASSERT_TRUE(Restore(history.Undo(0), 0));
    EXPECT_TRUE(history.Modified(sets)); // back before the save is a change again

    // A reset starts afresh: nothing to undo, and the sets as given are saved.
    sets[3].inputGain = 9.0f;
    history.Reset(sets);
    EXPECT_FALSE(history.Modified(sets));
    for (int s = 0; s < kSetCount; ++s) {
        EXPECT_FALSE(history.CanUndo(s));
        EXPECT_FALSE(history.CanRedo(s));
        EXPECT_TRUE(Same(history.Committed(s), sets[s]));
    }
}

} // namespace

// Steps keep only the bytes that differ; undoing and redoing through a long history of
// scattered edits (single bytes, neighbouring runs, whole regions) restores every state.
TEST_F(SetHistoryTest, ScatteredEditsComeBackByteForByte) {
    std::mt19937 rng(4242);
    std::uniform_int_distribution<std::size_t> offset(0, sizeof(ParameterSet) - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> shape(0, 3);
    std::vector<ParameterSet> states{sets[2]};
    for (int edit = 0; edit < 400; ++edit) {
        auto* bytes = reinterpret_cast<unsigned char*>(&sets[2]);
        const std::size_t at = offset(rng);
        switch (shape(rng)) {
        case 0:
            bytes[at] = static_cast<unsigned char>(byte(rng));
            break;
        case 1: // two changes a few bytes apart
            bytes[at] ^= 0x5A;
            bytes[(at + 3) % sizeof(ParameterSet)] ^= 0xA5;
            break;
        case 2: // a region, up to the end of the record
            for (std::size_t i = at; i < std::min(sizeof(ParameterSet), at + 200); ++i)
                bytes[i] = static_cast<unsigned char>(byte(rng));
            break;
        default: // the first and the last byte
            bytes[0] ^= 1;
            bytes[sizeof(ParameterSet) - 1] ^= 1;
            break;
        }
        now += 1s;
        if (history.Commit(2, sets[2], edit % 3 + 1, "edit"))
            states.push_back(sets[2]);
    }
    ASSERT_EQ(history.UndoCount(2), states.size() - 1);
    for (std::size_t k = states.size() - 1; k > 0; --k) {
        ASSERT_TRUE(Restore(history.Undo(2), 2));
        ASSERT_TRUE(Same(sets[2], states[k - 1])) << k;
    }
    for (std::size_t k = 1; k < states.size(); ++k) {
        ASSERT_TRUE(Restore(history.Redo(2), 2));
        ASSERT_TRUE(Same(sets[2], states[k])) << k;
    }
    EXPECT_TRUE(Same(history.Committed(2), sets[2]));
}
