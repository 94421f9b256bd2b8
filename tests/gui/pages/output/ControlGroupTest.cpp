// The group rules of the "Output Group" page without a window: columns are
// plain members holding a slider position, so every case is one table row.
#include "pages/output/ControlGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Marks a column without a group letter. Two columns that both hold it do not count as sharing a
// letter: sliding the first of three such columns to 50 leaves the other two at 0.
constexpr int kNone = -1;
using Column8 = std::array<int, 8>;

// A column: a slider limited to its range, an edit holding a typed scaled value, a letter.
struct FakeMember final : IGroupMember {
    // The range is given in slider positions, which are negated scaled values, so the caller
    // passes the negated maximum as the low end. For -6 to 18 with scale 10 that is -180 to 60.
    FakeMember(int low, int high, int letter, const std::uint8_t& busy)
        : lo(low), hi(high), group(letter), busy_(busy) {}
    std::int32_t Position() const override { return position; }
    // The flag is recorded before the callback runs, so a callback that calls back into a
    // container cannot disturb the value noted for this move.
    void MoveTo(std::int32_t p) override {
        position = std::clamp(p, lo, hi);
        ++moves;
        busySeen.push_back(busy_);
        if (onMove)
            onMove();
    }
    void ShowSlider() override {
        ++shown;
        if (onShow)
            onShow();
    }
    // Negates the typed scaled value into a position and limits it: 250 typed with a low end of
    // -180 gives position -180, which reads back as 180. It counts no move and runs no callback.
    void TakeEdit() override { position = std::clamp(-typed, lo, hi); }
    int Group() const override { return group; }

    // Negated scaled value: 3.0 dB is scaled 30 and position -30.
    int position = 0;
    int lo, hi, group;
    int typed = 0; // scaled value in the edit
    int moves = 0, shown = 0;
    std::vector<std::uint8_t> busySeen;
    std::function<void()> onMove;
    std::function<void()> onShow;

private:
    // Refers to the same byte the container is given, so that byte has to outlive the member.
    const std::uint8_t& busy_;
};

// Eight fake columns in a real container, with counters for what the container reports through its
// shift callback. That callback captures this, so a Group has to stay where it was constructed.
struct Group {
    explicit Group(const Column8& letters, const Column8& start, std::uint8_t& busy, int minValue = -6,
                   int maxValue = 18)
        : container(minValue, maxValue, 10, busy) {
        for (int e = 0; e < 8; ++e) {
            auto m =
                std::make_unique<FakeMember>(-container.maxScaled, -container.minScaled, letters[e], busy);
            // Set directly instead of through MoveTo, so the move counter and the recorded flags
            // start out empty.
            m->position = -start[e];
            // The plain pointer is taken before ownership passes to the container; it stays usable
            // because the container lives as long as this struct.
            members[e] = m.get();
            EXPECT_TRUE(container.Add(std::move(m)));
            // Makes the start value the one later changes are measured from. Without it, a row
            // starting at 20 and sliding to 50 could not expect its partner to move by just 30.
            container.MemberLoaded(e);
        }
        container.onShifted = [this](int j, float value) {
            ++stores[j];
            storedValues[j] = value;
        };
    }
    // Turns positions back into scaled values, so results compare directly with the table.
    Column8 values() const {
        Column8 out{};
        for (int e = 0; e < 8; ++e)
            out[e] = -members[e]->position;
        return out;
    }
    ControlGroup container;
    std::array<FakeMember*, 8> members{};
    Column8 stores{};
    std::array<float, 8> storedValues{};
};

// Slide changes the position before the container is told; Type fills the edit and leaves the
// position to the container.
enum class Op { Slide, Type };

struct Case {
    const char* name;
    Column8 letters;
    Column8 start; // scaled values (tenths of a dB)
    Op op;
    int member;
    int to;          // scaled value the slider is moved to / the edit holds
    int returned;    // scaled value the operation returns
    Column8 end;     // scaled values afterwards
    // The acting member's own entry is 0 in each row, since it is the source of the shift and not
    // a target.
    Column8 shifted; // times each member was moved and stored by the shift
};

// A slide that would push a partner out of range is refused whole, while a typed value is cut to
// the room left. With partners at 160 and 170 and a top of 180, the room is 20 and 10, so typing
// 30 gives 10 and the partners end at 170 and 180.
const Case kCases[] = {
    {"GroupOfTwoSlideMovesTheOtherByTheSameAmount",
     {0, 0, 2, 3, 4, 5, 6, 7},
     {0, 0, 0, 0, 0, 0, 0, 0},
     Op::Slide,
     0,
     30,
     30,
     {30, 30, 0, 0, 0, 0, 0, 0},
     {0, 1, 0, 0, 0, 0, 0, 0}},
    {"ThreeInOneGroupEachOtherShiftedOnce",
     {0, 0, 0, 3, 4, 5, 6, 7},
     {0, 10, -20, 0, 0, 0, 0, 0},
     Op::Slide,
     0,
     25,
     25,
     {25, 35, 5, 0, 0, 0, 0, 0},
     {0, 1, 1, 0, 0, 0, 0, 0}},
    {"OnlyTheChangeSinceTheLastValueIsShifted",
     {1, 1, 2, 3, 4, 5, 6, 7},
     {20, 0, 0, 0, 0, 0, 0, 0},
     Op::Slide,
     0,
     50,
     50,
     {50, 30, 0, 0, 0, 0, 0, 0},
     {0, 1, 0, 0, 0, 0, 0, 0}},
    {"SlidePastTheTopOfAMemberIsRefusedAndReturns",
     {0, 0, 2, 3, 4, 5, 6, 7},
     {0, 170, 0, 0, 0, 0, 0, 0},
     Op::Slide,
     0,
     20,
     0,
     {0, 170, 0, 0, 0, 0, 0, 0},
     {0, 0, 0, 0, 0, 0, 0, 0}},
    {"SlidePastTheBottomOfAMemberIsRefused",
     {0, 0, 2, 3, 4, 5, 6, 7},
     {0, -50, 0, 0, 0, 0, 0, 0},
     Op::Slide,
     0,
     -20,
     0,
     {0, -50, 0, 0, 0, 0, 0, 0},
     {0, 0, 0, 0, 0, 0, 0, 0}},
    {"SlideToExactlyTheEdgeOfAMemberIsTaken",
     {0, 0, 2, 3, 4, 5, 6, 7},
     {0, 170, 0, 0, 0, 0, 0, 0},
     Op::Slide,
     0,
     10,
     10,
     {10, 180, 0, 0, 0, 0, 0, 0},
     {0, 1, 0, 0, 0, 0, 0, 0}},
    {"AColumnInAGroupOfItsOwnMovesAlone",
     {0, 1, 2, 3, 4, 5, 6, 7},
     {0, 0, 0, 0, 0, 0, 0, 0},
     Op::Slide,
     2,
     50,
     50,
     {0, 0, 50, 0, 0, 0, 0, 0},
     {0, 0, 0, 0, 0, 0, 0, 0}},
    {"ColumnsWithoutALetterAreInNoGroup",
     {kNone, kNone, kNone, 3, 4, 5, 6, 7},
     {0, 0, 0, 0, 0, 0, 0, 0},
     Op::Slide,
     0,
     50,
     50,
     {50, 0, 0, 0, 0, 0, 0, 0},
     {0, 0, 0, 0, 0, 0, 0, 0}},
    {"OnlyTheSameLetterMovesAlong",
     {0, 1, 0, 1, 4, 5, 6, 7},
     {0, 0, 0, 0, 0, 0, 0, 0},
     Op::Slide,
     1,
     -30,
     -30,
     {0, -30, 0, -30, 0, 0, 0, 0},
     {0, 0, 0, 1, 0, 0, 0, 0}},
    {"TypedValueMovesTheGroup",
     {0, 0, 2, 3, 4, 5, 6, 7},
     {0, 15, 0, 0, 0, 0, 0, 0},
     Op::Type,
     0,
     23,
     23,
     {23, 38, 0, 0, 0, 0, 0, 0},
     {0, 1, 0, 0, 0, 0, 0, 0}},
    {"TypedValueIsCutToWhatTheGroupAllows",
     {0, 0, 2, 3, 4, 5, 6, 7},
     {0, 170, 0, 0, 0, 0, 0, 0},
     Op::Type,
     0,
     20,
     10,
     {10, 180, 0, 0, 0, 0, 0, 0},
     {0, 1, 0, 0, 0, 0, 0, 0}},
    {"TypedValueIsCutByTheMostLimitedMember",
     {0, 0, 0, 3, 4, 5, 6, 7},
     {0, 160, 170, 0, 0, 0, 0, 0},
     Op::Type,
     0,
     30,
     10,
     {10, 170, 180, 0, 0, 0, 0, 0},
     {0, 1, 1, 0, 0, 0, 0, 0}},
    {"TypedValueIsCutAtTheBottomToo",
     {5, 5, 2, 3, 4, 0, 6, 7},
     {0, -50, 0, 0, 0, 0, 0, 0},
     Op::Type,
     0,
     -40,
     -10,
     {-10, -60, 0, 0, 0, 0, 0, 0},
     {0, 1, 0, 0, 0, 0, 0, 0}},
    {"TypedValueOutsideTheRangeIsLimitedFirst",
     {0, 1, 2, 3, 4, 5, 6, 7},
     {0, 0, 0, 0, 0, 0, 0, 0},
     Op::Type,
     0,
     250,
     180,
     {180, 0, 0, 0, 0, 0, 0, 0},
     {0, 0, 0, 0, 0, 0, 0, 0}},
    {"TypedValueInAGroupOfItsOwnIsTakenAsTyped",
     {0, 1, 2, 3, 4, 5, 6, 7},
     {0, 0, 0, 0, 0, 0, 0, 0},
     Op::Type,
     7,
     -45,
     -45,
     {0, 0, 0, 0, 0, 0, 0, -45},
     {0, 0, 0, 0, 0, 0, 0, 0}},
};

class ControlGroupCase : public ::testing::TestWithParam<Case> {};

// Runs the row; with `reenter`, every moved member also reports its edit's
// change back to the container, as a member's text notification does.
void RunCase(const Case& c, bool reenter) {
    // Declared before the group, whose container and members keep using it, so it is destroyed
    // after them.
    std::uint8_t busy = 0;
    Group g(c.letters, c.start, busy);
    if (reenter)
        for (int j = 0; j < 8; ++j) {
            FakeMember* m = g.members[j];
            // Both callbacks copy the member's current position into its edit and report it, so
            // the reported value equals what the column already shows. The pointer and index are
            // captured by value because they end with the loop pass.
            m->onMove = m->onShow = [&g, m, j] {
                m->typed = -m->position;
                g.container.MemberEditChanged(j);
            };
        }
    FakeMember& e = *g.members[c.member];
    float returned = 0.0f;
    if (c.op == Op::Slide) {
        // Stands for the user's drag: the slider is already at its new place when the container
        // hears of it, so a refusal has to move it back.
        e.position = -c.to;
        returned = g.container.MemberSliderMoved(c.member);
        EXPECT_EQ(e.shown, 1) << "the moved slider shows its value";
    } else {
        e.typed = c.to;
        returned = g.container.MemberEditChanged(c.member);
    }
    EXPECT_FLOAT_EQ(returned, static_cast<float>(c.returned) / 10.0f);
    EXPECT_EQ(g.values(), c.end);
    Column8 moved{};
    // The acting member may be moved by the container itself, for instance when a slide is
    // refused, so its moves are left out of the comparison.
    for (int j = 0; j < 8; ++j)
        moved[j] = j == c.member ? 0 : g.members[j]->moves;
    EXPECT_EQ(moved, c.shifted) << "moves of the other members";
    // Compared without masking, so a store reported for the acting member fails the row.
    EXPECT_EQ(g.stores, c.shifted) << "stores of the other members";
    for (int j = 0; j < 8; ++j) {
        // Checked for all eight columns, because a stale last value would make the next shift
        // start from the wrong amount.
        EXPECT_EQ(g.container.LastScaled(j), c.end[j]) << "last value of member " << j;
        if (g.stores[j] != 0) {
            EXPECT_FLOAT_EQ(g.storedValues[j], static_cast<float>(c.end[j]) / 10.0f);
        }
        // Every member a shift moves is moved while the shift holds the flag.
        if (j != c.member) {
            for (std::uint8_t seen : g.members[j]->busySeen)
                EXPECT_EQ(seen, 1) << "member " << j;
        }
    }
    EXPECT_EQ(busy, 0) << "the flag is clear afterwards";
}

TEST_P(ControlGroupCase, MovesAsTheGroupRulesSay) {
    RunCase(GetParam(), false);
}

TEST_P(ControlGroupCase, MovedMembersReportingBackChangeNothing) {
    RunCase(GetParam(), true);
}

INSTANTIATE_TEST_SUITE_P(Rows, ControlGroupCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& row) {
                             // GoogleTest needs these names to be unique and free of spaces and
                             // punctuation, so a new row's name must keep to that.
                             return std::string(row.param.name);
                         });

TEST(ControlGroup, RangesInScaledUnits) {
    std::uint8_t busy = 0;
    const ControlGroup gains(-6, 18, 10, busy), delays(0, 6, 10, busy);
    EXPECT_EQ(gains.minScaled, -60);
    EXPECT_EQ(gains.maxScaled, 180);
    EXPECT_EQ(delays.minScaled, 0);
    EXPECT_EQ(delays.maxScaled, 60);
    EXPECT_EQ(gains.capacity, 8);
    // Position 0 is 0.0, never a negative zero.
    EXPECT_FALSE(std::signbit(gains.ValueOf(0)));
    EXPECT_FLOAT_EQ(gains.ValueOf(-23), 2.3f);
}

TEST(ControlGroup, AddsEightMembersAtMost) {
    std::uint8_t busy = 0;
    ControlGroup group(-6, 18, 10, busy);
    for (int e = 0; e < 8; ++e)
        EXPECT_TRUE(group.Add(std::make_unique<FakeMember>(-180, 60, e, busy)));
    // The ninth column is turned away by the return value, and the count stays at 8.
    EXPECT_FALSE(group.Add(std::make_unique<FakeMember>(-180, 60, 0, busy)));
    EXPECT_EQ(group.count(), 8);
}

// While one container applies a shift, the flag both share keeps the other
// from starting one: a typed value there is taken by its own column only.
TEST(ControlGroup, SharedFlagKeepsTheOtherContainerFromShifting) {
    std::uint8_t busy = 0;
    Group gains({0, 0, 2, 3, 4, 5, 6, 7}, {0, 0, 0, 0, 0, 0, 0, 0}, busy);
    Group delays({0, 0, 2, 3, 4, 5, 6, 7}, {0, 0, 0, 0, 0, 0, 0, 0}, busy, 0, 6);
    // Starts at a value outside the delay range of 0 to 6, so the later check for 2.5 also proves
    // that the callback ran.
    float delayValue = -1.0f;
    // Runs in the middle of the gain shift, when member 1 is moved along with member 0. Delay
    // column 1 shares a letter with column 0 but must stay at 0 while column 0 takes 25.
    gains.members[1]->onMove = [&] {
        delays.members[0]->typed = 25;
        delayValue = delays.container.MemberEditChanged(0);
    };
    gains.members[0]->position = -30;
    EXPECT_FLOAT_EQ(gains.container.MemberSliderMoved(0), 3.0f);
    EXPECT_EQ(gains.values(), (Column8{30, 30, 0, 0, 0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(delayValue, 2.5f);
    EXPECT_EQ(delays.values(), (Column8{25, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(delays.stores, (Column8{}));
    EXPECT_EQ(busy, 0);
}

// A loaded value is the new starting point and moves nobody.
TEST(ControlGroup, LoadedValueMovesNothingAndIsTheNextStart) {
    std::uint8_t busy = 0;
    Group g({0, 0, 2, 3, 4, 5, 6, 7}, {0, 0, 0, 0, 0, 0, 0, 0}, busy);
    g.members[0]->position = -100;
    EXPECT_FLOAT_EQ(g.container.MemberLoaded(0), 10.0f);
    EXPECT_EQ(g.values(), (Column8{100, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(g.stores, (Column8{}));
    // The step is measured from the loaded 100, so the partner moves by 20; measured from the
    // original 0 it would end at 120.
    g.members[0]->position = -120;
    g.container.MemberSliderMoved(0);
    EXPECT_EQ(g.values(), (Column8{120, 20, 0, 0, 0, 0, 0, 0}));
}

} // namespace
