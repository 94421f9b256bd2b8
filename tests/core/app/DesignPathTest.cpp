// The block depends on the set alone: an unstable design reached by any edit
// path gives the same words as BuildTargetBlock of the set it leaves behind,
// however much of an earlier design the coefficient record held before.
#include "ModelFixture.h"

#include "../../support/BlockDiff.h"
#include "app/FilterText.h"
#include "app/SetHistory.h"
#include "app/SettingsFile.h"

#include <filesystem>
#include <functional>

#include <unistd.h>

using namespace sonalis;

namespace {

constexpr int kRecord = 5; // list entry 5
constexpr int kOther = 1;  // list entry 4: the channel a box check copies the page to
constexpr int kFilter = 3;
constexpr int kCrossover = 0;

struct Design {
    const char* name;
    bool crossover;        // the design is crossover kCrossover, else filter kFilter
    FilterParams filter;   // kind, frequency, gain, Q
    CrossoverParams xover; // enabled, mode, frequency, order
    Transform transform = Transform::Bilinear;
};

// Each one fails its range test at word 1 or 3, so the words after it are what the
// record held before unless the design starts from a cleared record.
const Design kDesigns[] = {
    {"18 dB high shelf at 440 Hz, Q 11.1", false, {kHighShelf, 0, 440, 18.0f, 11.1f, 0, {}}, {}},
    {"18 dB high shelf at 7087 Hz, Q 19.6", false, {kHighShelf, 0, 7087, 18.0f, 19.6f, 0, {}}, {}},
    {"high-pass crossover at 25000 Hz", true, {}, {1, kHighPass, 25000, 2, 0}},
    // In range, but far too loud to play: the whole record is cleared.
    {"matched-z low-pass crossover at 80 Hz", true, {}, {1, kLowPass, 80, 2, 0}, Transform::MatchedZ},
    {"mixed low-pass crossover at 80 Hz", true, {}, {1, kLowPass, 80, 2, 0}, Transform::Mixed},
};

class DesignPathTest : public ModelTest {
protected:
    // The startup set with the design in place in each of `records`.
    ParameterSet Expected(const Design& d, const std::vector<int>& records) const {
        ParameterSet set = StartupSets(0)[0];
        for (int r : records) {
            if (d.crossover)
                set.outputs[r].crossovers[kCrossover] = d.xover;
            else
                set.outputs[r].filters[kFilter] = d.filter;
            set.outputs[r].filters[kFilter].bypass = 0; // switched on by Prime
        }
        return set;
    }

    // A stable design first, so the record holds words of its own before the path starts.
    void Prime(int record) {
        app->SelectChannels(static_cast<std::uint8_t>(0x80u >> EntryOf(record)));
        app->SetFilterBypass(kFilter, false);
        app->SetFilterGain(kFilter, 6.0f, Notify::Mark);
        app->SetFilterGain(kFilter, 0.0f, Notify::Mark);
        app->SetCrossover(kCrossover, kHighPass, 2, true);
        app->SetCrossoverFrequency(kCrossover, 1000, Notify::Mark);
        app->SetCrossover(kCrossover, kHighPass, 2, false);
        app->SetCrossoverFrequency(kCrossover, 20, Notify::Mark);
    }

    static int EntryOf(int record) {
        for (int k = 0; k < kOutputCount; ++k)
            if (kChannelMap[k] == record)
                return k;
        return -1;
    }

    // The design's fields one by one, as typing each value and leaving the edit writes them.
    void Type(const Design& d) {
        if (d.crossover) {
            app->SetCrossoverFrequency(kCrossover, d.xover.frequency, Notify::Mark);
            app->SetCrossover(kCrossover, d.xover.passMode, d.xover.order, d.xover.enabled != 0);
            return;
        }
        app->SetFilterKind(kFilter, d.filter.kind);
        app->SetFilterFrequency(kFilter, d.filter.frequency, Notify::Mark);
        app->SetFilterQuality(kFilter, d.filter.quality, Notify::Mark);
        app->SetFilterGain(kFilter, d.filter.gain, Notify::Mark);
    }

    // Slider drags: every step designs, the release stores the last value again.
    void Drag(const Design& d) {
        if (d.crossover) {
            app->SetCrossover(kCrossover, d.xover.passMode, d.xover.order, d.xover.enabled != 0);
            for (int hz = 20000; hz < d.xover.frequency; hz += 1700)
                app->SetCrossoverFrequency(kCrossover, static_cast<std::uint16_t>(hz), Notify::Quiet);
            app->SetCrossoverFrequency(kCrossover, d.xover.frequency, Notify::Mark);
            return;
        }
        app->SetFilterKind(kFilter, d.filter.kind);
        for (int step = 0; step <= 10; ++step)
            app->SetFilterGain(kFilter, d.filter.gain * static_cast<float>(step) / 10.0f, Notify::Quiet);
        app->SetFilterGain(kFilter, d.filter.gain, Notify::Mark);
        for (int hz = 100; hz < d.filter.frequency; hz += 900)
            app->SetFilterFrequency(kFilter, static_cast<std::uint16_t>(hz), Notify::Quiet);
        app->SetFilterFrequency(kFilter, d.filter.frequency, Notify::Mark);
        for (float q = 1.0f; q < d.filter.quality; q += 2.5f)
            app->SetFilterQuality(kFilter, q, Notify::Quiet);
        app->SetFilterQuality(kFilter, d.filter.quality, Notify::Mark);
    }

    // Every value the page shows (record kRecord's) written to the records selected now, in the page's order.
    void CopyToSelection() {
        const FilterParams f = app->current().outputs[kRecord].filters[kFilter];
        const CrossoverParams x = app->current().outputs[kRecord].crossovers[kCrossover];
        app->SetFilterFrequency(kFilter, f.frequency, Notify::Mark);
        app->SetFilterGain(kFilter, f.gain, Notify::Mark);
        app->SetFilterQuality(kFilter, f.quality, Notify::Mark);
        app->SetFilterBypass(kFilter, f.bypass != 0);
        app->SetFilterKind(kFilter, f.kind);
        app->SetCrossoverFrequency(kCrossover, x.frequency, Notify::Mark);
        app->SetCrossover(kCrossover, x.passMode, x.order, x.enabled != 0);
    }

    std::string BlockMismatch() const {
        TargetBlock expected = BuildTargetBlock(app->current(), app->generator());
        expected.input[0].eqBypass = app->block().input[0].eqBypass;
        expected.input[1].eqBypass = app->block().input[1].eqBypass;
        std::string d = block_diff::Differences(&expected, &app->block(), block_diff::WholeBlock());
        // The stores the curves read hold the block's words.
        for (int r = 0; r < kOutputCount; ++r) {
            if (std::memcmp(app->filterCoefficients(r), app->block().outputs[r].filterCoefficients,
                            sizeof app->filterCoefficients(r)) != 0)
                d += "filter store of record " + std::to_string(r) + "; ";
            if (std::memcmp(app->crossoverCoefficients(r), app->block().outputs[r].crossoverCoefficients,
                            sizeof app->crossoverCoefficients(r)) != 0)
                d += "crossover store of record " + std::to_string(r) + "; ";
        }
        return d;
    }
};

struct Path {
    const char* name;
    std::function<void(const Design&)> reach;
    std::vector<int> records; // the records that end up holding the design
};

} // namespace

TEST_F(DesignPathTest, UnstableDesignsGiveTheSameBlockWhateverPathLedThere) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("sonalis-design-path-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "unstable.eqs").string();

    const Path paths[] = {
        {"typed",
         [this](const Design& d) {
             Prime(kRecord);
             Type(d);
         },
         {kRecord}},
        {"dragged",
         [this](const Design& d) {
             Prime(kRecord);
             Drag(d);
         },
         {kRecord}},
        {"copied by a box in multi-channel mode",
         [this](const Design& d) {
             Prime(kOther);
             Prime(kRecord);
             Type(d);
             app->SelectChannels(
                 static_cast<std::uint8_t>((0x80u >> EntryOf(kRecord)) | (0x80u >> EntryOf(kOther))));
             CopyToSelection();
         },
         {kRecord, kOther}},
        {"imported",
         [this](const Design& d) {
             Prime(kRecord);
             if (d.crossover) { // filter files carry no crossovers: type it
                 Type(d);
                 return;
             }
             FilterParams filters[kFiltersPerOutput];
             std::memcpy(filters, app->current().outputs[kRecord].filters, sizeof filters);
             filters[kFilter] = d.filter;
             app->ImportOutputFilters(filters);
         },
         {kRecord}},
        {"undone",
         [this](const Design& d) {
             Prime(kRecord);
             CSetHistory history;
             history.Reset(app->sets());
             Type(d);
             history.Commit(0, app->current(), 1, "design");
             Type(Design{
                 d.name, d.crossover, {kPeak, 0, 1000, 12.0f, 1.0f, 0, {}}, {1, kLowPass, 1000, 2, 0}});
             history.Commit(0, app->current(), 2, "another design");
             const ParameterSet* back = history.Undo(0);
             ASSERT_NE(back, nullptr);
             {
                 auto lock = app->LockBlock();
                 app->ReplaceSet(app->currentSet(), *back);
             }
             app->RebuildBlockFromSet();
         },
         {kRecord}},
        {"opened from a file",
         [this, file](const Design& d) {
             Prime(kRecord);
             ParameterSet sets[kSetCount];
             const auto startup = StartupSets(0);
             std::copy(startup.begin(), startup.end(), sets);
             sets[0] = Expected(d, {kRecord});
             ASSERT_TRUE(WriteSettingsFile(file, sets).ok());
             ParameterSet read[kSetCount];
             ASSERT_TRUE(ReadSettingsFile(file, static_cast<std::uint32_t>(app->currentSet()), read).ok());
             app->ReplaceSets(read);
             app->RebuildBlockFromSet();
         },
         {kRecord}},
    };

    for (const Design& d : kDesigns) {
        for (const Path& p : paths) {
            SetUp();
            // Choosing a design method redesigns nothing by itself: start from the block of that method.
            app->SetTransform(d.transform);
            app->RebuildBlockFromSet();
            p.reach(d);
            SCOPED_TRACE(std::string(d.name) + ", " + p.name);
            // The path leaves exactly the set with the design in place...
            const ParameterSet expected = Expected(d, p.records);
            EXPECT_EQ(std::memcmp(&expected, &app->current(), sizeof expected), 0);
            // ...and the block of that set, whatever the records held before.
            EXPECT_EQ(BlockMismatch(), "");
            // The failed design left zeros after the failing word, as a design from nothing does.
            const BiquadCoefficients& words = d.crossover ? app->crossoverCoefficients(kRecord, kCrossover)
                                                          : app->filterCoefficients(kRecord, kFilter);
            EXPECT_EQ(words.words[4], 0);
        }
    }
    std::filesystem::remove_all(dir);
}
