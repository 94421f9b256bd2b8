// The link subcommands of sonalis-cli against the emulated amplifier on a
// pseudo-terminal: each one's success path, a target that answers wrongly,
// a silent or vanished target, and bad usage.
#include "CliRun.h"
#include "LinkCommands.h"

#include "../core/comm/LinkFixture.h"
#include "AurivoxSim.h"
#include "app/BlockBuilder.h"
#include "app/Defaults.h"
#include "app/SettingsFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include <cstring>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>

using namespace sonalis;
using namespace sonalis::sim;
using sonalis::cli::RunCli;

namespace {

using clitest::Cli;
using clitest::CliRun;

// An empty part is found in any text, so a table row with nothing to say on standard error can
// pass "".
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class LinkCliTest : public ::testing::Test {
protected:
    // The amplifier has to be started before its port path is read. The settings file is written
    // last, once set 2 differs from set 1; without that difference a command that ignored --set
    // would still send the right block.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(sim.Start(&error)) << error;
        port = sim.PortPath();
        // A settings file whose set 2 is the editor's start-up set with another
        // gain and filter on one channel.
        const auto startup = StartupSets(0);
        std::copy(startup.begin(), startup.end(), sets);
        sets[1] = startup[0];
        SetText(sets[1].description, u"Pushed");
        sets[1].outputs[3].volume = 4.5f;
        sets[1].outputs[3].filters[2] = FilterParams{kPeak, 0, 800, 6.0f, 2.0f, 0, {}};
        eqs = files.Path("sets.eqs");
        ASSERT_TRUE(WriteSettingsFile(eqs, sets).ok());
    }

    // The index counts from 0 while --set counts from 1, so BlockOfSet(1) is what --set 2 sends.
    // It packs the sets in memory, which the file at eqs was written from.
    TargetBlock BlockOfSet(int index) {
        BilinearGenerator bilinear;
        return BuildTargetBlock(sets[index], bilinear);
    }

    CAurivoxSim sim;
    linktest::TempFiles files;
    std::string port;
    std::string eqs;
    ParameterSet sets[kSetCount]{};
};

bool SameBlock(const TargetBlock& a, const TargetBlock& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

TEST_F(LinkCliTest, PushSendsTheChosenSetAndChecksTheReceipt) {
    const CliRun run = Cli({"push", eqs, "--set", "2", "--port", port, "--log"});
    ASSERT_EQ(run.code, 0) << run.err;
    const auto live = sim.LiveSet();
    ASSERT_TRUE(live.has_value());
    // Compared with a block packed here from the set in memory, so the check covers reading the
    // file, choosing the set and sending it.
    EXPECT_TRUE(SameBlock(*live, BlockOfSet(1)));
    EXPECT_TRUE(sim.LiveSetIntact());
    EXPECT_TRUE(Contains(run.out, "target confirmed"));
    // --log shows both exchanges: the live frame, then the receipt request.
    const std::string send = "ST-->    Prepare XModem4k Message\n";
    const std::string ask = "ST-->    Prepare XModem2k Message\n";
    ASSERT_TRUE(Contains(run.err, send) && Contains(run.err, ask)) << run.err;
    // The order matters: a receipt asked for before the frame went out would say nothing about the
    // set just sent.
    EXPECT_LT(run.err.find(send), run.err.find(ask));
    EXPECT_TRUE(Contains(run.err, "ST-->    Disconnected from Target\n"));
}

TEST_F(LinkCliTest, PushWithoutConfirmedReceiptIsRefused) {
    sim.InjectFault(Fault::WrongReceipt);
    const CliRun run = Cli({"push", eqs, "--port", port});
    // Exit code 5 stands for a target that answers in good form but with the wrong content. A
    // broken link exits with 4, bad usage with 2 and a file error with 1, as the other tests show.
    EXPECT_EQ(run.code, 5);
    EXPECT_TRUE(Contains(run.err, "Target received wrong set")) << run.err;
    // Nothing on standard output, so a caller cannot mistake the run for a confirmed one.
    EXPECT_TRUE(run.out.empty());
}

TEST_F(LinkCliTest, SaveSlotStoresTheLiveSetByItsDigest) {
    // Set 2 is live before the save, so this covers the case where the amplifier already holds the
    // set it is asked to store.
    ASSERT_EQ(Cli({"push", eqs, "--set", "2", "--port", port}).code, 0);
    const CliRun run = Cli({"save-slot", "3", "--port", port, "--from", eqs, "--set", "2"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(SameBlock(sim.Slot(3), BlockOfSet(1)));
    EXPECT_EQ(sim.Counters().savesAccepted, 1);
    EXPECT_TRUE(Contains(run.out, "read back, its digest matches")) << run.out;
}

// The amplifier stores only the set it holds live and acknowledges a save either
// way: save-slot sends the set live first, and reads the slot back to see that it
// was stored.
TEST_F(LinkCliTest, SaveSlotSendsTheSetLiveFirstAndReadsTheSlotBack) {
    struct Case {
        const char* name;
        // A function rather than a value, so the fault is set when the case runs and after its
        // first push. Injected earlier, it would hit that push instead of save-slot.
        std::function<void()> fault;
        int code;
        const char* says; // on standard error
        bool stored;
    };
    const Case cases[] = {
        {"a set the amplifier does not hold live", [] {}, 0, "", true},
        {"acknowledged and not stored", [&] { sim.InjectFault(Fault::ForgetSave); }, 5,
         "slot 4 does not hold set 2 of", false},
        {"live set not confirmed", [&] { sim.InjectFault(Fault::WrongReceipt); }, 5,
         "Target received wrong set", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with another set live, so save-slot cannot succeed by finding set 2
        // already there.
        ASSERT_EQ(Cli({"push", eqs, "--set", "1", "--port", port}).code, 0); // the amplifier runs set 1
        // Kept to show that a refused save leaves the slot as it was.
        const TargetBlock before = sim.Slot(4);
        c.fault();
        const CliRun run = Cli({"save-slot", "4", "--port", port, "--from", eqs, "--set", "2"});
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_TRUE(Contains(run.err, c.says)) << run.err;
        EXPECT_TRUE(SameBlock(sim.Slot(4), c.stored ? BlockOfSet(1) : before));
        // The success report goes to standard output, so it must be there exactly when the set was
        // stored.
        EXPECT_EQ(run.out.empty(), !c.stored) << run.out;
        sim.ClearFaults();
        // Puts the slot back. Otherwise the first case would leave set 2 in it, and a later save
        // that stored nothing would look like one that worked.
        sim.SetSlot(4, FactoryBlock());
    }
}

TEST_F(LinkCliTest, PullWritesTheLoadedSetAsSetOne) {
    const TargetBlock stored = BlockOfSet(1);
    // Placed in the slot directly, without push or save-slot, so this test depends on pull alone.
    sim.SetSlot(5, stored);
    const std::string out = files.Path("pulled.eqs");
    const CliRun run = Cli({"pull", "5", "--port", port, "-o", out});
    ASSERT_EQ(run.code, 0) << run.err;

    ParameterSet pulled[kSetCount];
    ASSERT_TRUE(ReadSettingsFile(out, 0, pulled).ok());
    // Set 1 packs into the very block the slot held; the rest are the start-up sets.
    BilinearGenerator bilinear;
    // Packing the pulled set again is the strict check: a value read back slightly off, or a
    // coefficient designed from it, would change the bytes.
    EXPECT_TRUE(SameBlock(BuildTargetBlock(pulled[0], bilinear), stored));
    EXPECT_FLOAT_EQ(pulled[0].outputs[3].volume, 4.5f);
    EXPECT_EQ(pulled[0].outputs[3].filters[2].frequency, 800);
    const auto startup = StartupSets(0);
    // Set 3 stands for the sets the amplifier did not supply; its name and its outputs must be
    // those of the start-up sets.
    EXPECT_EQ(TextToUtf8(pulled[2].description), TextToUtf8(startup[2].description));
    EXPECT_EQ(std::memcmp(pulled[2].outputs, startup[2].outputs, sizeof pulled[2].outputs), 0);
}

namespace {

// Values a block carries with less precision than the set, or not at all.
struct LossyField {
    // The edit gets all sets as well as the one under test, because the routing cases change every
    // set in the file and the others just one.
    std::string name;
    std::function<void(ParameterSet (&sets)[kSetCount], ParameterSet& set)> edit;
};

// The cases touch different fields, or give a shared one the same value, so a test can apply them
// all to one set and still tell them apart. The -0.0 case equals 0.0 as a number and differs in
// the sign bit alone, so it takes a byte comparison to see whether it survived.
std::vector<LossyField> LossyFields() {
    std::vector<LossyField> cases = {
        {"band gain -3.5 dB", [](auto&, ParameterSet& s) { s.inputEqBands[4].gain = -3.5f; }},
        {"bass gain +1.5 dB", [](auto&, ParameterSet& s) { s.inputExtraFilters[0].gain = 1.5f; }},
        {"input gain -2.5 dB", [](auto&, ParameterSet& s) { s.inputGain = -2.5f; }},
        {"volume 1.3 dB between gain steps", [](auto&, ParameterSet& s) { s.outputs[2].volume = 1.3f; }},
        {"group gain 1.25 dB", [](auto&, ParameterSet& s) { s.outputs[5].outputGain = 1.25f; }},
        {"group gain -0.0 dB", [](auto&, ParameterSet& s) { s.outputs[6].outputGain = -0.0f; }},
        {"delay 1.37 ms", [](auto&, ParameterSet& s) { s.outputs[4].delay = 1.37f; }},
        {"group delay 0.25 ms", [](auto&, ParameterSet& s) { s.outputs[0].outputDelay = 0.25f; }},
        {"crossovers: off with its own corner, order 4",
         [](auto&, ParameterSet& s) {
             s.outputs[7].crossovers[0] = {0, kHighPass, 85, 4, 0};
             s.outputs[7].crossovers[1] = {1, kLowPass, 3150, 4, 0};
         }},
        {"mute byte 2", [](auto&, ParameterSet& s) { s.outputs[1].mute = 2; }},
    };
    // With surround off, sources 1 to 8 fold into three codes; record r gets source r + 1.
    for (int r = 0; r < kOutputCount; ++r)
        cases.push_back({"folded routing source " + std::to_string(r + 1), [r](auto& sets, ParameterSet&) {
                             // All sets get the same source and the same surround switch, so the
                             // file stays consistent whichever set is pushed. Record 0 gets source
                             // 1, record 7 source 8.
                             for (ParameterSet& slot : sets) {
                                 slot.surroundOff = 1;
                                 slot.routing[r] = static_cast<std::uint8_t>(r + 1);
                             }
                         }});
    return cases;
}

// Every table entry of every surround mode distinct; the block carries those of one mode and room.
void DistinctSurroundTables(ParameterSet& s, int runningMode) {
    s.surroundMode = static_cast<std::uint8_t>(runningMode);
    s.roomSize = 2;
    for (int m = 0; m < kSurroundModes; ++m) {
        for (int g = 0; g < kDecoderGainsPerMode; ++g)
            s.decoderGains[m][g] = static_cast<std::int16_t>(-10 * (4 * m + g + 1));
        for (int r = 0; r < kRoomSizes; ++r)
            s.surroundDelay1[m][r] = static_cast<std::uint16_t>(7 * m + r + 3);
    }
}

// Returns the byte offsets as text, so a failure shows where in the structure the difference lies
// and an empty string means none. A byte in which expected equals reference is passed over,
// whatever actual holds there.
std::string DifferingBytes(const ParameterSet& expected, const ParameterSet& actual,
                           const ParameterSet& reference) {
    // The bytes this case changed against the reference, where the pulled set does not hold them.
    const auto* e = reinterpret_cast<const unsigned char*>(&expected);
    const auto* a = reinterpret_cast<const unsigned char*>(&actual);
    const auto* r = reinterpret_cast<const unsigned char*>(&reference);
    std::string out;
    for (std::size_t i = 0; i < sizeof expected; ++i)
        if (e[i] != r[i] && e[i] != a[i])
            out += std::to_string(i) + " ";
    return out;
}

} // namespace

// push, save-slot and pull --base give the set back byte for byte, whatever the block
// cannot carry; one round trip per running surround mode, each with every lossy field.
TEST_F(LinkCliTest, PullOntoItsBaseGivesTheSavedSetBackByteForByte) {
    const auto cases = LossyFields();
    for (int mode = 0; mode < kSurroundModes; ++mode) {
        SCOPED_TRACE("surround mode " + std::to_string(mode));
        ParameterSet base[kSetCount];
        std::copy(std::begin(sets), std::end(sets), base);
        // Taken before the edits, so that a byte differing from it later is one that a case has
        // changed.
        const ParameterSet reference = base[1];
        for (const LossyField& c : cases)
            c.edit(base, base[1]);
        // Runs after the cases and sets the running mode, so each round pulls back a block that
        // carries another mode's tables.
        DistinctSurroundTables(base[1], mode);
        const std::string file = files.Path("base" + std::to_string(mode) + ".eqs");
        ASSERT_TRUE(WriteSettingsFile(file, base).ok());

        // The whole way out and back goes through the commands: the set is sent, stored in slot 3,
        // then pulled with the same file as its base.
        ASSERT_EQ(Cli({"push", file, "--set", "2", "--port", port}).code, 0);
        ASSERT_EQ(Cli({"save-slot", "3", "--port", port, "--from", file, "--set", "2"}).code, 0);
        const std::string out = files.Path("pulled" + std::to_string(mode) + ".eqs");
        const CliRun run = Cli({"pull", "3", "--port", port, "--base", file, "--set", "2", "-o", out});
        ASSERT_EQ(run.code, 0) << run.err;
        // Zero changes is the point: values that the block rounds or drops must not be taken for
        // edits made on the amplifier.
        EXPECT_TRUE(Contains(run.out, "as set 2 of " + file + "; fields changed on the amplifier: 0"))
            << run.out;

        ParameterSet pulled[kSetCount];
        ASSERT_TRUE(ReadSettingsFile(out, 1, pulled).ok());
        for (const LossyField& c : cases) {
            // Applies one case alone to fresh sets. Its edits are then the bytes that differ from
            // the reference, and a failure can be put down to the field by name.
            ParameterSet only[kSetCount];
            std::copy(std::begin(sets), std::end(sets), only);
            c.edit(only, only[1]);
            EXPECT_EQ(DifferingBytes(only[1], pulled[1], reference), "") << c.name;
        }
        // The final word, over all sets at once: it also catches a change in a field that no case
        // names, or in a set that was not pulled.
        EXPECT_EQ(std::memcmp(pulled, base, sizeof base), 0);
    }
}

// A set changed on the amplifier after it was saved comes through; the rest stays as the base has it.
TEST_F(LinkCliTest, PullOntoItsBaseTakesWhatTheAmplifierChanged) {
    ParameterSet base[kSetCount];
    std::copy(std::begin(sets), std::end(sets), base);
    // The lossy values go into the same set as the edits below, so pull has to tell a real change
    // from a value the block could not carry exactly.
    for (const LossyField& c : LossyFields())
        c.edit(base, base[0]);
    DistinctSurroundTables(base[0], 1);
    const std::string file = files.Path("base.eqs");
    ASSERT_TRUE(WriteSettingsFile(file, base).ok());
    ASSERT_EQ(Cli({"push", file, "--port", port}).code, 0);
    ASSERT_EQ(Cli({"save-slot", "4", "--port", port, "--from", file}).code, 0);

    // Four fields edited in the amplifier's slot: a band gain, a filter frequency, a routing
    // code and the running mode's centre gain.
    TargetBlock block = sim.Slot(4);
    // Band 4 of the set sits at index 7 of the block's filters. Its gain is written to two input
    // records, yet it is one field of the set and counts once.
    block.input[0].filterGains[3 + 4] = block.input[1].filterGains[3 + 4] = 5;
    block.outputs[3].filters[1].frequency = 240;
    BilinearGenerator bilinear;
    // The coefficients are designed again for 240 Hz, so the slot stays a block that a set can
    // pack into. With the old words in it, the comparison at the end would fail.
    DesignEqFilter(bilinear, block.outputs[3].filters[1], block.outputs[3].filterCoefficients[1]);
    block.routingCodes[6] = 12;
    // The block holds the gains of the running mode alone, so index 0 here is mode 1, gain 0 in
    // the set.
    block.decoderGains[0] = -90;
    sim.SetSlot(4, block);

    const std::string out = files.Path("pulled.eqs");
    const CliRun run = Cli({"pull", "4", "--port", port, "--base", file, "-o", out, "--log"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "fields changed on the amplifier: 4")) << run.out;
    EXPECT_TRUE(Contains(run.err, "ST-->    Set loaded, fields changed on the amplifier: 4")) << run.err;

    ParameterSet pulled[kSetCount];
    ASSERT_TRUE(ReadSettingsFile(out, 0, pulled).ok());
    ParameterSet expected[kSetCount];
    std::copy(std::begin(base), std::end(base), expected);
    expected[0].inputEqBands[4].gain = 5.0f;
    expected[0].outputs[3].filters[1].frequency = 240;
    // The routing code taken from the slot is expected in every set of the pulled file, not just
    // in the one that was pulled.
    for (ParameterSet& slot : expected)
        slot.routing[6] = 12;
    expected[0].decoderGains[1][0] = -90;
    for (int n = 0; n < kSetCount; ++n)
        EXPECT_EQ(DifferingBytes(expected[n], pulled[n], expected[n]), "") << "set " << n + 1;
    // Compares everything: the edited fields must have the amplifier's values, and the lossy ones
    // those of the base file rather than the rounded ones from the block.
    EXPECT_EQ(std::memcmp(pulled, expected, sizeof expected), 0);
    // The pulled set packs into the very block the amplifier holds.
    EXPECT_TRUE(SameBlock(BuildTargetBlock(pulled[0], bilinear), block));
}

TEST_F(LinkCliTest, PullWithWrongDigestWritesNothing) {
    sim.InjectFault(Fault::DigestMismatchOnLoad);
    const std::string out = files.Path("never.eqs");
    const CliRun run = Cli({"pull", "1", "--port", port, "-o", out});
    EXPECT_EQ(run.code, 5);
    EXPECT_TRUE(Contains(run.err, "MD5 checksum failed!")) << run.err;
    // One line, as every other failure: the message's own line break is not passed on.
    EXPECT_EQ(run.err, "sonalis-cli: The Parameterset is not right. MD5 checksum failed!\n");
    // The digest has to be checked before the file is created, so a damaged set never reaches the
    // disk.
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(LinkCliTest, FlashSendsTheImageWithPlainProgress) {
    std::vector<std::uint8_t> image(2500);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 7 + 3);
    const std::string path = files.Path("image.bin");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), 2500);

    const CliRun run = Cli({"flash", path, "--port", port});
    ASSERT_EQ(run.code, 0) << run.err;
    const auto got = sim.LastImage();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->bytes, image);
    EXPECT_TRUE(got->checksumVerified);
    EXPECT_TRUE(Contains(run.out, "2500 bytes in 3 frames")) << run.out;
    // Not a terminal: plain lines, no carriage returns.
    EXPECT_EQ(run.err, "flash: 33% (1/3 frames)\nflash: 66% (2/3 frames)\nflash: 100% (3/3 frames)\n");
}

TEST_F(LinkCliTest, FlashRefusesImagesItCannotSend) {
    const std::string big = files.Path("big.bin");
    std::ofstream(big, std::ios::binary).close();
    // Stretching the empty file gives it the wanted length without writing half a megabyte, one
    // byte above the largest image allowed.
    std::filesystem::resize_file(big, kMaxSoftwareImageSize + 1);
    const std::string empty = files.Path("empty.bin");
    std::ofstream(empty).close();
    // The same name as the fixture's file, which the new command writes over here; this test needs
    // just its format and size.
    const std::string settings = files.Path("sets.eqs");
    ASSERT_EQ(Cli({"new", "-o", settings}).code, 0);
    const std::string exported = files.Path("block.bin");
    ASSERT_EQ(Cli({"export", settings, "-o", exported}).code, 0);
    // Refused with the reason on one line, exit 2, before anything is sent.
    const std::pair<std::string, std::string> refused[] = {
        {big, "File size too large! " + big + " has 524289 bytes; the amplifier takes at most 524288 bytes."},
        {empty, empty + " is empty, not a software image. Nothing was sent to the amplifier."},
        {settings, settings + " is a settings file (10600 bytes), not a software image. Nothing was sent to "
                              "the amplifier."},
        {exported, exported +
                       " has the size of a binary parameter export (3384 bytes), not a software image. "
                       "Nothing was sent to the amplifier."},
    };
    for (const auto& [path, line] : refused) {
        const CliRun run = Cli({"flash", path, "--port", port});
        EXPECT_EQ(run.code, 2) << path;
        EXPECT_EQ(run.err, "sonalis-cli: flash: " + line + "\n");
    }
    const CliRun missing = Cli({"flash", files.Path("missing.bin"), "--port", port});
    // A file that cannot be read is a file error and exits with 1, unlike the files above, which
    // are read and then refused.
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(Contains(missing.err, "missing.bin"));
    // Checked once at the end, so an image that got through in any of the runs would show.
    EXPECT_FALSE(sim.LastImage().has_value());
}

TEST_F(LinkCliTest, VersionAndClipStatus) {
    sim.SetVersions(0x12345678, 0x000000FF);
    const CliRun version = Cli({"version", "--port", port});
    ASSERT_EQ(version.code, 0) << version.err;
    // Eight digits with leading zeros, so a small number such as 0xFF keeps the full width.
    EXPECT_EQ(version.out, "Hardware Version: 0x12345678\nSoftware Version: 0x000000FF\n");

    // All flags start at zero, so each CLIP in the report can be traced to one of the lines below.
    ClipStatus flags{};
    flags[5] = 1;  // "ADC" "Line-In Rechts"
    flags[6] = 1;  // not shown anywhere
    // Set on purpose although it has no name in the report: the flags after it must not move up by
    // one place.
    flags[16] = 1; // "Signal Processing", record 0 = "Kanal 4"
    flags[25] = 1; // "Output EQ", record 1 = "Kanal 8"
    flags[33] = 1; // amplifier 2
    sim.SetClipFlags(flags);
    const CliRun clip = Cli({"clip", "--port", port});
    ASSERT_EQ(clip.code, 0) << clip.err;
    // The report is ordered by channel and the flags by record. Flag 16 is record 0 and appears
    // under Kanal 4, flag 25 is record 1 and appears under Kanal 8; printing in record order would
    // mark the wrong channels.
    EXPECT_EQ(
        clip.out,
        "Amplifier 1 Clipping Status: ok\n"
        "Amplifier 2 Clipping Status: CLIP\n"
        "ADC: Vorne Links ok, Vorne Rechts ok, Hinten Links ok, Hinten Rechts ok, Line-In Links ok, "
        "Line-In Rechts CLIP\n"
        "Input EQ: Vorne Links ok, Vorne Rechts ok, Hinten Links ok, Hinten Rechts ok, Line-In Links ok, "
        "Line-In Rechts ok\n"
        "Signal Processing: Kanal 1 ok, Kanal 2 ok, Kanal 3 ok, Kanal 4 CLIP, Kanal 5 ok, Kanal 6 ok, "
        "Kanal 7 ok, Kanal 8 ok\n"
        "Output EQ: Kanal 1 ok, Kanal 2 ok, Kanal 3 ok, Kanal 4 ok, Kanal 5 ok, Kanal 6 ok, Kanal 7 ok, "
        "Kanal 8 CLIP\n");
}

// Every way the line can fail ends in the same exit code, and the message tells them apart. A
// script can then treat 4 as a matter of cable and port, separate from a wrong answer.
TEST_F(LinkCliTest, BrokenLinksExitWithFour) {
    struct Case {
        const char* what;
        Fault fault;
        std::vector<std::string> args;
        const char* reason;
    };
    const std::string out = files.Path("broken.eqs");
    const std::vector<Case> cases = {
        {"silent target", Fault::Silence, {"version", "--port", port}, "Can't connect to Target"},
        {"corrupted answer", Fault::CorruptAnswerCrc, {"clip", "--port", port}, "Invalid message received"},
        {"refused live frame",
         Fault::NakFrame,
         {"push", eqs, "--port", port},
         "link failed: Negative answer received"},
        {"device pulled mid-answer",
         Fault::DropLine,
         {"pull", "2", "--port", port, "-o", out},
         "Can't connect to Target"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's fault first, so that each run meets its own fault alone.
        sim.ClearFaults();
        sim.InjectFault(c.fault);
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.code, 4) << run.err;
        EXPECT_TRUE(Contains(run.err, c.reason)) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
    // Of the cases, pull is the one given an output path. It lost the device halfway, so no
    // partial file may be left behind.
    EXPECT_FALSE(std::filesystem::exists(out));

    // The device is gone altogether: the port cannot be opened. (Not the old
    // pseudo-terminal path: another process may already have been given it.)
    sim.Stop();
    const CliRun gone = Cli({"version", "--port", files.Path("unplugged-tty")});
    EXPECT_EQ(gone.code, 4);
    EXPECT_TRUE(Contains(gone.err, "Cannot open COM port!")) << gone.err;
}

TEST_F(LinkCliTest, BadUsageExitsWithTwoAndTouchesNoLine) {
    const std::string out = files.Path("unused.eqs");
    // Each row breaks one rule, and the comment beside it says which. The port is a working one
    // where it is given, so a command that went ahead in spite of the mistake would reach the
    // amplifier.
    const std::vector<std::vector<std::string>> cases = {
        {"version"},                                            // no port
        {"clip", "--port"},                                     // port without a value
        {"clip", "--port", port, "extra"},                      // stray argument
        {"push", "--port", port},                               // no file
        {"push", eqs, "--set", "6", "--port", port},            // set outside 1..5
        {"push", eqs, "--set", "x", "--port", port},            // set not a number
        {"push", eqs, "-o", out, "--port", port},               // option of another command
        {"save-slot", "2", "--port", port},                     // no --from
        {"save-slot", "6", "--port", port, "--from", eqs},      // slot outside 0..5
        {"pull", "-1", "--port", port, "-o", out},              // negative slot
        {"pull", "2", "--port", port},                          // no -o
        {"pull", "2", "--port", port, "--set", "2", "-o", out}, // --set without --base
        {"flash", "--port", port},                              // no image
        {"version", "--port", port, "--bogus"},                 // unknown option
    };
    for (const auto& args : cases) {
        // The command line is joined for the trace, so a failure names the row that caused it.
        std::string line;
        for (const auto& a : args)
            line += a + ' ';
        SCOPED_TRACE(line);
        const CliRun run = Cli(args);
        EXPECT_EQ(run.code, 2);
        EXPECT_TRUE(Contains(run.err, "see sonalis-cli --help")) << run.err;
        // One line with a pointer to the help, not the whole help text.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    // Counted over all the rows: the arguments have to be checked in full before the port is used.
    EXPECT_EQ(sim.Counters().requestsAnswered, 0);
    EXPECT_FALSE(sim.LiveSet().has_value());
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(LinkCliTest, UnreadableSettingsFileIsALocalError) {
    const std::string bad = files.Path("bad.eqs");
    // These are 19 bytes, the size quoted in the message below.
    std::ofstream(bad, std::ios::binary) << "not a settings file";
    const CliRun run = Cli({"push", bad, "--port", port});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "sonalis-cli: " + bad +
                           " is not a settings file: it has 19 bytes, a settings file has 10600\n");
    // The file is read and checked before anything goes to the amplifier, so its live set is
    // untouched.
    EXPECT_FALSE(sim.LiveSet().has_value());
}

TEST(ProgressBarTest, Layout) {
    struct Case {
        std::size_t done, total, width;
        const char* line;
    };
    // The marks fill the same share of the width as the frames done: 1 of 4 in a width of 8 gives
    // 2 marks, 1 of 3 in a width of 9 gives 3. The percentage is cut off to whole numbers, and a
    // count above the total is shown as the total.
    const Case cases[] = {
        {0, 4, 8, "[........]   0%  0/4 frames"},     {1, 4, 8, "[##......]  25%  1/4 frames"},
        {1, 3, 9, "[###......]  33%  1/3 frames"},    {4, 4, 8, "[########] 100%  4/4 frames"},
        {9, 4, 8, "[########] 100%  4/4 frames"}, // never past the end
        {512, 512, 4, "[####] 100%  512/512 frames"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cli::FormatProgressBar(c.done, c.total, c.width), c.line);
}

// The real program with its standard error on a terminal draws the bar in place.
TEST_F(LinkCliTest, FlashOnATerminalDrawsTheBar) {
    const std::string path = files.Path("tty.bin");
    // 1500 bytes take two frames, so the bar has one state halfway and one at the end.
    std::ofstream(path, std::ios::binary) << std::string(1500, 'A');
    linktest::RawPty terminal;
    ASSERT_FALSE(terminal.slavePath.empty());
    // A separate process is needed because the program decides by its own standard error whether
    // to draw a bar, while the emulated amplifier stays with the test to answer it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // O_NOCTTY keeps the pseudo-terminal from becoming the child's controlling terminal.
        const int fd = ::open(terminal.slavePath.c_str(), O_RDWR | O_NOCTTY);
        if (fd < 0)
            ::_exit(127);
        ::dup2(fd, STDERR_FILENO);
        ::dup2(fd, STDOUT_FILENO);
        ::execl(SONALIS_CLI_EXE, "sonalis-cli", "flash", path.c_str(), "--port", port.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string seen;
    int status = 0;
    // Read until the program has ended and its output is drained (a hung-up
    // terminal reads as an error once the last writer is gone).
    // A child that never ends fails the test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Data is read as long as there is some. When a wait brings none, the loop asks whether the
    // child has ended, then goes round once more to collect what was written just before the end.
    // Leaving as soon as the child ends could lose the last line.
    for (bool ended = false;;) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "flash did not end; output so far: " << seen;
        pollfd pfd{terminal.master, POLLIN, 0};
        // The 50 ms wait keeps the loop from spinning. POLLIN is tested on its own because poll
        // also returns for a terminal that has been hung up, with nothing to read.
        if (::poll(&pfd, 1, 50) > 0 && (pfd.revents & POLLIN)) {
            char chunk[512];
            const ssize_t n = ::read(terminal.master, chunk, sizeof chunk);
            if (n > 0) {
                seen.append(chunk, static_cast<std::size_t>(n));
                continue;
            }
        }
        if (ended)
            break;
        // WNOHANG returns at once while the child is running. After it has been collected the loop
        // breaks before coming here again, since a second call would fail and set ended back to
        // false.
        ended = ::waitpid(child, &status, WNOHANG) == child;
    }
    // A child killed by a signal has no exit status to read, so this is settled first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << seen;
    // The bar is 30 wide, so one of two frames fills 15 marks. The carriage return in front is
    // what redraws it in the same place.
    EXPECT_TRUE(Contains(seen, "\r[###############...............]  50%  1/2 frames")) << seen;
    EXPECT_TRUE(Contains(seen, "\r[##############################] 100%  2/2 frames")) << seen;
    // The plain progress lines start with this text. They are for output that is not a terminal
    // and must not be mixed with the bar.
    EXPECT_FALSE(Contains(seen, "flash: ")) << seen;
    EXPECT_TRUE(Contains(seen, "1500 bytes in 2 frames")) << seen;
}
