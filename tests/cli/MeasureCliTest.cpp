// sonalis-cli measure against the virtual cabin on a simulated sound card:
// what it writes, what it refuses, and the usage it checks before playing.
#include "CliRun.h"
#include "MeasureCommands.h"
#include "SimulatedSoundCard.h"
#include "tune/ImpulseResponse.h"
#include "tune/Measurement.h"
#include "tune/SweepMeasurement.h"

#include <filesystem>
#include <fstream>

namespace sonalis {
namespace {

using clitest::Cli;

// Fixture that points the measure command at a simulated card instead of real audio hardware. Both
// output paths lie in the test's own folder, so a test can check what was written and also that
// nothing was.
class MeasureCli : public clitest::CliFolderTest {
protected:
    MeasureCli() : CliFolderTest("sonalis-measure-cli-") {}
    void SetUp() override {
        CliFolderTest::SetUp();
        cli::SetMeasureAudio(&card);
        ir = (dir / "ir.txt").string();
        response = (dir / "response.txt").string();
    }
    void TearDown() override {
        // The card is a member and dies with the fixture, so the pointer handed over in SetUp is
        // withdrawn here first.
        cli::SetMeasureAudio(nullptr);
        CliFolderTest::TearDown();
    }
    // Builds a complete valid command line and appends extra, so a test states only the option it
    // is about. It reads ir, which is empty until SetUp has run. The length, 65536, is 2 to the
    // 16th and so meets the power-of-two rule tested below.
    std::vector<std::string> Measure(std::vector<std::string> extra = {}) const {
        std::vector<std::string> args = {"measure", "--device", "Simulated", "--length", "65536", "-o", ir};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    test::SimulatedSoundCard card;
    std::string ir, response;
};

TEST_F(MeasureCli, ListsDevices) {
    const auto r = Cli({"measure", "--list-devices"});
    EXPECT_EQ(r.code, 0) << r.err;
    // Both rows are matched as one string, so their order and the tabs between the fields are
    // checked too.
    EXPECT_NE(r.out.find("Simulated\tSimulated\t2\t2\t48000\nUSB microphone\tSimulated\t1\t0\t48000\n"),
              std::string::npos)
        << r.out;
}

TEST_F(MeasureCli, WritesTheImpulseResponseWithItsTimeZeroAndTheResponse) {
    const auto r = Cli(Measure({"--response", response, "--repeats", "2"}));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("snr_db "), std::string::npos);
    EXPECT_NE(r.out.find("peak_ms "), std::string::npos);
    const ImpulseImport back = ReadImpulseFile(ir);
    ASSERT_TRUE(back.ok) << back.error;
    ASSERT_TRUE(back.response.timeZero);
    // Time zero is stored in samples: the lead-in in seconds times the 48000 Hz rate.
    EXPECT_NEAR(*back.response.timeZero, kImpulsePreSeconds * 48000.0, 1e-6);
    EXPECT_DOUBLE_EQ(back.response.sampleRateHz, 48000.0);
    const MeasurementImport table = ReadMeasurementFile(response);
    ASSERT_TRUE(table.ok) << table.error;
    EXPECT_FALSE(table.measurement.phaseDeg.empty());
    EXPECT_NEAR(table.measurement.frequencyHz.front(), 20.0, 1e-6);
    // The cabin's 120 Hz peak of +6 dB is where it belongs.
    EXPECT_NEAR(LevelAt(table.measurement, 120.0), 6.0, 0.2);
}

TEST_F(MeasureCli, RefusalExitsOneAndWritesNothing) {
    // With the loopback unplugged the run has to fail as a whole: the message names the connection
    // to make, and neither file is left behind.
    card.cabin.loopbackConnected = false;
    const auto r = Cli(Measure({"--response", response}));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("connect output 2 to input 2"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(ir));
    EXPECT_FALSE(std::filesystem::exists(response));
}

TEST_F(MeasureCli, UsageIsCheckedBeforeAnythingPlays) {
    const std::string cal = (dir / "missing-cal.txt").string();
    // Code 2 marks a usage error; the unreadable calibration file gives 1, like a refused
    // measurement. The bad length is spelled out in full because Measure already passes --length.
    const struct {
        std::vector<std::string> args;
        int code;
        const char* says;
    } cases[] = {
        {{"measure", "-o", "x.txt"}, 2, "missing --device"},
        {{"measure", "--device", "Simulated"}, 2, "missing -o"},
        {{"measure", "--list-devices", "--device", "Simulated"}, 2, "takes no other option"},
        {Measure({"--level", "-2"}), 2, "-60.0 to -3.0 dBFS"},
        {{"measure", "--device", "Simulated", "--length", "100000", "-o", ir}, 2, "power of two"},
        {Measure({"--rate", "22050"}), 2, "44100, 48000 or 96000"},
        {Measure({"--repeats", "9"}), 2, "--repeats"},
        {Measure({"--host-api", "oss"}), 2, "--host-api"},
        {Measure({"--loopback-channel", "1"}), 2, "channel of its own"},
        {Measure({"--calibration", cal}), 1, "cannot read the calibration file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        const auto r = Cli(c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(ir));
    }
    // One card serves the whole table, so a zero here covers all ten command lines.
    EXPECT_EQ(card.runs, 0u);
}

} // namespace
} // namespace sonalis
