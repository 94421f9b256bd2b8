// The model operations of the "Channel Config" page: each keeps the current
// set and its block words in step, limits what it stores and marks the block
// by its rule.
#include "../../support/ModelState.h"
#include "../app/ModelFixture.h"

#include "app/Encoding.h"

#include <functional>

using namespace sonalis;

namespace {

// Empty when the running block is what the current set packs into.
std::string Differences(const CSonalisApp& app, const ParameterSet& set) {
    // The const_cast is needed because generator() is not callable on a const model, while the
    // check itself takes the model as const.
    const TargetBlock expected = BuildTargetBlock(set, const_cast<CSonalisApp&>(app).generator());
    const auto* e = reinterpret_cast<const unsigned char*>(&expected);
    const auto* a = reinterpret_cast<const unsigned char*>(&app.block());
    // Runs over the whole block, so a setter that disturbs an unrelated byte is caught too.
    for (std::size_t i = 0; i < sizeof expected; ++i)
        if (e[i] != a[i])
            return "first difference at byte " + std::to_string(i);
    return {};
}

// One setter call on a freshly started model, with the value the set must then hold and whether
// the block must be marked. The two are separate because a call can store a new value without
// marking.
struct SurroundCase {
    const char* name;
    std::function<void(CSonalisApp&)> apply;
    std::function<long(const ParameterSet&)> inSet;
    long stored;
    bool marks;
};

} // namespace

TEST_F(ModelTest, RoutingGoesIntoTheCurrentSetAndTheBlockCarriesItsCode) {
    app->SelectSet(2);
    ChangeSet(*app, 2, [&](sonalis::ParameterSet& s) { s.surroundOff = 1; });
    // ChangeSet edited the set directly, so the block is packed again before the routing call is
    // judged.
    app->InstallBlock(BuildTargetBlock(app->current(), app->generator()));
    const std::uint8_t other = app->sets()[0].routing[4];
    app->SetRouting(4, 4); // "RearLeft"
    EXPECT_EQ(app->sets()[2].routing[4], 4);
    EXPECT_EQ(app->sets()[0].routing[4], other); // the other sets keep theirs
    EXPECT_EQ(app->block().routingCodes[4], 9u); // sent as "LeftTotal" while surround is off
    EXPECT_EQ(app->blockChanged(), 1);
    EXPECT_EQ(Differences(*app, app->current()), "");

    // A source that is too high is limited to the last one, 13, whereas a record number outside 0
    // .. 7 makes the call do nothing.
    app->SetRouting(4, 99); // beyond the last source
    EXPECT_EQ(app->current().routing[4], 13);
    app->SetRouting(-1, 3);
    app->SetRouting(8, 3); // no such record: nothing written
    EXPECT_EQ(Differences(*app, app->current()), "");
}

// The set keeps the chosen sources whatever the surround switch says; only the codes in the block
// are translated. That is why switching surround back on restores the plain numbers: source 4 is
// sent as 9 while surround is off and as 4 again afterwards.
TEST_F(ModelTest, SwitchingSurroundRewritesEveryRoutingCode) {
    // Every output gets a different source, so a code written to the wrong output shows up.
    for (int r = 0; r < kOutputCount; ++r)
        app->SetRouting(r, r + 1); // sources 1..8
    app->SetSurroundOff(true);
    for (int r = 0; r < kOutputCount; ++r)
        EXPECT_EQ(app->block().routingCodes[r], RoutingCode(static_cast<std::uint8_t>(r + 1), true));
    // Removes the mark left by the earlier calls, so the one checked below belongs to switching
    // surround back on.
    app->ClearChanged();
    app->SetSurroundOff(false);
    for (int r = 0; r < kOutputCount; ++r)
        EXPECT_EQ(app->block().routingCodes[r], std::uint32_t(r + 1));
    EXPECT_EQ(app->current().surroundOff, 0);
    EXPECT_EQ(app->blockChanged(), 1);
    EXPECT_EQ(Differences(*app, app->current()), "");
}

// The "unchanged" rows write what the model starts with (mode 1, room 0, rear 0) and expect no
// mark. Values out of range are limited, not rejected: mode 7 is stored as 2, mode -1 as 0, and
// delay 900 as 150.
TEST_F(ModelTest, SurroundFieldsAreLimitedAndMarkOnlyWhenTheBlockChanges) {
    const SurroundCase cases[] = {
        {"mode 2", [](CSonalisApp& a) { a.SetSurroundMode(2); },
         [](const ParameterSet& s) { return long{s.surroundMode}; }, 2, true},
        {"mode 7", [](CSonalisApp& a) { a.SetSurroundMode(7); },
         [](const ParameterSet& s) { return long{s.surroundMode}; }, 2, true},
        {"mode -1", [](CSonalisApp& a) { a.SetSurroundMode(-1); },
         [](const ParameterSet& s) { return long{s.surroundMode}; }, 0, true},
        {"mode unchanged", [](CSonalisApp& a) { a.SetSurroundMode(1); },
         [](const ParameterSet& s) { return long{s.surroundMode}; }, 1, false},
        {"room 4", [](CSonalisApp& a) { a.SetRoomSize(4); },
         [](const ParameterSet& s) { return long{s.roomSize}; }, 4, true},
        {"room 9", [](CSonalisApp& a) { a.SetRoomSize(9); },
         [](const ParameterSet& s) { return long{s.roomSize}; }, 4, true},
        {"room unchanged", [](CSonalisApp& a) { a.SetRoomSize(0); },
         [](const ParameterSet& s) { return long{s.roomSize}; }, 0, false},
        {"rear on", [](CSonalisApp& a) { a.SetUseRearForSurround(true); },
         [](const ParameterSet& s) { return long{s.useRearForSurround}; }, 1, true},
        {"rear unchanged", [](CSonalisApp& a) { a.SetUseRearForSurround(false); },
         [](const ParameterSet& s) { return long{s.useRearForSurround}; }, 0, false},
        {"delay 2", [](CSonalisApp& a) { a.SetSurroundDelay2(40, Notify::Mark); },
         [](const ParameterSet& s) { return long{s.surroundDelay2}; }, 40, true},
        {"delay 2 limited", [](CSonalisApp& a) { a.SetSurroundDelay2(900, Notify::Mark); },
         [](const ParameterSet& s) { return long{s.surroundDelay2}; }, 150, true},
        {"delay 2 dragged", [](CSonalisApp& a) { a.SetSurroundDelay2(40, Notify::Quiet); },
         [](const ParameterSet& s) { return long{s.surroundDelay2}; }, 40, false},
        {"channels 7/8 off", [](CSonalisApp& a) { a.SetChannels78Off(true); },
         [](const ParameterSet& s) { return long{s.channels78Off}; }, 1, true},
        {"channels 7/8 again", [](CSonalisApp& a) { a.SetChannels78Off(false); },
         [](const ParameterSet& s) { return long{s.channels78Off}; }, 0, true},
        {"turn-off mode", [](CSonalisApp& a) { a.SetTurnOffDelayMode(2); },
         [](const ParameterSet& s) { return long{s.turnOffDelayMode}; }, 2, true},
        {"turn-off mode limited", [](CSonalisApp& a) { a.SetTurnOffDelayMode(5); },
         [](const ParameterSet& s) { return long{s.turnOffDelayMode}; }, 2, true},
    };
    for (const SurroundCase& c : cases) {
        // Builds a new model for each row. Without it the "unchanged" rows would meet values left
        // by earlier rows, and a mark once set would carry over.
        SetUp();
        SCOPED_TRACE(c.name);
        c.apply(*app);
        EXPECT_EQ(c.inSet(app->current()), c.stored);
        EXPECT_EQ(app->blockChanged(), c.marks ? 1 : 0);
        // Applies to the unmarked rows as well: a dragged delay must already be in the block
        // although nothing has announced it.
        EXPECT_EQ(Differences(*app, app->current()), "");
    }
}

// The set holds decoder gains for every mode and a delay for every mode and room, but the block
// has space for one selection. With mode 2 and room 3, an edit of row 2 or of entry [2][3] reaches
// the block, and edits elsewhere stay in the set.
TEST_F(ModelTest, TheBlockCarriesTheDecoderGainsAndDelayOfTheModeAndRoomInUse) {
    app->SetSurroundMode(2);
    app->SetRoomSize(3);
    EXPECT_EQ(app->block().surroundDelay1, 70);
    EXPECT_EQ(app->block().decoderGains[0], -100);
    EXPECT_EQ(app->block().decoderGains[2], 0);

    // The setter takes the table of all modes at once, so the test edits a copy of the current one
    // and leaves the remaining entries as they were.
    std::int16_t gains[kSurroundModes][kDecoderGainsPerMode];
    std::memcpy(gains, app->current().decoderGains, sizeof gains);
    gains[2][1] = -25;
    gains[0][0] = -400; // below -30 dB: minus infinity
    gains[1][2] = 12;   // above 0 dB: 0 dB
    gains[1][3] = -300; // -30 dB is minus infinity too
    app->ClearChanged();
    app->SetDecoderGains(gains, Notify::Quiet); // a drag: stored, not marked
    EXPECT_EQ(app->blockChanged(), 0);
    EXPECT_EQ(app->current().decoderGains[2][1], -25);
    EXPECT_EQ(app->current().decoderGains[0][0], kDecoderGainMinusInfinity);
    EXPECT_EQ(app->current().decoderGains[1][2], 0);
    EXPECT_EQ(app->current().decoderGains[1][3], kDecoderGainMinusInfinity);
    EXPECT_EQ(app->block().decoderGains[1], -25);
    // The table still holds the raw -400 and 12, although the set now has their limited forms. The
    // comparison must therefore use limited values, or this repeat would count as a change.
    app->SetDecoderGains(gains, Notify::Mark); // the same again: nothing changed, nothing marked
    EXPECT_EQ(app->blockChanged(), 0);
    // A real change in the mode in use, so this time Mark takes effect.
    gains[2][0] = -90;
    app->SetDecoderGains(gains, Notify::Mark);
    EXPECT_EQ(app->blockChanged(), 1);

    std::uint16_t delays[kSurroundModes][kRoomSizes];
    std::memcpy(delays, app->current().surroundDelay1, sizeof delays);
    // Entry [2][3] is the one in use: 500 is limited to 150 and must appear in the set and the
    // block. Entry [0][0] below belongs to another mode and room and changes the set only.
    delays[2][3] = 500;
    delays[0][0] = 1;
    app->SetSurroundDelay1(delays, Notify::Mark);
    EXPECT_EQ(app->current().surroundDelay1[2][3], 150);
    EXPECT_EQ(app->current().surroundDelay1[0][0], 1);
    EXPECT_EQ(app->block().surroundDelay1, 150);
    EXPECT_EQ(Differences(*app, app->current()), "");
}

TEST(StartupSurround, TheCurrentSlotStartsWithSurroundOffAndConcertHall) {
    const auto sets = StartupSets(3);
    // Takes a slot that is not current as the base and applies the two start-up writers to it; the
    // result must equal the current slot, which shows that these writers account for the whole
    // difference apart from the name.
    ParameterSet expected = sets[1];
    WriteStartupSurround(expected);
    WriteInputGainDefaults(expected);
    EXPECT_EQ(expected.surroundOff, 1);
    EXPECT_EQ(expected.surroundMode, kStartupSurroundMode);
    EXPECT_EQ(expected.surroundDelay2, 1);
    // The descriptions differ by slot in this character, so it is carried over before the records
    // are compared byte by byte.
    expected.description[5] = sets[3].description[5]; // "Type 4"
    EXPECT_EQ(std::memcmp(&expected, &sets[3], sizeof expected), 0);
    // The start-up surround state belongs to the current slot; slot 1 keeps surround on.
    EXPECT_EQ(sets[1].surroundOff, 0);
}
