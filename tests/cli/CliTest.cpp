/*
 * Runs sonalis-cli commands inside the test process and checks their exit code, standard output,
 * error text and the files they leave behind. A fixture test starts from the file "eqs" that "new"
 * has just written into its own folder; several read it into an array of sets, change a few
 * fields, write the result and run a command on that. Numbers are parsed back from the printed
 * text, so the tolerances follow the printed decimals. The exit codes seen here are 0 for success,
 * 1 for input or output that fails, 2 for usage errors and 3 for a design that comes out unstable.
 * One test starts the built program through a shell, because a string stream cannot act as a full
 * device.
 */
#include "CliRun.h"
#include "SonalisVersion.h"
#include "app/Defaults.h"
#include "app/SettingsFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

using sonalis::cli::RunCli;
namespace fs = std::filesystem;

namespace {

using sonalis::clitest::Cli;
using sonalis::clitest::CliRun;

// The base class puts the process id and the test name behind the prefix, so tests running at the
// same time in several processes do not share a folder. The folder and everything in it is gone
// after each test.
class CliTest : public sonalis::clitest::CliFolderTest {
protected:
    CliTest() : CliFolderTest("sonalis-cli-") {}
};

} // namespace

// SetUp has already run "new", so this test only reads its file back. The comparison is byte for
// byte over the whole array of sets, so a single differing field in any slot fails it.
TEST_F(CliTest, NewWritesTheStartupSetsOfAllFiveSlots) {
    sonalis::ParameterSet sets[sonalis::kSetCount];
    ASSERT_TRUE(sonalis::ReadSettingsFile(eqs, 0, sets).ok());
    const auto startup = sonalis::StartupSets(0);
    EXPECT_EQ(std::memcmp(sets, startup.data(), sizeof sets), 0);
}

TEST_F(CliTest, ShowPrintsTextAndJson) {
    // Set numbers on the command line count from 1, so "--set 2" is sets[1] in the arrays used
    // elsewhere.
    const CliRun text = Cli({"show", eqs, "--set", "2"});
    ASSERT_EQ(text.code, 0) << text.err;
    EXPECT_NE(text.out.find("name: Type 2"), std::string::npos);
    EXPECT_NE(text.out.find("channel 7:"), std::string::npos);
    EXPECT_NE(text.out.find("source: Subwoofer"), std::string::npos);
    // Without --set the command shows set 1, hence the name "Type 1" below.
    const CliRun json = Cli({"show", eqs, "--json"});
    ASSERT_EQ(json.code, 0);
    EXPECT_EQ(json.out.front(), '{');
    EXPECT_NE(json.out.find("\"name\":\"Type 1\""), std::string::npos);
    EXPECT_NE(json.out.find("\"center_db\":-3"), std::string::npos);
    // JSON has no way to write an infinite number, so a level of minus infinity has to appear as
    // null.
    EXPECT_NE(json.out.find("\"panorama_db\":null"), std::string::npos); // minus infinity
}

TEST_F(CliTest, ExportWritesTheBlockOfTheChosenSet) {
    const std::string bin = (dir / "out.bin").string();
    ASSERT_EQ(Cli({"export", eqs, "--set", "1", "-o", bin}).code, 0);
    // The size is exact: a block with even one byte more or less is wrong.
    EXPECT_EQ(fs::file_size(bin), 3384u);
    std::ifstream in(bin, std::ios::binary);
    char head[4];
    in.read(head, 4);
    // The block starts with its own length, low byte first: 0x0D38 is 13 * 256 + 56 = 3384, the
    // file size checked above. The cast matters for bytes of 0x80 and up, which a signed char
    // would turn negative.
    EXPECT_EQ(static_cast<unsigned char>(head[0]), 0x38);
    EXPECT_EQ(static_cast<unsigned char>(head[1]), 0x0D);
}

TEST_F(CliTest, DesignPrintsFiveWordsAndFlagsOutOfRangeDesigns) {
    const CliRun hp = Cli({"design", "pass", "--mode", "hp", "--freq", "1000"});
    ASSERT_EQ(hp.code, 0) << hp.err;
    std::istringstream words(hp.out);
    long long w[5];
    for (auto& x : w)
        ASSERT_TRUE(words >> x);
    // A second-order high-pass has the numerator b0 * (1 - 2z^-1 + z^-2), so the second word is
    // minus twice the first and the third equals the first. The words are rounded to integers and
    // the rounding of w[0] is doubled here, which is why a difference of up to 2 is allowed.
    EXPECT_NEAR(static_cast<double>(w[1]), -2.0 * static_cast<double>(w[0]), 2.0);
    EXPECT_EQ(w[0], w[2]);

    // Within the editor's ranges, yet the generator cannot design it.
    const CliRun bad =
        Cli({"design", "eq", "--kind", "low-shelf", "--freq", "20000", "--gain", "18", "--q", "20"});
    // Code 3 sets this case apart from a usage error (2): the arguments are all accepted, and the
    // design itself fails.
    EXPECT_EQ(bad.code, 3);
    EXPECT_NE(bad.err.find("instable filter"), std::string::npos);
    std::istringstream badWords(bad.out);
    // Counts whatever parses as an integer, so a missing word or a sixth one both show up.
    int count = 0;
    for (long long x; badWords >> x;)
        ++count;
    EXPECT_EQ(count, 5); // the words as stored are still printed
}

// Crossovers (and the matched-z and mixed equalisers) are designed for 44.1 kHz and play at 49.5 kHz:
// --plays-at designs the stored frequency that plays there; show says where each crossover plays.
TEST_F(CliTest, APlayedFrequencyDesignsTheStoredOneThatPlaysThere) {
    // The part shared by the equaliser cases; each case appends its own frequency option and,
    // where needed, a transform.
    const std::vector<std::string> eq = {"design", "eq", "--kind", "peak", "--gain", "6", "--q", "2"};
    // Takes the arguments by value, so each call extends its own copy and the shared "eq" stays as
    // it is for the next case.
    const auto with = [](std::vector<std::string> args, std::initializer_list<std::string> more) {
        args.insert(args.end(), more);
        return args;
    };
    // Two command lines that must print the same words: one gives the frequency as played, the
    // other the frequency as stored.
    struct Case {
        std::vector<std::string> played, stored;
    };
    // The stored frequency is the played one times 44100 / 49500, rounded to whole hertz. 2806
    // gives 2499.9, so 2500; 90 gives 80.2, so 80; 2500 gives 2227.3, so 2227; 1000 gives 890.9,
    // so 891.
    const Case cases[] = {
        {{"design", "pass", "--mode", "lp", "--plays-at", "2806"},
         {"design", "pass", "--mode", "lp", "--freq", "2500"}},
        {{"design", "pass", "--mode", "hp", "--plays-at", "90"},
         {"design", "pass", "--mode", "hp", "--freq", "80"}},
        {{"design", "pass", "--mode", "hp", "--plays-at", "2500", "--transform", "mzt"},
         {"design", "pass", "--mode", "hp", "--freq", "2227", "--transform", "mzt"}},
        // The bilinear equaliser plays where it is designed; the matched-z one does not.
        {with(eq, {"--plays-at", "1000"}), with(eq, {"--freq", "1000"})},
        {with(eq, {"--plays-at", "1000", "--transform", "mzt"}),
         with(eq, {"--freq", "891", "--transform", "mzt"})},
        {with(eq, {"--plays-at", "1000", "--transform", "bzt-mzt"}),
         with(eq, {"--freq", "891", "--transform", "bzt-mzt"})},
    };
    for (const Case& c : cases) {
        const CliRun played = Cli(c.played), stored = Cli(c.stored);
        // The trace shows the last argument of the case, which is the frequency for the short
        // commands and the transform for those that name one.
        SCOPED_TRACE(c.played[c.played.size() - 1]);
        ASSERT_EQ(played.code, 0) << played.err;
        ASSERT_EQ(stored.code, 0) << stored.err;
        EXPECT_EQ(played.out, stored.out);
    }
    // The counterpart to the loop: with the same number in both options the words must differ.
    // Without this check, a --plays-at that was ignored on both sides or treated just like --freq
    // could go unnoticed for a crossover.
    EXPECT_NE(Cli({"design", "pass", "--mode", "lp", "--plays-at", "2500"}).out,
              Cli({"design", "pass", "--mode", "lp", "--freq", "2500"}).out);

    sonalis::ParameterSet sets[sonalis::kSetCount];
    ASSERT_TRUE(sonalis::ReadSettingsFile(eqs, 0, sets).ok());
    // Channel numbers count from 1 and the records have their own order, so a channel is reached
    // through channelToRecord[channel - 1]; this is channel 3. The change goes into sets[0], the
    // set that "show" prints without --set.
    sets[0].outputs[sonalis::channelToRecord[2]].crossovers[1].frequency = 2500;
    ASSERT_TRUE(sonalis::WriteSettingsFile(eqs, sets).ok());
    const CliRun json = Cli({"show", eqs, "--json"});
    ASSERT_EQ(json.code, 0) << json.err;
    // 2500 * 49500 / 44100 = 2806.1, printed as 2806. Both fields are searched as one string, so
    // they must stand next to each other and belong to the same crossover.
    EXPECT_NE(json.out.find("\"frequency_hz\":2500,\"plays_at_hz\":2806"), std::string::npos) << json.out;
}

TEST_F(CliTest, CurvePrintsOneThousandPoints) {
    const CliRun c = Cli({"curve", eqs, "--channel", "3"});
    ASSERT_EQ(c.code, 0) << c.err;
    std::istringstream lines(c.out);
    double f, g, first = 0, last = 0;
    int n = 0;
    // Reading stops at the first line that does not hold two numbers, so a malformed line shows up
    // as a count below 1000.
    while (lines >> f >> g) {
        if (n == 0)
            first = f;
        last = f;
        EXPECT_NEAR(g, 0.0, 0.05); // a fresh channel is flat
        ++n;
    }
    EXPECT_EQ(n, 1000);
    // The ends can be compared exactly because the values come from printed text, not from the
    // running product of a logarithmic scale.
    EXPECT_DOUBLE_EQ(first, 20.0);
    EXPECT_DOUBLE_EQ(last, 20000.0);
    EXPECT_EQ(Cli({"curve", eqs, "--input"}).code, 0);
}

TEST_F(CliTest, CurveRunsAnOrderFourCrossoverTwice) {
    // Channel 3 with a 1 kHz low-pass crossover of order 2 and of order 4.
    const auto curveWithOrder = [&](std::uint8_t order) {
        // Each call starts again from the untouched fresh file and writes under a name with the
        // order in it, so the two runs share nothing but their starting point.
        sonalis::ParameterSet sets[sonalis::kSetCount];
        EXPECT_TRUE(sonalis::ReadSettingsFile(eqs, 0, sets).ok());
        sonalis::CrossoverParams& x = sets[0].outputs[sonalis::channelToRecord[2]].crossovers[1];
        // Replaces the whole crossover, so no value of the fresh file is left to influence the
        // curve. The two runs differ in the order alone.
        x = {1, sonalis::kLowPass, 1000, order, 0};
        const std::string path = (dir / ("order" + std::to_string(order) + ".eqs")).string();
        EXPECT_TRUE(sonalis::WriteSettingsFile(path, sets).ok());
        const CliRun c = Cli({"curve", path, "--channel", "3"});
        EXPECT_EQ(c.code, 0) << c.err;
        std::vector<std::pair<double, double>> points;
        std::istringstream lines(c.out);
        for (double f, g; lines >> f >> g;)
            points.emplace_back(f, g);
        return points;
    };
    const auto second = curveWithOrder(2);
    const auto fourth = curveWithOrder(4);
    // Both sizes are asserted first, because the loop below indexes the two lists with the same k.
    ASSERT_EQ(second.size(), 1000u);
    ASSERT_EQ(fourth.size(), 1000u);
    // Running the same second-order section twice squares its gain, which doubles its level in dB.
    // Each printed value is off by at most 0.0005 dB, and the second-order one is doubled, so
    // rounding can add up to 0.0015 dB; the limit of 0.0021 leaves a little room.
    for (std::size_t k = 0; k < second.size(); ++k)
        EXPECT_NEAR(fourth[k].second, 2.0 * second[k].second, 0.0021)
            << second[k].first; // printed to 0.001 dB
    // Guards against two flat curves, which would also satisfy the loop. Four orders fall by about
    // 80 dB per decade, so 20 kHz, 1.3 decades above the 1 kHz corner, lies near -104 dB.
    EXPECT_LT(fourth.back().second, -100.0);
}

namespace {

// One line of "curve" with phase or of a sum; the members stand in the order of the printed
// columns.
struct PlayedLine {
    double hz, db, degrees, ms;
};

// Splits the output into lines first, so that a column too few or too many is caught on its own
// line instead of shifting all later numbers. Failures are reported with EXPECT, which lets the
// parsing go on: a bad line is still added, so the size checks of the callers count all lines.
std::vector<PlayedLine> PlayedLines(const std::string& text) {
    std::vector<PlayedLine> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        // Zeroed first, so a line that breaks off early leaves defined values in the remaining
        // columns.
        PlayedLine p{};
        std::string extra;
        EXPECT_TRUE(fields >> p.hz >> p.db >> p.degrees >> p.ms) << line;
        EXPECT_FALSE(fields >> extra) << line; // exactly four columns
        lines.push_back(p);
    }
    return lines;
}

// A channel that only passes its signal: no filter, no crossover, 0 dB, no delay, upright, not muted.
void Plain(sonalis::OutputChannel& out) {
    // The two flags have opposite senses: a crossover is switched off by clearing "enabled", a
    // filter by setting "bypass".
    for (auto& x : out.crossovers)
        x.enabled = 0;
    for (auto& f : out.filters)
        f.bypass = 1;
    // Level and delay each exist twice in a channel, and both of each pair must be zero for the
    // signal to pass unchanged.
    out.volume = out.outputGain = 0;
    out.delay = out.outputDelay = 0;
    out.invertPhase = out.mute = 0;
}

} // namespace

// Covers one channel with its phase, a sum that cancels, a sum with a muted member, and the plain
// two-column form. All runs use the same file, in which three channels differ only in polarity and
// mute, so every expected value follows from 6 dB and 2 ms.
TEST_F(CliTest, CurveWithPhaseAndSumsPlayTheChannelsAsTheAmplifierDoes) {
    // Channel 2: +6 dB, 2 ms (99 samples), flat. Channel 4: the same, inverted. Channel 5: muted.
    sonalis::ParameterSet sets[sonalis::kSetCount];
    ASSERT_TRUE(sonalis::ReadSettingsFile(eqs, 0, sets).ok());
    for (int channel : {2, 4, 5}) {
        sonalis::OutputChannel& out = sets[0].outputs[sonalis::channelToRecord[channel - 1]];
        Plain(out);
        out.volume = 6.0f;
        // At 49.5 kHz, 2 ms is 2 * 49.5 = 99 samples, a whole number. The expected phase can
        // therefore be worked out exactly, with no rounding of the delay to allow for.
        out.delay = 2.0f;
        out.invertPhase = channel == 4 ? 1 : 0;
        out.mute = channel == 5 ? 1 : 0;
    }
    const std::string path = (dir / "played.eqs").string();
    ASSERT_TRUE(sonalis::WriteSettingsFile(path, sets).ok());

    const CliRun one = Cli({"curve", path, "--channel", "2", "--phase"});
    ASSERT_EQ(one.code, 0) << one.err;
    const auto played = PlayedLines(one.out);
    ASSERT_EQ(played.size(), 1000u);
    EXPECT_DOUBLE_EQ(played.front().hz, 20.0);
    EXPECT_DOUBLE_EQ(played.back().hz, 20000.0);
    for (const PlayedLine& p : played) {
        EXPECT_NEAR(p.db, 6.0, 0.002);
        // A pure delay of 99 samples turns the phase by -360 * f * 99 / 49500 degrees. At 20 Hz
        // that is -14.4; at 1000 Hz it is -720, which std::remainder brings back to 0.
        const double phase = std::remainder(-360.0 * p.hz * 99 / 49500.0, 360.0);
        // The difference is wrapped again, since 179.999 and -179.999 are neighbours and not 360
        // degrees apart. The tolerance has two parts: 0.002 for the printed phase, and the turn
        // caused by a printed frequency that may be 0.005 Hz off, 360 * 0.005 * 99 / 49500 =
        // 0.0036 degrees.
        EXPECT_NEAR(std::remainder(p.degrees - phase, 360.0), 0.0, 0.002 + 360.0 * 0.005 * 99 / 49500.0)
            << p.hz;
        EXPECT_NEAR(p.ms, 2.0, 1e-4);
    }

    // Upright and inverted at equal delay cancel; a muted channel adds nothing.
    const auto cancelled = PlayedLines(Cli({"curve", path, "--sum", "2,4"}).out);
    ASSERT_EQ(cancelled.size(), 1000u);
    // The sum of two opposite signals need not be an exact zero in floating point, so a very low
    // level is asked for instead of minus infinity.
    for (const PlayedLine& p : cancelled)
        EXPECT_LT(p.db, -150.0) << p.hz;
    // The muted channel is named first, so the result cannot come from simply taking the first
    // channel of the list. Channels 5 and 2 carry the same level and delay; if the mute were
    // ignored, the sum would be at 12 dB and not at 6.
    const CliRun withMuted = Cli({"curve", path, "--sum", "5,2", "--points", "7"});
    ASSERT_EQ(withMuted.code, 0) << withMuted.err;
    const auto three = PlayedLines(withMuted.out);
    ASSERT_EQ(three.size(), 7u);
    // Point 3 of 0 to 6 is the geometric mean of the ends: the square root of 20 * 20000 is
    // 632.46.
    EXPECT_NEAR(three[3].hz, 632.46, 0.01); // the middle of 20 Hz .. 20 kHz on a log scale
    for (std::size_t k = 0; k < three.size(); ++k) {
        EXPECT_NEAR(three[k].db, 6.0, 0.002);
        EXPECT_NEAR(three[k].ms, 2.0, 1e-4);
    }

    // Without --phase a channel prints its filters' two columns; --points works there too.
    const CliRun two = Cli({"curve", path, "--channel", "4", "--points", "3"});
    ASSERT_EQ(two.code, 0) << two.err;
    // Channel 4 has +6 dB of volume and is inverted, yet 0.000 is printed: this form leaves the
    // volume out and shows the filters alone.
    EXPECT_EQ(two.out, "20.00 0.000\n632.46 0.000\n20000.00 0.000\n");
    EXPECT_EQ(PlayedLines(Cli({"curve", path, "--input", "--phase", "--points", "50"}).out).size(), 50u);
}

// Channels 7 and 8 in line-out use feed an outside amplifier through the DSP: they are in the sum.
// A channel without a source ("Silenced") is not.
TEST_F(CliTest, SumsHoldLineOutputsAndLeaveSilencedChannelsOut) {
    sonalis::ParameterSet sets[sonalis::kSetCount];
    ASSERT_TRUE(sonalis::ReadSettingsFile(eqs, 0, sets).ok());
    // All channels are made plain, not just the three in the sum, so that the expected levels
    // depend on nothing but how many channels play.
    for (sonalis::OutputChannel& out : sets[0].outputs)
        Plain(out);
    // A routing value other than 0 gives the channel a source; the cases below set single entries
    // back to 0 to silence one.
    for (std::uint8_t& source : sets[0].routing)
        source = 1;
    sets[0].channels78Off = 1;
    struct Case {
        const char* name;
        int silencedChannel; // 0: none
        double db;           // of the sum of channels 1, 7 and 8, flat
    };
    // Equal signals in phase add up by amplitude, so n channels at 0 dB give 20 * log10(n): 9.54
    // dB for three and 6.02 dB for two. A line output wrongly left out, or a silenced channel
    // wrongly kept, moves the level by at least 2.5 dB, far beyond the tolerance.
    const Case cases[] = {{"all three play", 0, 20 * std::log10(3.0)},
                          {"channel 1 silenced", 1, 20 * std::log10(2.0)},
                          {"line output 8 silenced", 8, 20 * std::log10(2.0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, so the channel silenced in one case has its source again in the next.
        sonalis::ParameterSet set = sets[0];
        if (c.silencedChannel != 0)
            set.routing[sonalis::channelToRecord[c.silencedChannel - 1]] = 0;
        sonalis::ParameterSet file[sonalis::kSetCount];
        // The file always holds five sets; the other four are carried over and only the first is
        // replaced. Each case overwrites the same path.
        std::copy(std::begin(sets), std::end(sets), file);
        file[0] = set;
        const std::string path = (dir / "line-out.eqs").string();
        ASSERT_TRUE(sonalis::WriteSettingsFile(path, file).ok());
        const CliRun run = Cli({"curve", path, "--sum", "1,7,8", "--points", "5"});
        ASSERT_EQ(run.code, 0) << run.err;
        const auto lines = PlayedLines(run.out);
        ASSERT_EQ(lines.size(), 5u);
        for (const PlayedLine& p : lines)
            EXPECT_NEAR(p.db, c.db, 0.002) << p.hz;
    }
}

// Mixes usage errors with files that are missing, or are folders, and so asks only for a code
// other than 0. The exact codes and wording of the usage errors are checked in
// UsageErrorsExitTwoNameTheProblemAndWriteNothing.
TEST_F(CliTest, BadInputGivesOneLineErrorsAndNonZeroExit) {
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"frobnicate"},
        {"show", (dir / "missing.eqs").string()},
        {"show", eqs, "--set", "6"},
        {"show", eqs, "--set", "x"},
        {"design", "eq", "--kind", "notch", "--freq", "100", "--gain", "1", "--q", "1"},
        {"design", "pass", "--mode", "hp", "--freq", "abc"},
        {"design", "pass", "--mode", "hp", "--freq", "1000", "--transform", "fft"},
        {"curve", eqs},
        {"curve", eqs, "--channel", "9"},
        {"curve", eqs, "--sum", "3"},
        {"curve", eqs, "--sum", "3,3"},
        {"curve", eqs, "--sum", "3,x"},
        {"curve", eqs, "--sum", "1,2", "--channel", "1"},
        {"curve", eqs, "--channel", "1", "--points", "1"},
        {"curve", eqs, "--channel", "1", "--points", "2.5"},
        {"export", eqs},
        {"show"},
        {"design", "notch"},
        {"new"},
        {"filters"},
        {"filters", "swap", eqs},
        {"filters", "export", eqs},
        {"filters", "export", eqs, "--channel", "0"},
        {"filters", "import", eqs, "--channel", "3", (dir / "f.txt").string()},
        {"filters", "import", eqs, "--channel", "3", (dir / "missing.txt").string(), "-o",
         (dir / "o.eqs").string()},
        {"filters", "import", eqs, "--channel", "3", dir.string(), "-o", (dir / "o.eqs").string()},
    };
    for (const auto& args : bad) {
        const CliRun r = Cli(args);
        EXPECT_NE(r.code, 0) << (args.empty() ? "" : args[0]);
        // Exactly one line break means one line that is also ended. The rfind with position 0 in
        // the next check tests that the text begins with the program name.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("sonalis-cli: ", 0), 0u) << r.err;
    }
    const CliRun missing = Cli({"show", (dir / "missing.eqs").string()});
    EXPECT_EQ(missing.err, "sonalis-cli: " + (dir / "missing.eqs").string() +
                               " cannot be opened: No such file or directory\n");
    EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1);
}

namespace {

// The temporary stream is destroyed at the end of the statement, which flushes and closes the
// file, so a command run right afterwards sees all of it. Binary mode keeps the line ends as
// given.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Reads in binary mode, so "\r\n" and the raw bytes of settings files arrive unchanged.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

constexpr const char* kFilterFile = "Filter Settings file\r\n\r\nEqualiser: Generic\r\n"
                                    "Filter  1: ON  PK       Fc   63.0 Hz  Gain  -3.5 dB  Q  4.00\r\n"
                                    "Filter  2: ON  LS       Fc  120 Hz  Gain  25.0 dB  Q  0.71\r\n"
                                    "Filter  3: OFF PK       Fc 1000 Hz  Gain   1.0 dB  Q  2.00\r\n";

} // namespace

TEST_F(CliTest, FiltersImportChangesOnlyTheChosenChannelAndReportsWarnings) {
    const fs::path txt = dir / "room.txt";
    WriteText(txt, kFilterFile);
    const std::string out = (dir / "tuned.eqs").string();
    const CliRun r = Cli({"filters", "import", eqs, "--set", "2", "--channel", "3", txt.string(), "-o", out});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // The whole error text is compared, so this also shows that no other warning was given. A
    // limited gain is a warning and leaves the exit code at 0.
    EXPECT_EQ(r.err, "sonalis-cli: warning: " + txt.string() + ": line 5: gain 25 dB limited to 18.0 dB\n");

    sonalis::ParameterSet before[sonalis::kSetCount], after[sonalis::kSetCount];
    ASSERT_TRUE(sonalis::ReadSettingsFile(eqs, 0, before).ok());
    ASSERT_TRUE(sonalis::ReadSettingsFile(out, 0, after).ok());
    // after[1] is set 2, the one chosen with --set. The reference is not const because the
    // original filters are copied back into it below.
    sonalis::OutputChannel& channel = after[1].outputs[sonalis::channelToRecord[2]];
    EXPECT_EQ(channel.filters[0].frequency, 63);
    EXPECT_FLOAT_EQ(channel.filters[0].gain, -3.5f);
    EXPECT_EQ(channel.filters[1].kind, sonalis::kLowShelf);
    EXPECT_FLOAT_EQ(channel.filters[1].gain, 18.0f);
    EXPECT_EQ(channel.filters[2].bypass, 1);
    EXPECT_FLOAT_EQ(channel.filters[2].gain, 1.0f); // an OFF filter keeps its values
    // The file names three filters; the fourth slot ends up bypassed.
    EXPECT_EQ(channel.filters[3].bypass, 1);
    // Everything else is as it was.
    std::memcpy(channel.filters, before[1].outputs[sonalis::channelToRecord[2]].filters,
                sizeof channel.filters);
    // With the filters of the chosen channel put back, the two arrays must match in every byte.
    // That covers the other four sets, the other channels and the remaining fields of channel 3 in
    // one comparison.
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
}

TEST_F(CliTest, FiltersExportThenImportGivesTheSameFilters) {
    const fs::path txt = dir / "room.txt";
    WriteText(txt, kFilterFile);
    const std::string tuned = (dir / "tuned.eqs").string();
    ASSERT_EQ(Cli({"filters", "import", eqs, "--channel", "8", txt.string(), "-o", tuned}).code, 0);

    const CliRun shown = Cli({"filters", "export", tuned, "--channel", "8"});
    ASSERT_EQ(shown.code, 0) << shown.err;
    // On standard output the lines end in "\n" alone, while a file written with -o gets "\r\n", as
    // checked further down.
    EXPECT_EQ(
        shown.out.rfind("Filter Settings file\n\nEqualiser: Generic\nFilter  1: ON  PK   Fc    63 Hz", 0), 0u)
        << shown.out;
    const fs::path exported = dir / "exported.txt";
    const CliRun written = Cli({"filters", "export", tuned, "--channel", "8", "-o", exported.string()});
    ASSERT_EQ(written.code, 0) << written.err;
    EXPECT_EQ(written.out, "");
    const std::string file = ReadText(exported);
    EXPECT_NE(file.find("Equaliser: Generic\r\n"), std::string::npos); // Windows line ends in the file

    // Into another channel of a fresh file: the same eight filters, no warnings.
    const std::string again = (dir / "again.eqs").string();
    const CliRun back = Cli({"filters", "import", eqs, "--channel", "1", exported.string(), "-o", again});
    ASSERT_EQ(back.code, 0) << back.err;
    EXPECT_EQ(back.err, "");
    sonalis::ParameterSet a[sonalis::kSetCount], b[sonalis::kSetCount];
    ASSERT_TRUE(sonalis::ReadSettingsFile(tuned, 0, a).ok());
    ASSERT_TRUE(sonalis::ReadSettingsFile(again, 0, b).ok());
    // Channel 8 of the first file is compared with channel 1 of the second. The bytes must be
    // equal, so the exported text has to carry enough digits to restore each value, including
    // those of the filter that is off.
    EXPECT_EQ(std::memcmp(a[0].outputs[sonalis::channelToRecord[7]].filters,
                          b[0].outputs[sonalis::channelToRecord[0]].filters, sizeof a[0].outputs[0].filters),
              0);
}

// The import is all or nothing: three good filters before the faulty line do not lead to a partly
// filled file.
TEST_F(CliTest, FiltersImportWithAFaultyLineWritesNothing) {
    const fs::path txt = dir / "room.txt";
    WriteText(txt, std::string(kFilterFile) + "Filter  4: ON  LP       Fc   80 Hz\r\n");
    const fs::path out = dir / "tuned.eqs";
    const CliRun r = Cli({"filters", "import", eqs, "--channel", "2", txt.string(), "-o", out.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "sonalis-cli: " + txt.string() +
                         ": line 7: unknown filter type \"LP\" (Filter  4: ON  LP       Fc   80 Hz)\n");
    EXPECT_FALSE(fs::exists(out));

    // Nine filters: refused, unless the first eight are to be kept.
    std::string nine;
    for (int i = 1; i <= 9; ++i)
        nine += "Filter " + std::to_string(i) + ": ON PK Fc 100 Hz Gain 1 dB Q 1\n";
    WriteText(txt, nine);
    const CliRun refused =
        Cli({"filters", "import", eqs, "--channel", "2", txt.string(), "-o", out.string()});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("line 9: more than 8 filters"), std::string::npos) << refused.err;
    // Has to be checked before the next run, which uses the same output path and does create the
    // file.
    EXPECT_FALSE(fs::exists(out));
    const CliRun kept = Cli(
        {"filters", "import", eqs, "--channel", "2", txt.string(), "-o", out.string(), "--keep-first-eight"});
    EXPECT_EQ(kept.code, 0) << kept.err;
    // With --keep-first-eight the same finding turns from an error into a warning, and the file is
    // written.
    EXPECT_NE(kept.err.find("warning: " + txt.string() + ": line 9: more than 8 filters"), std::string::npos);
    EXPECT_TRUE(fs::exists(out));
}

// A Q that cannot be designed is bad input, not five zero words with success;
// a file that holds one is exported with the generator's warning.
TEST_F(CliTest, QualityOutsideTheDesignableRangeIsRefused) {
    // Zero, a negative value, numbers too small and too large for a float, and values just outside
    // each limit. The message must repeat the argument as it was typed, not as a converted number.
    for (const char* q : {"0", "-2", "1e-300", "1e39", "0.09", "20.5"}) {
        const CliRun r = Cli({"design", "eq", "--kind", "peak", "--freq", "1000", "--gain", "6", "--q", q});
        EXPECT_EQ(r.code, 2) << q;
        EXPECT_EQ(r.out, "") << q;
        EXPECT_EQ(r.err, "sonalis-cli: design eq: --q must be 0.1 to 20, not " + std::string(q) +
                             " (see sonalis-cli --help)\n");
    }
    // The lower limit itself is accepted.
    EXPECT_EQ(Cli({"design", "eq", "--kind", "peak", "--freq", "1000", "--gain", "6", "--q", "0.1"}).code, 0);

    sonalis::ParameterSet sets[sonalis::kSetCount];
    ASSERT_TRUE(sonalis::ReadSettingsFile(eqs, 0, sets).ok());
    // The command line refuses this value, so it is put into the file directly. It goes into the
    // first set, which "export" uses without --set; the index 2 is a record here, not a channel
    // number.
    sets[0].outputs[2].filters[4].quality = 0.0f;
    const std::string zeroQ = (dir / "zero-q.eqs").string();
    ASSERT_TRUE(sonalis::WriteSettingsFile(zeroQ, sets).ok());
    const CliRun exported = Cli({"export", zeroQ, "-o", (dir / "zero-q.bin").string()});
    // Unlike "design", which returns 3 for an unstable filter, "export" succeeds and only warns.
    EXPECT_EQ(exported.code, 0);
    EXPECT_EQ(exported.err,
              "sonalis-cli: warning: Your filter settings would lead to a instable filter. Please "
              "change the parameters.\n");
}

// Uses TEST and not the fixture, as these options need no settings file.
TEST(CliOptions, VersionAndHelpPrintOnStdoutAndSucceed) {
    const CliRun version = Cli({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, std::string("sonalis-cli ") + kSonalisVersion + "\n");
    EXPECT_TRUE(version.err.empty());
    for (const char* flag : {"--help", "-h"}) {
        const CliRun help = Cli({flag});
        EXPECT_EQ(help.code, 0) << flag;
        // The text must begin with the usage line; rfind with position 0 looks nowhere else.
        EXPECT_EQ(help.out.rfind("usage: sonalis-cli <command>", 0), 0u) << help.out;
        for (const char* command : {"new -o", "show FILE", "export FILE", "design eq", "curve FILE",
                                    "push FILE", "flash IMAGE", "version --port", "--version"})
            EXPECT_NE(help.out.find(command), std::string::npos) << command;
    }
}

// Every usage error: exit 2, one line naming the problem, nothing written anywhere.
TEST_F(CliTest, UsageErrorsExitTwoNameTheProblemAndWriteNothing) {
    const fs::path txt = dir / "room.txt";
    // The filter file is a good one, so that each import case below fails for its arguments and
    // not for its contents.
    WriteText(txt, kFilterFile);
    const std::string out = (dir / "out.file").string();
    struct Case {
        std::vector<std::string> args;
        std::string problem;
    };
    // An argument a message repeats is cut after 40 characters, UTF-8 sequences kept whole.
    const std::string digits(120000, '7');
    // What an argument longer than 40 characters looks like in a message.
    const std::string cut = std::string(40, '7') + "...";
    // 45 characters of two bytes each, 90 bytes in all. Cutting after 40 characters keeps 80
    // bytes, hence substr(0, 80) in the case below; cutting after 40 bytes would keep only 20 of
    // them.
    std::string umlauts;
    for (int i = 0; i < 45; ++i)
        umlauts += "\xC3\xBC"; // ü
    // The 40 characters count the argument as typed: an option keeps its two dashes and 38 digits,
    // and "1" is followed by 39 sevens. An argument of exactly 40 characters is repeated whole,
    // without dots. The limits of --plays-at for a crossover are the stored ones times 49500 /
    // 44100: 20 becomes 22.4 and 20000 becomes 22449. The bilinear equaliser keeps 20 to 20000.
    const Case cases[] = {
        {{"design", "pass", "--mode", "hp", "--freq", digits},
         "design pass: --freq must be 20 to 20000, not " + cut},
        {{"design", "pass", "--mode", "hp", "--freq", "1" + digits + "x"},
         "design pass: --freq must be 20 to 20000, not 1" + std::string(39, '7') + "..."},
        {{"design", "eq", "--kind", umlauts, "--freq", "100", "--gain", "1", "--q", "1"},
         "design eq: --kind must be high-shelf, low-shelf or peak, not " + umlauts.substr(0, 80) + "..."},
        {{"show", eqs, "--" + digits}, "show: unknown option --" + std::string(38, '7') + "..."},
        {{"new", "-o", out, digits}, "new: unexpected argument " + cut},
        {{"show", eqs, "--set", digits}, "show: --set must be 1 to 5, not " + cut},
        {{"curve", eqs, "--sum", "1," + digits}, "curve: --sum takes channels 1 to 8, not " + cut},
        {{"design", digits}, "design: unknown subcommand " + cut + " (eq or pass)"},
        {{digits}, "unknown command " + cut},
        {{"show", eqs, "--set", std::string(40, '7')},
         "show: --set must be 1 to 5, not " + std::string(40, '7')},
        {{"show", eqs, "--bogus"}, "show: unknown option --bogus"},
        {{"show", "--bogus", eqs}, "show: unknown option --bogus"},
        {{"new", "-o", out, "extra"}, "new: unexpected argument extra"},
        {{"new"}, "new: missing -o FILE.eqs"},
        {{"new", "-o"}, "new: option -o needs a value FILE.eqs"},
        {{"show"}, "show: missing FILE.eqs"},
        {{"show", eqs, "--set", "9"}, "show: --set must be 1 to 5, not 9"},
        {{"show", eqs, "--set", "1", "--set", "2"}, "show: option --set given twice"},
        {{"show", eqs, "--json=yes"}, "show: option --json takes no value"},
        {{"export", eqs, "--set", "0", "-o", out}, "export: --set must be 1 to 5, not 0"},
        {{"export", eqs}, "export: missing -o OUT.bin"},
        {{"design"}, "design needs eq or pass"},
        {{"design", "notch"}, "design: unknown subcommand notch (eq or pass)"},
        {{"design", "eq", "--kind", "peak", "--freq", "1000", "--gain", "18.5", "--q", "1"},
         "design eq: --gain must be -18 to 18, not 18.5"},
        {{"design", "eq", "--kind", "peak", "--freq", "1000", "--gain", "-19", "--q", "1"},
         "design eq: --gain must be -18 to 18, not -19"},
        {{"design", "eq", "--kind", "notch", "--freq", "100", "--gain", "1", "--q", "1"},
         "design eq: --kind must be high-shelf, low-shelf or peak, not notch"},
        {{"design", "eq", "--kind", "peak", "--freq", "100", "--gain", "1"}, "design eq: missing --q Q"},
        {{"design", "pass", "--mode", "hp", "--freq", "19"},
         "design pass: --freq must be 20 to 20000, not 19"},
        {{"design", "pass", "--mode", "hp", "--freq", "abc"},
         "design pass: --freq must be 20 to 20000, not abc"},
        {{"design", "pass", "--mode", "hp", "--freq", "1000", "--transform", "fft"},
         "design pass: --transform must be bzt, mzt or bzt-mzt, not fft"},
        {{"design", "pass", "--mode", "hp"},
         "design pass: give one of --freq HZ (as stored) or --plays-at HZ (as played)"},
        {{"design", "pass", "--mode", "hp", "--freq", "100", "--plays-at", "112"},
         "design pass: give one of --freq HZ (as stored) or --plays-at HZ (as played)"},
        {{"design", "pass", "--mode", "hp", "--plays-at", "21"},
         "design pass: --plays-at must be 22 to 22449, not 21"},
        {{"design", "eq", "--kind", "peak", "--plays-at", "20001", "--gain", "1", "--q", "1"},
         "design eq: --plays-at must be 20 to 20000, not 20001"},
        {{"curve", eqs}, "curve: give one of --input, --channel C or --sum C1,C2,..."},
        {{"curve", eqs, "--input", "--channel", "2"},
         "curve: give one of --input, --channel C or --sum C1,C2,..."},
        {{"curve", eqs, "--channel", "9"}, "curve: --channel must be 1 to 8, not 9"},
        {{"filters"}, "filters needs import or export"},
        {{"filters", "swap", eqs}, "filters: unknown subcommand swap (import or export)"},
        {{"filters", "export", eqs}, "filters export: missing --channel C"},
        {{"filters", "export", eqs, "--channel", "0", "-o", out},
         "filters export: --channel must be 1 to 8, not 0"},
        {{"filters", "import", eqs, "--channel", "3", txt.string()}, "filters import: missing -o OUT.eqs"},
        {{"filters", "import", eqs, "--channel", "3", txt.string(), "extra", "-o", out},
         "filters import: unexpected argument extra"},
        {{"filters", "import", "-", "--channel", "3", "-", "-o", out},
         "filters import: standard input can stand for FILE.eqs or FILTERS.txt, not both"},
        {{"frobnicate"}, "unknown command frobnicate"},
        {{}, "no command given"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args)
            line += a + ' ';
        SCOPED_TRACE(line);
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err, "sonalis-cli: " + c.problem + " (see sonalis-cli --help)\n");
        EXPECT_EQ(r.out, "");
        // All cases that name an output use this one path, so the first case to write anything is
        // caught in its own round.
        EXPECT_FALSE(fs::exists(out));
    }
}

// Option syntax the shell user expects: --name=value, options anywhere, "--" before a name starting with "-".
TEST_F(CliTest, OptionsFollowShellConventions) {
    const CliRun equals = Cli({"show", "--set=2", eqs});
    ASSERT_EQ(equals.code, 0) << equals.err;
    EXPECT_EQ(equals.out, Cli({"show", eqs, "--set", "2"}).out);
    // The value "-6" starts with a dash but must be taken as the value of --gain, not as an
    // option.
    const CliRun negative =
        Cli({"design", "eq", "--gain", "-6", "--kind", "peak", "--q", "1", "--freq", "100"});
    EXPECT_EQ(negative.code, 0) << negative.err;
    fs::copy_file(eqs, dir / "-odd.eqs");
    const fs::path was = fs::current_path();
    // The name has to begin with a dash, which a full path would not, so the command runs from
    // inside the folder. The working directory belongs to the whole process and is put back before
    // any check and before TearDown removes the folder.
    fs::current_path(dir);
    const CliRun dashed = Cli({"show", "--", "-odd.eqs"});
    fs::current_path(was);
    EXPECT_EQ(dashed.code, 0) << dashed.err;
    EXPECT_EQ(dashed.out, Cli({"show", eqs}).out);
}

// "-" is standard input for an input file and standard output for -o.
TEST_F(CliTest, DashMeansStandardInputAndOutput) {
    std::string image = ReadText(eqs);
    std::istringstream in(image);
    std::ostringstream out, err;
    // This form of RunCli also takes the input stream, so the test can supply standard input
    // itself.
    ASSERT_EQ(RunCli({"show", "-", "--set", "3"}, in, out, err), 0) << err.str();
    EXPECT_EQ(out.str(), Cli({"show", eqs, "--set", "3"}).out);

    const CliRun written = Cli({"new", "-o", "-"});
    ASSERT_EQ(written.code, 0);
    // Writing to standard output must give the same bytes as the file that SetUp had written, with
    // nothing added to the stream.
    EXPECT_EQ(written.out, image);
    const CliRun block = Cli({"export", eqs, "-o", "-"});
    ASSERT_EQ(block.code, 0);
    EXPECT_EQ(block.out.size(), 3384u);

    // A filter file from standard input, the new settings file to standard output.
    std::istringstream filters(kFilterFile);
    std::ostringstream tuned, warnings;
    ASSERT_EQ(RunCli({"filters", "import", eqs, "--channel", "3", "-", "-o", "-"}, filters, tuned, warnings),
              0);
    // The warning names "standard input" where a file path would stand, and it goes to the error
    // stream. Mixed into the output, it would damage the settings file, whose exact size is
    // checked next.
    EXPECT_EQ(warnings.str(),
              "sonalis-cli: warning: standard input: line 5: gain 25 dB limited to 18.0 dB\n");
    ASSERT_EQ(tuned.str().size(), sonalis::kSettingsFileSize);
    sonalis::ParameterSet sets[sonalis::kSetCount];
    ASSERT_TRUE(sonalis::ParseSettingsImage(reinterpret_cast<const std::uint8_t*>(tuned.str().data()),
                                            tuned.str().size(), 0, sets)
                    .ok());
    EXPECT_EQ(sets[0].outputs[sonalis::channelToRecord[2]].filters[0].frequency, 63);

    // A short or damaged stream is refused as a file would be.
    std::istringstream junk("not settings");
    std::ostringstream none, why;
    EXPECT_EQ(RunCli({"show", "-"}, junk, none, why), 1);
    EXPECT_EQ(
        why.str(),
        "sonalis-cli: standard input is not a settings file: it has 12 bytes, a settings file has 10600\n");
}

// A file of fewer sets loads with the start-up sets in place of the missing
// ones, says so once, and a save writes those, never zero records; a file
// that ends inside a set, or holds not one, is refused.
TEST_F(CliTest, ShortSettingsFilesAreFilledFromTheStartupSets) {
    const std::string image = ReadText(eqs);
    const fs::path one = dir / "one.eqs";
    // Five sets make up 10600 bytes, so one set is 2120 and this is a complete file of one set.
    std::string first = image.substr(0, sonalis::kParameterSetSize);
    first[8] = 0x11; // something set 1 of the file has and the start-up set does not
    WriteText(one, first);
    const fs::path txt = dir / "room.txt";
    WriteText(txt, kFilterFile);
    const std::string out = (dir / "out.eqs").string();
    const CliRun r = Cli({"filters", "import", one.string(), "--channel", "1", txt.string(), "-o", out});
    ASSERT_EQ(r.code, 0) << r.err;
    // Only the beginning is compared, because the warning about the limited gain follows it.
    EXPECT_EQ(r.err.find("sonalis-cli: warning: " + one.string() +
                         " holds 1 of 5 sets; sets 2 to 5 start from the defaults\n"),
              0u)
        << r.err;
    const std::string written = ReadText(out);
    ASSERT_EQ(written.size(), sonalis::kSettingsFileSize);
    // The marked byte shows that set 1 came from the file and was not replaced by the start-up set
    // along with the others.
    EXPECT_EQ(written[8], 0x11);
    EXPECT_EQ(written.substr(sonalis::kParameterSetSize), image.substr(sonalis::kParameterSetSize));

    struct Case {
        std::size_t bytes;
        std::string problem;
    };
    // 512 and 0 bytes are less than one set of 2120, so the data is not taken for settings at all.
    // 4096 bytes hold one whole set and end before 4240, where set 2 would be complete, so the
    // file is called cut short.
    const Case refused[] = {
        {512, "is not a settings file: it has 512 bytes, a settings file has 10600"},
        {0, "is not a settings file: it has 0 bytes, a settings file has 10600"},
        {4096, "is cut short: it has 4096 bytes and ends inside set 2 (a settings file has 10600)"},
    };
    for (const Case& c : refused) {
        const fs::path cut = dir / "cut.eqs";
        WriteText(cut, image.substr(0, c.bytes));
        const CliRun shown = Cli({"show", cut.string()});
        EXPECT_EQ(shown.code, 1) << c.bytes;
        EXPECT_EQ(shown.err, "sonalis-cli: " + cut.string() + " " + c.problem + "\n");
        EXPECT_EQ(shown.out, "");
    }
}

// A file longer than five sets is read, with a warning that a save drops the rest.
TEST_F(CliTest, LongSettingsFilesWarnThatTheTailIsNotKept) {
    const std::string image = ReadText(eqs);
    struct Case {
        std::size_t extra;
        const char* said;
    };
    // One and two extra bytes, to check both the singular and the plural of the message.
    const Case cases[] = {{1, "has 1 byte after"}, {2, "has 2 bytes after"}};
    for (const Case& c : cases) {
        const fs::path longer = dir / "long.eqs";
        WriteText(longer, image + std::string(c.extra, 'x'));
        const CliRun shown = Cli({"show", longer.string()});
        EXPECT_EQ(shown.code, 0) << shown.err;
        EXPECT_EQ(shown.err, "sonalis-cli: warning: " + longer.string() + " " + c.said +
                                 " its five sets; saving will not keep them\n");
        // The extra bytes change nothing in what is shown; the warning stays on the error stream.
        EXPECT_EQ(shown.out, Cli({"show", eqs}).out);
    }
}

// Output that cannot be written (a full device) is a failure naming the cause.
TEST_F(CliTest, OutputToAFullDeviceFailsWithTheReason) {
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // The error text goes to a file on a normal file system, so it can still be written while
    // standard output fails.
    const std::string errFile = (dir / "err.txt").string();
    const std::vector<std::string> commands = {
        "show " + eqs,
        "show " + eqs + " --json",
        "curve " + eqs + " --channel 1",
        "filters export " + eqs + " --channel 2",
        "export " + eqs + " -o -",
        "--help",
    };
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        // Needs the real program, since the failure comes from the operating system when its
        // standard output is written. SONALIS_CLI_EXE gives its path. The value returned by
        // std::system is a wait status, which has to be taken apart with WIFEXITED and
        // WEXITSTATUS.
        const int status =
            std::system((std::string(SONALIS_CLI_EXE) + " " + command + " >/dev/full 2>" + errFile).c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(ReadText(errFile),
                  "sonalis-cli: standard output cannot be written: No space left on device\n");
    }
    // A file is no device: -o /dev/full is refused before anything is written.
    const CliRun device = Cli({"filters", "export", eqs, "--channel", "2", "-o", "/dev/full"});
    EXPECT_EQ(device.code, 1);
    EXPECT_EQ(device.err, "sonalis-cli: /dev/full is not a regular file\n");
}
