#include "Commands.h"
#include "app/Defaults.h"
#include "app/SettingsFile.h"
#include "SonalisVersion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

using sonalis::cli::RunCli;
namespace fs = std::filesystem;

namespace {

struct CliRun {
    int code;
    std::string out, err;
};

CliRun Cli(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int code = RunCli(args, out, err);
    return {code, out.str(), err.str()};
}

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("sonalis-cli-" + std::to_string(::getpid()) + "-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(dir);
        eqs = (dir / "fresh.eqs").string();
        ASSERT_EQ(Cli({"new", "-o", eqs}).code, 0);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
    std::string eqs;
};

} // namespace

TEST_F(CliTest, NewWritesTheStartupSetsOfAllFiveSlots) {
    sonalis::ParameterSet sets[sonalis::kSetCount];
    ASSERT_TRUE(sonalis::ReadSettingsFile(eqs, 0, sets).ok());
    const auto startup = sonalis::StartupSets(0);
    EXPECT_EQ(std::memcmp(sets, startup.data(), sizeof sets), 0);
}

TEST_F(CliTest, ShowPrintsTextAndJson) {
    const CliRun text = Cli({"show", eqs, "--set", "2"});
    ASSERT_EQ(text.code, 0) << text.err;
    EXPECT_NE(text.out.find("name: Type 2"), std::string::npos);
    EXPECT_NE(text.out.find("channel 7:"), std::string::npos);
    EXPECT_NE(text.out.find("source: Subwoofer"), std::string::npos);
    const CliRun json = Cli({"show", eqs, "--json"});
    ASSERT_EQ(json.code, 0);
    EXPECT_EQ(json.out.front(), '{');
    EXPECT_NE(json.out.find("\"name\":\"Type 1\""), std::string::npos);
    EXPECT_NE(json.out.find("\"center_db\":-3"), std::string::npos);
    EXPECT_NE(json.out.find("\"panorama_db\":null"), std::string::npos); // minus infinity
}

TEST_F(CliTest, ExportWritesTheBlockOfTheChosenSet) {
    const std::string bin = (dir / "out.bin").string();
    ASSERT_EQ(Cli({"export", eqs, "--set", "1", "-o", bin}).code, 0);
    EXPECT_EQ(fs::file_size(bin), 3384u);
    std::ifstream in(bin, std::ios::binary);
    char head[4];
    in.read(head, 4);
    EXPECT_EQ(static_cast<unsigned char>(head[0]), 0x38);
    EXPECT_EQ(static_cast<unsigned char>(head[1]), 0x0D);
}

TEST_F(CliTest, DesignPrintsFiveWordsAndFlagsOutOfRangeDesigns) {
    const CliRun hp = Cli({"design", "pass", "--mode", "hp", "--freq", "1000"});
    ASSERT_EQ(hp.code, 0) << hp.err;
    std::istringstream words(hp.out);
    long long w[5];
    for (auto& x : w) ASSERT_TRUE(words >> x);
    EXPECT_NEAR(static_cast<double>(w[1]), -2.0 * static_cast<double>(w[0]), 2.0);
    EXPECT_EQ(w[0], w[2]);

    const CliRun bad = Cli({"design", "eq", "--kind", "low-shelf", "--freq", "20000", "--gain", "60", "--q", "0.7"});
    EXPECT_EQ(bad.code, 3);
    EXPECT_NE(bad.err.find("instable filter"), std::string::npos);
    std::istringstream badWords(bad.out);
    int count = 0;
    for (long long x; badWords >> x;) ++count;
    EXPECT_EQ(count, 5); // the words as stored are still printed
}

TEST_F(CliTest, CurvePrintsOneThousandPoints) {
    const CliRun c = Cli({"curve", eqs, "--channel", "3"});
    ASSERT_EQ(c.code, 0) << c.err;
    std::istringstream lines(c.out);
    double f, g, first = 0, last = 0;
    int n = 0;
    while (lines >> f >> g) {
        if (n == 0) first = f;
        last = f;
        EXPECT_NEAR(g, 0.0, 0.05); // a fresh channel is flat
        ++n;
    }
    EXPECT_EQ(n, 1000);
    EXPECT_DOUBLE_EQ(first, 20.0);
    EXPECT_DOUBLE_EQ(last, 20000.0);
    EXPECT_EQ(Cli({"curve", eqs, "--input"}).code, 0);
}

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
        {"export", eqs},
        {"show"},
        {"design", "notch"},
        {"new"},
    };
    for (const auto& args : bad) {
        const CliRun r = Cli(args);
        EXPECT_NE(r.code, 0) << (args.empty() ? "" : args[0]);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("sonalis-cli: ", 0), 0u) << r.err;
    }
    const CliRun missing = Cli({"show", (dir / "missing.eqs").string()});
    EXPECT_NE(missing.err.find("Error opening configuration file!"), std::string::npos);
    EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1);
}

TEST(CliOptions, VersionAndHelpPrintOnStdoutAndSucceed) {
    const CliRun version = Cli({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, std::string("sonalis-cli ") + kSonalisVersion + "\n");
    EXPECT_TRUE(version.err.empty());
    for (const char* flag : {"--help", "-h"}) {
        const CliRun help = Cli({flag});
        EXPECT_EQ(help.code, 0) << flag;
        EXPECT_EQ(help.out.rfind("usage: sonalis-cli <command>", 0), 0u) << help.out;
        for (const char* command : {"new -o", "show FILE", "export FILE", "design eq", "curve FILE", "push FILE",
                                    "flash IMAGE", "version --port", "--version"})
            EXPECT_NE(help.out.find(command), std::string::npos) << command;
    }
}
