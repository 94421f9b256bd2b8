// sonalis-cli autoeq: a measurement file in, the channel's fitted filters in
// the written set, the deviation line out; every refusal is one line, exit 2,
// and writes nothing.
#include "CliRun.h"
#include "SyntheticRoom.h"
#include "app/SettingsFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace sonalis;
namespace fs = std::filesystem;
using clitest::Cli;
using clitest::CliRun;

namespace {

// Writes a synthetic room measurement as a text file, has the autoeq command fit channel 3 to it,
// and judges the filters it stores by reading the result back. The text has tab-separated columns
// and CRLF line ends, with the phase column fixed at 0.0. As the room is made of known peaks, the
// right answer is known too: the fit should be their inverse. The tests go through the fixture's
// Args for the common words and add the output path themselves.
void WriteText(const std::string& path, const Measurement& m, const char* header) {
    std::ofstream file(path, std::ios::binary);
    file << header;
    char line[64];
    for (std::size_t k = 0; k < m.frequencyHz.size(); ++k) {
        std::snprintf(line, sizeof line, "%.3f\t%.4f\t0.0\r\n", m.frequencyHz[k], m.levelDb[k]);
        file << line;
    }
}

// Holds the paths a run needs; the measurement is written anew for each test, after the base class
// has set up the folder.
class AutoEqCli : public clitest::CliFolderTest {
protected:
    AutoEqCli() : CliFolderTest("sonalis-autoeq-", "car.eqs") {}
    void SetUp() override {
        CliFolderTest::SetUp();
        outFile = (dir / "fitted.eqs").string();
        measurement = (dir / "ch3.txt").string();
        // Channel 3 measured through nothing: flat 78 dB times two peaks on the page's steps.
        const std::vector<double> hz = synthetic::MeasurementPoints();
        // One peak of +4 dB at 80 Hz and one dip of -5 dB at 200 Hz, both inside the 40 to 400 Hz
        // that Args asks for. A perfect fit is therefore -4 dB at 80 Hz and +5 dB at 200 Hz.
        const FilterParams room[] = {{kPeak, 0, 80, 4.0f, 3.0f, 0, {}}, {kPeak, 0, 200, -5.0f, 5.0f, 0, {}}};
        WriteText(measurement, synthetic::Measure(hz, std::vector<double>(hz.size(), 78.0), room, 2),
                  "* Freq(Hz) SPL(dB) Phase(degrees)\r\n");
    }

    // Leaves out -o on purpose, so that a test can check what happens without it. The extra words
    // go to the end of the line.
    std::vector<std::string> Args(std::vector<std::string> extra) const {
        std::vector<std::string> args = {"autoeq", eqs,  "--channel", "3",  measurement,
                                         "--from", "40", "--to",      "400"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    // What channel 3's switched-on filters in the written file do at `hz`, in dB.
    std::vector<double> FittedDb(const std::vector<double>& hz) const {
        // Looks at the first set only, so it suits runs without --set.
        ParameterSet sets[kSetCount];
        EXPECT_TRUE(ReadSettingsFile(outFile, 0, sets).ok());
        const FilterParams* f = sets[0].outputs[channelToRecord[2]].filters;
        // Bypassed filters keep their stored values but do not sound, so they must not count
        // towards the response.
        std::vector<FilterParams> on;
        for (int i = 0; i < kFiltersPerOutput; ++i)
            if (!f[i].bypass)
                on.push_back(f[i]);
        return synthetic::FiltersDb(on.data(), on.size(), hz);
    }

    std::string outFile, measurement;
};

} // namespace

TEST_F(AutoEqCli, FitsTheChannelAndTellsTheDeviation) {
    const CliRun run = Cli(Args({"--set", "2", "-o", outFile}));
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::smatch match;
    // Asserted, because the match groups are converted to numbers below. The count of 2 filters is
    // part of the pattern: two peaks in the room need no third.
    ASSERT_TRUE(std::regex_search(
        run.out, match,
        std::regex("^RMS deviation ([0-9]+\\.[0-9]{2}) dB -> ([0-9]+\\.[0-9]{2}) dB with 2 filters\n")))
        << run.out;
    // The deviation must start well above the final limit, or the small value after the fit would
    // prove nothing.
    EXPECT_GT(std::stod(match[1]), 1.0);
    EXPECT_LT(std::stod(match[2]), 0.05);
    EXPECT_NE(run.out.find("Level change"), std::string::npos) << run.out;

    ParameterSet before[kSetCount], after[kSetCount];
    ASSERT_TRUE(ReadSettingsFile(eqs, 0, before).ok());
    ASSERT_TRUE(ReadSettingsFile(outFile, 0, after).ok());
    const int record = channelToRecord[3 - 1];
    // Points into the set that is patched further down, so every check through it has to come
    // before the original filters are copied back.
    const FilterParams* f = after[1].outputs[record].filters;
    EXPECT_EQ(f[0].bypass, 0);
    EXPECT_EQ(f[0].frequency, 80);
    EXPECT_FLOAT_EQ(f[0].gain, -4.0f);
    EXPECT_EQ(f[1].frequency, 200);
    EXPECT_FLOAT_EQ(f[1].gain, 5.0f);
    for (int i = 2; i < kFiltersPerOutput; ++i)
        EXPECT_EQ(f[i].bypass, 1);
    // Nothing else changes: the other channels, the other sets.
    std::memcpy(after[1].outputs[record].filters, before[1].outputs[record].filters,
                sizeof before[1].outputs[record].filters);
    // With channel 3's filters put back, the two arrays must agree byte for byte across all sets.
    // A level or delay altered by the fit would show up here as well.
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
}

TEST_F(AutoEqCli, RefusesBadInputInOneLineAndWritesNothing) {
    const std::string empty = (dir / "empty.txt").string();
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // command reads it.
    std::ofstream(empty) << "* only a header\n";
    const std::string unsorted = (dir / "unsorted.txt").string();
    // The frequency falls from 200 to 150 on the third line, which is the line number the message
    // has to name.
    std::ofstream(unsorted) << "100 70\n200 70\n150 70\n";
    struct Case {
        std::vector<std::string> args;
        std::string part;
    };
    // Each row pairs a command line with a fragment of its message. Rows built with Args start
    // from a valid command and spoil it with the extra words; the others are spelled out because
    // they change or drop one of the common words.
    const Case cases[] = {
        {{"autoeq", eqs, "--channel", "3", empty, "--from", "40", "--to", "400"}, "no measurement data"},
        {{"autoeq", eqs, "--channel", "3", unsorted, "--from", "40", "--to", "400"},
         "line 3: frequencies must ascend"},
        {Args({}), "-o OUT.eqs"},
        {{"autoeq", eqs, "--channel", "3", measurement, "--from", "400", "--to", "40"}, "must run upwards"},
        {{"autoeq", eqs, "--channel", "3", measurement, "--from", "10", "--to", "400"}, "20 Hz to 20000 Hz"},
        {{"autoeq", eqs, "--channel", "9", measurement, "--from", "40", "--to", "400"}, "--channel"},
        {{"autoeq", eqs, "--channel", "3", measurement, "--to", "400"}, "missing --from"},
        {Args({"--filters", "9"}), "1 to 8"},
        {Args({"--filters", "2.5"}), "whole number"},
        {Args({"--max-boost", "20"}), "boost"},
        {Args({"--max-cut", "-30"}), "cut"},
        {Args({"--max-q", "0"}), "maximum Q"},
        {Args({"--max-q", "ten"}), "not a number"},
        {Args({"--target", empty}), "no measurement data"},
        {Args({"--transform", "fir"}), "--transform"},
        {Args({"--low-rise", "30"}), "the house curve must rise at most 24 dB"},
        {Args({"--house", "--high-tilt", "-13"}), "the house curve must"},
        {Args({"--high-corner", "10"}), "the house curve must"},
        {Args({"--low-corner", "low"}), "not a number"},
        {Args({"--house", "--target", measurement}), "exclude each other"},
        {Args({"--smooth", "3"}), "unknown option --smooth"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-o", outFile});
        // The row about the missing output is recognised by its message, and the two words just
        // appended are taken off again. Changing that text in the table means changing it here.
        if (c.part == "-o OUT.eqs")
            args.resize(args.size() - 2);
        const CliRun run = Cli(args);
        EXPECT_EQ(run.code, 2) << c.part << ": " << run.err;
        EXPECT_NE(run.err.find(c.part), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(fs::exists(outFile)) << c.part;
    }
}

// A file that cannot be read is a file error (exit 1), as for every other command; a
// FIFO named as the measurement is refused at once, not waited on.
TEST_F(AutoEqCli, FilesThatCannotBeReadExitOne) {
    const std::string missing = (dir / "missing.txt").string();
    const std::string folder = (dir / "folder.txt").string();
    fs::create_directory(folder);
    const std::string fifo = (dir / "fifo.txt").string();
    // Nothing ever writes to this FIFO, so a plain blocking open for reading would hang the test
    // instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    const std::string cannotOpen = ": cannot open the measurement file (a readable regular file is needed)\n";
    // The --target row has a readable measurement, so the message must name the target. The last
    // row lacks the settings file instead and gets the wording of that reader, with the system's
    // reason.
    const Case cases[] = {
        {{"autoeq", eqs, "--channel", "3", missing, "--from", "40", "--to", "400"}, missing + cannotOpen},
        {{"autoeq", eqs, "--channel", "3", folder, "--from", "40", "--to", "400"}, folder + cannotOpen},
        {{"autoeq", eqs, "--channel", "3", fifo, "--from", "40", "--to", "400"}, fifo + cannotOpen},
        {Args({"--target", fifo}), fifo + cannotOpen},
        {{"autoeq", missing, "--channel", "3", measurement, "--from", "40", "--to", "400"},
         missing + " cannot be opened: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-o", outFile});
        const CliRun run = Cli(args);
        EXPECT_EQ(run.code, 1) << run.err;
        // The whole text is compared, which also proves that nothing else is printed.
        EXPECT_EQ(run.err, "sonalis-cli: " + c.line);
        EXPECT_FALSE(fs::exists(outFile));
    }
}

TEST_F(AutoEqCli, TargetFileShapesTheFit) {
    // A target 4 dB up below 100 Hz: the fit boosts the bottom instead of flattening it.
    const std::string target = (dir / "target.txt").string();
    // Semicolons between the columns and a comma as the decimal sign: "20;4,0" is 20 Hz at 4.0 dB.
    // Whole numbers without a comma are mixed in.
    std::ofstream(target)
        << "20;4,0\n50;4,0\n80;3,0\n100;2,0\n120;1,0\n150;0\n300;0\n1000;0\n5000;0\n20000;0\n";
    const CliRun flat = Cli(Args({"--shelves", "-o", outFile}));
    // Writes to the same file as the flat run, so this order matters: FittedDb below must see the
    // filters of the shaped fit.
    const CliRun shaped = Cli(Args({"--shelves", "--target", target, "-o", outFile}));
    ASSERT_EQ(flat.code, 0) << flat.err;
    ASSERT_EQ(shaped.code, 0) << shaped.err;
    EXPECT_NE(flat.out, shaped.out);
    // The target differs by 4 dB between these two frequencies, and half of that is enough to
    // pass. Taking the difference cancels any shift of the overall level.
    const std::vector<double> eq = FittedDb({45.0, 300.0});
    EXPECT_GT(eq[0] - eq[1], 2.0) << shaped.out;
}

// The house curve, as the dialog offers it: the fit leaves the bottom that much louder
// than the middle, and the same target given by its values fits the same.
TEST_F(AutoEqCli, HouseCurveShapesTheFit) {
    // Every call overwrites the output file, so the response is read back before the next run. The
    // lambda returns a value, which rules out ASSERT for the exit code.
    const auto bottomOverMiddle = [&](const std::vector<std::string>& extra) {
        std::vector<std::string> args = Args(extra);
        args.insert(args.end(), {"--shelves", "-o", outFile});
        const CliRun run = Cli(args);
        EXPECT_EQ(run.code, 0) << run.err;
        // 30 Hz lies below the fitted range that starts at 40 Hz, so this looks at what the
        // filters do beyond its lower edge.
        const std::vector<double> eq = FittedDb({30.0, 300.0});
        return std::pair{eq[0] - eq[1], run.out};
    };
    const auto [flat, flatOut] = bottomOverMiddle({});
    const auto [house, houseOut] = bottomOverMiddle({"--house"});
    // No --house here: giving the values is enough to switch the curve on.
    const auto [spelled, spelledOut] = bottomOverMiddle({"--low-rise", "6", "--low-corner", "80"});
    const auto [steep, steepOut] = bottomOverMiddle({"--low-rise", "12"});
    EXPECT_NEAR(flat, 0.0, 1.0) << flatOut;
    EXPECT_GT(house, 2.0) << houseOut;
    EXPECT_EQ(houseOut, spelledOut); // the defaults are the dialog's
    EXPECT_NEAR(spelled, house, 1e-9);
    // The rise is 12 dB instead of 6, so the bottom should gain up to 6 dB more; 3 dB leaves room
    // for what the filters cannot follow.
    EXPECT_GT(steep, house + 3.0) << steepOut;
}
