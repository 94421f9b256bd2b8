// sonalis-cli align: the distance sets of the core's table through the command
// line, what lands in the written file, and every refusal (one line, exit 2,
// nothing written).
#include "CliRun.h"
#include "app/Defaults.h"
#include "app/SettingsFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include <unistd.h>

using namespace sonalis;
namespace fs = std::filesystem;
using clitest::Cli;
using clitest::CliRun;

namespace {

// Runs the align command on a settings file and checks its output text, its exit code and the
// delays read back from the file it wrote. The input path and the folder come from the base
// fixture; the tests that need a special starting point rewrite the input file before they call
// the command. Sets are counted from 1 on the command line but from 0 in DelayIn, while channels
// count from 1 in both.
class AlignCli : public clitest::CliFolderTest {
protected:
    AlignCli() : CliFolderTest("sonalis-align-", "car.eqs") {}
    // The folder belongs to the base class, so its SetUp runs before the output path is built from
    // it.
    void SetUp() override {
        CliFolderTest::SetUp();
        outFile = (dir / "aligned.eqs").string();
    }

    // Output delay of channel 1..8 in set `slot` of the written file.
    float DelayIn(int slot, int channel) {
        // A failed read marks the test as failed but does not stop it: an ASSERT cannot be used in
        // a function that returns a value. The record order differs from the channel numbering,
        // hence the lookup through channelToRecord.
        ParameterSet sets[kSetCount];
        EXPECT_TRUE(ReadSettingsFile(outFile, 0, sets).ok());
        return sets[slot].outputs[channelToRecord[channel - 1]].outputDelay;
    }

    std::string outFile;
};

} // namespace

TEST_F(AlignCli, DistanceSetsGiveTheirDelaysOneLinePerChannel) {
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        const char* out;
        std::map<int, float> delays; // channel -> output delay written
    };
    // The farthest channel gets no delay and the others wait for it, in steps of 0.1 ms. For "one
    // nearer" the path differs by 200 mm, or 0.58 ms at 343.42 m/s, which rounds to 0.6 ms. That
    // delay is worth 206.1 mm, so the residual is +6.1 mm. The sample counts follow 49.5 samples
    // per ms: 0.6 ms is 29.7, shown as 30.
    const Case cases[] = {
        {"all equal",
         {"--distances", "1=100,2=100"},
         "Channel 1: 100.0 cm, delay 0.0 ms, 0 samples, residual 0.0 mm\n"
         "Channel 2: 100.0 cm, delay 0.0 ms, 0 samples, residual 0.0 mm\n",
         {{1, 0.0f}, {2, 0.0f}}},
        {"one nearer",
         {"--distances", "1=100,2=80"},
         "Channel 1: 100.0 cm, delay 0.0 ms, 0 samples, residual 0.0 mm\n"
         "Channel 2: 80.0 cm, delay 0.6 ms, 30 samples, residual +6.1 mm\n",
         {{1, 0.0f}, {2, 0.6f}}},
        {"car of the README",
         {"--distances", "1=85,2=120,3=80,4=125,5=150,6=165,7=190"},
         "Channel 1: 85.0 cm, delay 3.1 ms, 153 samples, residual +14.6 mm\n"
         "Channel 2: 120.0 cm, delay 2.0 ms, 99 samples, residual -13.2 mm\n"
         "Channel 3: 80.0 cm, delay 3.2 ms, 158 samples, residual -1.1 mm\n"
         "Channel 4: 125.0 cm, delay 1.9 ms, 94 samples, residual +2.5 mm\n"
         "Channel 5: 150.0 cm, delay 1.2 ms, 59 samples, residual +12.1 mm\n"
         "Channel 6: 165.0 cm, delay 0.7 ms, 35 samples, residual -9.6 mm\n"
         "Channel 7: 190.0 cm, delay 0.0 ms, 0 samples, residual 0.0 mm\n",
         {{1, 3.1f}, {2, 2.0f}, {3, 3.2f}, {4, 1.9f}, {5, 1.2f}, {6, 0.7f}, {7, 0.0f}}},
        {"inches",
         {"--distances", "1=40,2=60", "--inches"},
         "Channel 1: 40.0 in, delay 1.5 ms, 74 samples, residual +7.1 mm\n"
         "Channel 2: 60.0 in, delay 0.0 ms, 0 samples, residual 0.0 mm\n",
         {{1, 1.5f}, {2, 0.0f}}},
        {"0 degrees",
         {"--distances", "1=100,2=200", "--temperature", "0"},
         "Channel 1: 100.0 cm, delay 3.0 ms, 149 samples, residual -6.1 mm\n"
         "Channel 2: 200.0 cm, delay 0.0 ms, 0 samples, residual 0.0 mm\n",
         {{1, 3.0f}}},
        {"40 degrees",
         {"--distances", "1=100,2=200", "--temperature", "40"},
         "Channel 1: 100.0 cm, delay 2.8 ms, 139 samples, residual -4.5 mm\n"
         "Channel 2: 200.0 cm, delay 0.0 ms, 0 samples, residual 0.0 mm\n",
         {{1, 2.8f}}},
        {"spread at the limit",
         {"--distances", "1=10,2=216.052"},
         "Channel 1: 10.0 cm, delay 6.0 ms, 297 samples, residual 0.0 mm\n"
         "Channel 2: 216.1 cm, delay 0.0 ms, 0 samples, residual 0.0 mm\n",
         {{1, 6.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file of the previous row, so that the delays read below can only come from
        // this run.
        fs::remove(outFile);
        std::vector<std::string> args = {"align", eqs, "-o", outFile};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const CliRun run = Cli(args);
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
        // Exact comparison of floats works because the delays are written as the rounded tenths,
        // not as the unrounded travel time.
        for (const auto& [channel, ms] : c.delays)
            EXPECT_EQ(DelayIn(0, channel), ms) << channel;
        // Channel 8 was not given: it keeps its delay.
        EXPECT_EQ(DelayIn(0, 8), 0.0f);
    }
}

TEST_F(AlignCli, OnlyTheChosenSetChanges) {
    // Set 3 on the command line is slot 2 in the file, so the loop below leaves out index 2.
    ASSERT_EQ(Cli({"align", eqs, "--set", "3", "--distances", "1=100,2=80", "-o", outFile}).code, 0);
    EXPECT_EQ(DelayIn(2, 2), 0.6f);
    for (int slot : {0, 1, 3, 4})
        EXPECT_EQ(DelayIn(slot, 2), 0.0f) << slot;
}

TEST_F(AlignCli, ChannelsOfOneDelayGroupGettingDifferentDelaysAreNamed) {
    ParameterSet sets[kSetCount];
    ASSERT_TRUE(ReadSettingsFile(eqs, 0, sets).ok());
    // Puts channel 2 into the delay group of channel 1, so that different distances ask for
    // different delays within one group.
    sets[0].outputs[channelToRecord[1]].outputDelayGroup =
        sets[0].outputs[channelToRecord[0]].outputDelayGroup;
    ASSERT_TRUE(WriteSettingsFile(eqs, sets).ok());
    const CliRun run = Cli({"align", eqs, "--distances", "1=100,2=80", "-o", outFile});
    ASSERT_EQ(run.code, 0) << run.err;
    // The warning does not stop the run: the exit code is 0, and channel 2 still gets its own
    // delay in the written file.
    EXPECT_EQ(
        run.err,
        "sonalis-cli: warning: Delay group A: Channel 1 0.0 ms, Channel 2 0.6 ms (each channel is set on "
        "its own)\n");
    EXPECT_EQ(DelayIn(0, 2), 0.6f);
}

// What a channel plays on "Equalizing Output" counts: the group delays make the totals arrive together.
TEST_F(AlignCli, TheChannelDelaysOfTheSetCount) {
    ParameterSet sets[kSetCount];
    ASSERT_TRUE(ReadSettingsFile(eqs, 0, sets).ok());
    // This is the channel's own delay, a field apart from the outputDelay that align writes.
    // Channel 2 is 100 mm nearer and would need 0.29 ms, but already has 2.0 ms. So channel 1 has
    // to wait 2.0 - 0.29 = 1.71 ms, written as 1.7.
    sets[0].outputs[channelToRecord[1]].delay = 2.0f;
    ASSERT_TRUE(WriteSettingsFile(eqs, sets).ok());
    const CliRun run = Cli({"align", eqs, "--distances", "1=200,2=190", "-o", outFile});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "Channel 1: 200.0 cm, delay 1.7 ms, 84 samples, residual -3.0 mm\n"
                       "Channel 2: 190.0 cm, delay 0.0 ms (plus 2.0 ms on Equalizing Output), 99 samples, "
                       "residual 0.0 mm\n");
    EXPECT_EQ(DelayIn(0, 1), 1.7f);
    EXPECT_EQ(DelayIn(0, 2), 0.0f);
    // 2 ms of its own lets channel 1 sit 6 ms and more nearer than channel 2.
    sets[0].outputs[channelToRecord[1]].delay = 0.0f;
    // The path differs by 2078 mm, or 6.05 ms. Channel 1 brings 2.0 ms of that itself, which
    // leaves 4.05 ms, written as 4.1. The same distances without this delay are refused in the
    // bad-input test, where 6.1 ms exceeds the limit of 6.0.
    sets[0].outputs[channelToRecord[0]].delay = 2.0f;
    ASSERT_TRUE(WriteSettingsFile(eqs, sets).ok());
    const CliRun near = Cli({"align", eqs, "--distances", "1=10,2=217.8", "-o", outFile});
    ASSERT_EQ(near.code, 0) << near.err;
    EXPECT_EQ(DelayIn(0, 1), 4.1f);
}

TEST_F(AlignCli, BadInputIsOneLineExitTwoAndWritesNothing) {
    // Whatever the list holds, the line repeats at most 40 characters of it.
    const std::string digits(120000, '7'), cut = std::string(40, '7') + "...";
    // Each message is a fragment to be found in the error line, not the whole line. The distance
    // of 300 sevens still fits a double (about 7.8e299), so it reaches the range check instead of
    // failing as text; only the first digits of the number are compared.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--distances", digits}, "'" + cut + "' is not CHANNEL=DISTANCE"},
        {{"--distances", digits + "=100"}, "unknown channel '" + cut + "' (channels are 1 to 8)"},
        {{"--distances", "1=100,2=x" + digits},
         "Channel 2: 'x" + std::string(39, '7') + "...' is not a distance"},
        {{"--distances", "1=100,2=" + std::string(300, '7')},
         "Channel 2: the distance must be 0 to 10000.0 cm, not 7777777777777778"},
        {{"--distances", "1=10,2=217.8"},
         "Channel 1 (10.0 cm) would need 6.1 ms of delay behind Channel 2 (217.8 cm); the output delay goes "
         "up to 6.0 "
         "ms"},
        {{"--distances", "9=100"}, "unknown channel '9' (channels are 1 to 8)"},
        {{"--distances", "1=100,3=-5"}, "Channel 3: the distance must be 0 to 10000.0 cm, not -5.0"},
        {{"--distances", "1=100,3="}, "Channel 3: no distance given"},
        {{"--distances", ""}, "no distances given"},
        {{"--distances", "1=100", "--temperature", "hot"}, "--temperature is not a number"},
        {{"--distances", "1=100", "--temperature", "120"}, "the temperature must be -40 to 80 degrees C"},
        {{"--distances", "1=100", "--set", "6"}, "--set must be 1 to 5"},
        {{"--distances", "1=100", "--bogus", "x"}, "unknown option --bogus"},
        {{}, "align: missing --distances 'CH=CM,...'"},
        {{"--distances"}, "option --distances needs a value"},
    };
    for (const auto& [extra, message] : cases) {
        SCOPED_TRACE(message.substr(0, 100));
        std::vector<std::string> args = {"align", eqs, "-o", outFile};
        // A missing value must be the last word to be missing.
        args.insert(args.end(), extra.begin(), extra.end());
        const CliRun run = Cli(args);
        EXPECT_EQ(run.code, 2);
        // Counting line ends proves the one-line rule, and the size limit below shows that even
        // 120000 digits of input do not flood the terminal.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_LT(run.err.size(), 200u);
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        // No row may leave a file behind: all of them share one output path, so a stray file would
        // also fail the rows after it.
        EXPECT_FALSE(fs::exists(outFile));
    }
    // A missing settings file is a failure of its own kind, and writes nothing either.
    const CliRun missing = Cli({"align", (dir / "none.eqs").string(), "--distances", "1=1", "-o", outFile});
    // Exit 1 stands for a file that cannot be read, exit 2 for a command line that makes no sense.
    EXPECT_EQ(missing.code, 1);
    EXPECT_FALSE(fs::exists(outFile));
}
