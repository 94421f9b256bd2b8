/*
 * Checks the setters of the model's input section: gains, compressor, crossover and EQ switch. A
 * write has two destinations, the current ParameterSet and the TargetBlock, and the tests read
 * both back to see the same clamped value, in duplicate where the block holds two records. The
 * Notify argument separately decides whether the write also raises the block's changed flag.
 * Tables of input and expected values drive most tests, with one fixture object carried through
 * all rows of a table. The last test makes a series of writes, rebuilds a block from the set alone
 * and compares it with the block the setters maintained.
 */
#include "../../support/ModelState.h"
#include "../app/ModelFixture.h"
#include "InputSection.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace sonalis;
using Field = CSonalisApp::CompressorField;

namespace {

// One gain byte (or word) of the page: its setter and where the value lands.
struct ByteField {
    const char* name;
    std::function<void(CSonalisApp&, int, Notify)> set;
    // Both readers widen to long so that one table can serve fields of different widths. The brace
    // form long{...} refuses to compile if a field's type could lose values in the conversion.
    std::function<long(const ParameterSet&)> inSet;
    std::function<long(const TargetBlock&)> inBlock;
};

// The position of an entry is its identity: kByteCases refers to it by index, so new entries
// belong at the end, or the indices there must be renumbered.
const ByteField kByteFields[] = {
    {"preamp", [](CSonalisApp& a, int v, Notify n) { a.SetPreampGain(v, n); },
     [](const ParameterSet& s) { return long{s.preampGain}; },
     [](const TargetBlock& b) { return long{b.preampGain}; }},
    {"poweramp", [](CSonalisApp& a, int v, Notify n) { a.SetPowerampGain(v, n); },
     [](const ParameterSet& s) { return long{s.powerampGain}; },
     [](const TargetBlock& b) { return long{b.powerampGain}; }},
    {"line-in", [](CSonalisApp& a, int v, Notify n) { a.SetLineInGain(v, n); },
     [](const ParameterSet& s) { return long{s.lineInGain}; },
     [](const TargetBlock& b) { return long{b.lineInGain}; }},
    {"suppression", [](CSonalisApp& a, int v, Notify n) { a.SetSuppressionStep(v, n); },
     [](const ParameterSet& s) { return long{s.suppressionStep}; },
     [](const TargetBlock& b) { return long{b.suppressionStep}; }},
    {"gain detection", [](CSonalisApp& a, int v, Notify n) { a.SetGainDetectionLevel(v, n); },
     [](const ParameterSet& s) { return long{s.gainDetectionLevel}; },
     [](const TargetBlock& b) { return long{b.gainDetectionLevel}; }},
};

struct ByteCase {
    int field; // index into kByteFields
    int value;
    long stored;
};

// Out-of-range input is clamped to the nearer end, not rejected: preamp -70 is stored as -60, and
// poweramp 4 as 3. Preamp and line-in only attenuate, so a positive value such as 7 ends at 0.
const ByteCase kByteCases[] = {
    {0, -7, -7},       {0, 7, 0},  {0, -70, -60},       {0, -60, -60}, // preamp 0 .. -60
    {1, 2, 2},         {1, 4, 3},  {1, -1, 0},                         // poweramp 0 .. 3
    {2, -30, -30},     {2, 1, 0},  {2, -61, -60},                      // line-in 0 .. -60
    {3, 7, 7},         {3, 8, 7},  {3, -1, 0},                         // suppression 0 .. 7
    {4, 40000, 40000}, {4, -5, 0}, {4, 200000, 100000},                // level 0 .. 100000
};

} // namespace

TEST_F(ModelTest, GainBytesAreStoredInSetAndBlockWithinTheirRanges) {
    for (const ByteCase& c : kByteCases) {
        const ByteField& f = kByteFields[c.field];
        SCOPED_TRACE(std::string(f.name) + " " + std::to_string(c.value));
        // A quiet write must still reach the block; Quiet only holds back the changed flag.
        f.set(*app, c.value, Notify::Quiet);
        EXPECT_EQ(f.inSet(app->current()), c.stored);
        EXPECT_EQ(f.inBlock(app->block()), c.stored);
    }
}

TEST_F(ModelTest, EachInputWriteMarksOnlyWithNotify) {
    using Write = std::function<void(Notify)>;
    // The crossover lambda captures this by reference, so it has to outlive the table of writes.
    BilinearGenerator own;
    const std::pair<const char*, Write> writes[] = {
        {"input gain", [&](Notify n) { app->SetInputGain(-3.0f, n); }},
        {"preamp", [&](Notify n) { app->SetPreampGain(-3, n); }},
        {"poweramp", [&](Notify n) { app->SetPowerampGain(1, n); }},
        {"line-in", [&](Notify n) { app->SetLineInGain(-3, n); }},
        {"suppression", [&](Notify n) { app->SetSuppressionStep(3, n); }},
        {"gain detection", [&](Notify n) { app->SetGainDetectionLevel(30000, n); }},
        {"compressor", [&](Notify n) { app->SetCompressorField(Field::Gain, 20, n); }},
        {"crossover", [&](Notify n) { app->SetCompressorCrossover(300, own, n); }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        // Removes the mark left by the previous entry; otherwise the check after the quiet write
        // would fail from the second entry on.
        app->ClearChanged();
        write(Notify::Quiet);
        EXPECT_EQ(app->blockChanged(), 0);
        // Repeats the value the quiet write has just stored, so the flag has to follow the Notify
        // argument and not depend on the value having changed.
        write(Notify::Mark);
        EXPECT_EQ(app->blockChanged(), 1);
    }
}

TEST_F(ModelTest, InputGainGoesToBothWordsTruncatedTowardZero) {
    struct Case {
        float db;
        float stored;
        std::int16_t word;
    };
    // The set keeps the fraction and the block word drops it: 7.9 gives 7, and -0.5 gives 0 where
    // rounding down would give -1. Clamping to -20..20 applies to both, so 25 is stored as 20. NaN
    // must become 0 before the conversion, because converting NaN to an integer is undefined in
    // C++.
    const Case cases[] = {{-12.0f, -12.0f, -12}, {7.9f, 7.9f, 7},
                          {-0.5f, -0.5f, 0},     {25.0f, 20.0f, 20},
                          {-30.0f, -20.0f, -20}, {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.db);
        app->SetInputGain(c.db, Notify::Mark);
        EXPECT_FLOAT_EQ(app->current().inputGain, c.stored);
        EXPECT_EQ(app->block().input[0].inputGain, c.word);
        EXPECT_EQ(app->block().input[1].inputGain, c.word);
    }
}

TEST_F(ModelTest, CompressorFieldsGoToBothRecordsWithinTheirRanges) {
    struct Case {
        Field field;
        std::int32_t value;
        std::int32_t stored;
    };
    const Case cases[] = {
        {Field::Pone, -400, -400},
        {Field::Pone, 50, 0},
        {Field::Pone, -1300, -1200},
        {Field::LowerLimit, -350, -350},
        {Field::ExpanderUpperLimit, -900, -900},
        {Field::Gain, 400, 400},
        {Field::Gain, 500, 400},
        {Field::Gain, -1201, -1200},
        {Field::ExpanderFactor, -150, -150},
        {Field::AttackTime, 250, 250},
        {Field::AttackTime, 30000, 20000},
        {Field::ReleaseTime, -5, 0},
        {Field::Enabled, 1, 1},
        {Field::Enabled, 7, 1},
        {Field::Enabled, 0, 0},
    };
    // Generic in its second parameter because the set's compressor and the block's records are
    // different types that share these member names.
    const auto read = [](Field f, const auto& c) -> std::int32_t {
        switch (f) {
        case Field::Pone:
            return c.pone;
        case Field::Gain:
            return c.compressorGain;
        case Field::LowerLimit:
            return c.compressorLowerLimit;
        case Field::ExpanderFactor:
            return c.expanderFactor;
        case Field::ExpanderUpperLimit:
            return c.expanderUpperLimit;
        case Field::AttackTime:
            return c.attackTime;
        case Field::ReleaseTime:
            return c.releaseTime;
        case Field::Enabled:
            return c.compressorEnabled;
        }
        // No case expects this value, so a Field without a branch above fails the comparison.
        return -99999;
    };
    for (const Case& c : cases) {
        // Packs field and value into one number for the failure message: a field numbered 2 with
        // value -350 shows as 199650.
        SCOPED_TRACE(static_cast<int>(c.field) * 100000 + c.value);
        app->SetCompressorField(c.field, c.value, Notify::Mark);
        EXPECT_EQ(read(c.field, app->current().compressor), c.stored);
        EXPECT_EQ(read(c.field, app->block().compressor[0]), c.stored);
        EXPECT_EQ(read(c.field, app->block().compressor[1]), c.stored);
    }
    // Nothing else of the compressor moved along.
    EXPECT_EQ(app->current().compressor.compressorCrossover, 120);
}

TEST_F(ModelTest, CompressorCrossoverSplitsWithThePagesOwnGenerator) {
    app->SetTransform(Transform::MatchedZ); // the model's choice must not matter for the band split
    BilinearGenerator own;
    // Builds the expected coefficients with a fresh generator on each call, so they depend only on
    // the filter mode and frequency.
    const auto design = [](int mode, int hz) {
        BilinearGenerator gen;
        BiquadCoefficients out{};
        gen.designCrossover(
            CrossoverParams{1, static_cast<std::uint8_t>(mode), static_cast<std::uint16_t>(hz), 2, 0}, out);
        return out;
    };
    struct Case {
        int hz;
        int stored, high, low;
    };
    // The frequency is first clamped to 20..600, then the high-pass is set 10% below it and the
    // low-pass 10% above, both truncated to whole hertz. For 33 that is 29.7 and 36.3, hence 29
    // and 36; for 10 the stored value is 20, hence 18 and 22.
    const Case cases[] = {
        {600, 600, 540, 660}, {120, 120, 108, 132}, {10, 20, 18, 22}, {700, 600, 540, 660}, {33, 33, 29, 36}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        app->SetCompressorCrossover(c.hz, own, Notify::Mark);
        EXPECT_EQ(app->current().compressor.compressorCrossover, c.stored);
        for (const CompressorBlock& record : app->block().compressor) {
            EXPECT_EQ(record.highPass, design(kHighPass, c.high));
            EXPECT_EQ(record.lowPass, design(kLowPass, c.low));
        }
        EXPECT_EQ(app->block().compressorCrossover[0], c.stored);
        EXPECT_EQ(app->block().compressorCrossover[1], c.stored);
    }
    // Guards the comparisons above: if the design ignored its frequency, they would pass for any
    // split point.
    EXPECT_NE(design(kHighPass, 540), design(kHighPass, 108));
}

TEST_F(ModelTest, EqSwitchFlipsBothBytesAndAlwaysMarks) {
    // The byte is a bypass, the inverse of inputEqEnabled, and the steps below assume the EQ
    // starts active.
    ASSERT_EQ(app->block().input[0].eqBypass, 0);
    EXPECT_EQ(app->ToggleInputEq(), 0); // EQ active -> switched off
    EXPECT_EQ(app->block().input[0].eqBypass, 1);
    EXPECT_EQ(app->block().input[1].eqBypass, 1);
    EXPECT_EQ(app->current().inputEqEnabled, 0);
    EXPECT_EQ(app->blockChanged(), 1);
    app->ClearChanged();
    EXPECT_EQ(app->ToggleInputEq(), 1);
    EXPECT_EQ(app->block().input[0].eqBypass, 0);
    EXPECT_EQ(app->block().input[1].eqBypass, 0);
    EXPECT_EQ(app->current().inputEqEnabled, 1);
    EXPECT_EQ(app->blockChanged(), 1);
    // The first record decides: a stray value in it counts as "not off".
    ChangeBlock(*app, [&](sonalis::TargetBlock& b) { b.input[0].eqBypass = 5; });
    // Had 5 been taken as "off", the toggle would have switched the EQ on and returned 1.
    EXPECT_EQ(app->ToggleInputEq(), 0);
    EXPECT_EQ(app->block().input[1].eqBypass, 1);
}

TEST_F(ModelTest, InputWritesKeepTheBlockMirroringTheCurrentSet) {
    app->SelectSet(3);
    const ParameterSet otherBefore = app->sets()[1];
    // Brings the block in line with the newly selected set, so that any later difference comes
    // from the writes below.
    app->InstallBlock(BuildTargetBlock(app->current(), app->generator()));
    BilinearGenerator own;
    app->SetInputGain(-7.5f, Notify::Mark);
    app->SetPreampGain(-9, Notify::Mark);
    app->SetPowerampGain(3, Notify::Quiet);
    app->SetLineInGain(-12, Notify::Mark);
    app->SetSuppressionStep(4, Notify::Mark);
    app->SetGainDetectionLevel(70000, Notify::Quiet);
    app->SetCompressorField(Field::Pone, -250, Notify::Mark);
    app->SetCompressorField(Field::AttackTime, 99, Notify::Mark);
    app->SetCompressorField(Field::Enabled, 1, Notify::Mark);
    app->SetCompressorCrossover(444, own, Notify::Mark);
    app->SetInputFilterGain(2, 6.6f, Notify::Mark);
    const TargetBlock expected = BuildTargetBlock(app->current(), app->generator());
    // An empty string means every compared range agrees; otherwise the text names the first
    // differing byte of each range.
    EXPECT_EQ(input_section::Differences(expected, app->block()), "");
    // Agreement alone would also hold if a write had reached neither side, so one value is checked
    // directly.
    EXPECT_EQ(app->current().preampGain, -9);
    EXPECT_EQ(std::memcmp(&otherBefore, &app->sets()[1], sizeof otherBefore),
              0); // only the current set changes
}
