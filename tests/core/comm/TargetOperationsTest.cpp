// Every target operation against the emulated amplifier, with the texts the
// user sees and the state left behind.
#include "../../support/ModelState.h"
#include "LinkFixture.h"

#include "app/BlockBuilder.h"
#include "app/Defaults.h"
#include "app/Md5.h"
#include "app/SettingsFile.h"
#include "app/SonalisApp.h"
#include "comm/TargetOperations.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace sonalis;
using namespace linktest;
using sonalis::sim::Fault;

namespace {

// Counts the refresh calls so that tests can tell whether an operation touched the pages, and how
// often. Requests to show a set are ignored.
struct PageRecorder : IPageFanout {
    int refreshes = 0;
    void RefreshAllPages() override { ++refreshes; }
    void ShowSetOnAllPages(int) override {}
};

class TargetOpsTest : public SimLinkTest {
protected:
    // The base class goes first because it sets up the link the tests use. The recorder is
    // attached after the startup model is loaded, so that loading cannot add to the count.
    void SetUp() override {
        SimLinkTest::SetUp();
        LoadStartupModel(app);
        app.SetPageFanout(&pages);
    }
    // The live set the target holds, as the live worker would have sent it.
    void SendCurrentBlockLive() { ASSERT_TRUE(SendLiveSet(link->endpoint, LiveMessageOf(app.block()))); }
    std::string TempFile(const std::string& name) { return files.Path(name); }

    CSonalisApp app;
    PageRecorder pages;
    TempFiles files;
};

TEST_F(TargetOpsTest, LiveModeConditionsComeFirst) {
    // The startup state has live mode off. Saving needs it on and loading needs it off, so one
    // toggle turns the first refusal into the second.
    TargetResult r = SaveSetToSlot(app, link->endpoint, 1);
    EXPECT_EQ(r.status, TargetStatus::LiveModeOff);
    EXPECT_EQ(r.message, "Please turn on Live Mode");
    app.ToggleLiveMode();
    r = LoadSetFromSlot(app, link->endpoint, 1);
    EXPECT_EQ(r.status, TargetStatus::LiveModeOn);
    EXPECT_EQ(r.message, "Please turn off Live Mode");
    EXPECT_TRUE(link->Take().empty()); // nothing went out
}

TEST_F(TargetOpsTest, SaveStoresTheLiveSetInTheSlot) {
    app.ToggleLiveMode();
    ChangeBlock(app,
                [&](sonalis::TargetBlock& b) { b.outputGain[3] = 55; }); // differs from the factory slots
    SendCurrentBlockLive();
    // Throws away the log of the live send, so that the comparison below sees the lines of the
    // save alone.
    link->Take();
    ASSERT_TRUE(SaveSetToSlot(app, link->endpoint, 0).ok());
    EXPECT_EQ(link->Take(), SendLog("Prepare XModem128 Message", 1));
    const TargetBlock slot0 = sim.Slot(0);
    // Compares all the bytes of the block, so any field that was not carried over shows, not just
    // the changed gain.
    EXPECT_EQ(std::memcmp(&slot0, &app.block(), kTargetBlockSize), 0);
    EXPECT_EQ(sim.Counters().savesAccepted, 1);
    // Slot 5 is still used by a test below, so 6 is the first index past the end.
    EXPECT_EQ(SaveSetToSlot(app, link->endpoint, 6).status, TargetStatus::InvalidSlot);
}

TEST_F(TargetOpsTest, SaveNamingAnotherSetIsRefusedByTheTarget) {
    app.ToggleLiveMode();
    SendCurrentBlockLive();
    ChangeBlock(app, [&](sonalis::TargetBlock& b) { b.outputGain[0] = 1; }); // edited since the live send
    // The call still reports success although the target refuses: the result covers the exchange,
    // not the target's verdict. Only the counter and the untouched slot show the refusal.
    ASSERT_TRUE(SaveSetToSlot(app, link->endpoint, 2).ok());
    EXPECT_EQ(sim.Counters().savesRejected, 1);
    const TargetBlock factory = sim::FactoryBlock();
    const TargetBlock slot2 = sim.Slot(2);
    EXPECT_EQ(std::memcmp(&slot2, &factory, kTargetBlockSize), 0);
}

TEST_F(TargetOpsTest, LoadRebuildsTheSetFromTheSlot) {
    ParameterSet edited = app.current();
    edited.inputGain = -3.0f;
    // Built from a copy and put straight into the slot, so the application still holds the old
    // gain and the load has something to change.
    const TargetBlock stored = BuildTargetBlock(edited, app.generator());
    sim.SetSlot(3, stored);

    ASSERT_TRUE(LoadSetFromSlot(app, link->endpoint, 3).ok());
    // The exchange, then how many fields the amplifier changed (the input gain).
    EXPECT_EQ(link->Take(),
              Concat({ReceiveLog(), {"ST-->    Set loaded, fields changed on the amplifier: 1"}}));
    EXPECT_EQ(std::memcmp(&app.block(), &stored, kTargetBlockSize), 0);
    EXPECT_FLOAT_EQ(app.current().inputGain, -3.0f);
    // The whole set is what the model rebuilds from that block.
    CSonalisApp reference;
    // The reference starts from the same startup sets because the rebuild works on a model that
    // already has sets. The block is installed before the set is derived from it.
    const auto startup = StartupSets(0);
    reference.ReplaceSets(startup);
    reference.InstallBlock(stored);
    reference.LoadSetFromBlock();
    EXPECT_EQ(std::memcmp(&app.current(), &reference.current(), sizeof(ParameterSet)), 0);
    // One load gives exactly one refresh, even though both the block and the set change.
    EXPECT_EQ(pages.refreshes, 1);
}

// Save Set In RAM, then Load Set from RAM, as the program does them: the set comes back
// byte for byte, also where the block is coarser than the set.
TEST_F(TargetOpsTest, SaveThenLoadGivesTheSetBack) {
    // Every set gets the folded routing, not only the current one, because the load must leave the
    // others alone too; the loop near the end checks that.
    for (int s = 0; s < kSetCount; ++s)
        ChangeSet(app, s, [](ParameterSet& slot) {
            slot.surroundOff = 1;
            // The chained assignment gives both outputs the same value 6.
            slot.routing[6] = slot.routing[1] = 6; // "Subwoofer", folded while surround is off
        });
    ChangeCurrentSet(app, [](ParameterSet& set) {
        set.inputEqBands[2].gain = -3.5f;
        set.outputs[3].volume = 0.7f;
        set.decoderGains[2][1] = -170; // a mode that is not running
    });
    // The live message and the digest for the save come from the block, so it must carry the edits
    // above before anything is sent.
    app.RebuildBlockFromSet();
    // Copied before the save, as the state that the load has to reproduce.
    const ParameterSet saved = app.current();
    app.ToggleLiveMode();
    SendCurrentBlockLive();
    ASSERT_TRUE(SaveSetToSlot(app, link->endpoint, 2).ok());
    // Saving needed live mode on; the load below is refused unless it is off again.
    app.ToggleLiveMode();
    link->Take();

    ASSERT_TRUE(LoadSetFromSlot(app, link->endpoint, 2).ok());
    EXPECT_EQ(std::memcmp(&app.current(), &saved, sizeof saved), 0);
    // Looks at all sets: routing[6] must still be 6 and not a folded value read back from the
    // block.
    for (const ParameterSet& slot : app.sets())
        EXPECT_EQ(slot.routing[6], 6);
    EXPECT_EQ(link->Take().back(), "ST-->    Set loaded, fields changed on the amplifier: 0");
}

TEST_F(TargetOpsTest, LoadWithWrongDigestKeepsTheSet) {
    ParameterSet edited = app.current();
    edited.outputs[0].volume = -20.0f;
    const TargetBlock stored = BuildTargetBlock(edited, app.generator());
    sim.SetSlot(5, stored);
    sim.InjectFault(Fault::DigestMismatchOnLoad);
    // Set and block are copied separately, because a load could replace one of them and then give
    // up before the other.
    const ParameterSet before = app.current();
    const TargetBlock blockBefore = app.block();

    const TargetResult r = LoadSetFromSlot(app, link->endpoint, 5);
    EXPECT_EQ(r.status, TargetStatus::DigestMismatch);
    EXPECT_EQ(r.message, "The Parameterset is not right.\n MD5 checksum failed!");
    // The damaged bytes never replace the block the pages mirror.
    EXPECT_EQ(std::memcmp(&app.block(), &blockBefore, kTargetBlockSize), 0);
    EXPECT_EQ(std::memcmp(&app.current(), &before, sizeof before), 0);
    // No refresh either, since nothing the pages show has changed.
    EXPECT_EQ(pages.refreshes, 0);
}

TEST_F(TargetOpsTest, FailedLoadLeavesEverythingAlone) {
    sim.InjectFault(Fault::CorruptAnswerCrc);
    const TargetBlock before = app.block();
    bool called = false;
    // The callback notes whether it ran; a load that fails must not reach it.
    const TargetResult r = LoadSetFromSlot(app, link->endpoint, 1, [&](CSonalisApp&) { called = true; });
    EXPECT_EQ(r.status, TargetStatus::TransferFailed);
    // A failed transfer has no text of its own, unlike the wrong digest, so code that shows the
    // message has to cope with an empty one.
    EXPECT_TRUE(r.message.empty()); // the log says why
    EXPECT_EQ(std::memcmp(&app.block(), &before, kTargetBlockSize), 0);
    EXPECT_FALSE(called);
    EXPECT_EQ(link->Take().back(), "ERR-->   Invalid message received");
}

TEST_F(TargetOpsTest, VersionInformation) {
    sim.SetVersions(0x12345678, 0x000000FF);
    const auto v = ReadVersionInformation(link->endpoint);
    ASSERT_TRUE(v.has_value());
    // Versions are shown as eight upper-case hex digits with leading zeros: 0xFF becomes
    // 0x000000FF.
    EXPECT_EQ(FormatVersion(v->hardware), "0x12345678");
    EXPECT_EQ(FormatVersion(v->software), "0x000000FF");
    EXPECT_EQ(FormatVersion(0x0102000A), "0x0102000A");
    EXPECT_EQ(FormatVersion(0xABCDEF01), "0xABCDEF01");
    // Without an answer the result is empty, which keeps a silent target apart from one that
    // reports version 0.
    sim.InjectFault(Fault::Silence);
    EXPECT_FALSE(ReadVersionInformation(link->endpoint).has_value());
}

TEST_F(TargetOpsTest, ClipStatusBytes) {
    ClipStatus flags{};
    flags[0] = 1;
    flags[16] = 1;
    // A value other than 0 or 1 shows that the bytes are handed on as they come and not reduced to
    // flags.
    flags[32] = 0xFF;
    sim.SetClipFlags(flags);
    const auto got = RequestClipStatus(link->endpoint);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, flags);
}

TEST_F(TargetOpsTest, ReceiptConfirmsOnlyAnIntactLiveSet) {
    EXPECT_EQ(CheckLiveSetReceipt(link->endpoint), Receipt::WrongSet); // nothing received yet
    SendCurrentBlockLive();
    EXPECT_EQ(CheckLiveSetReceipt(link->endpoint), Receipt::Confirmed);
    sim.InjectFault(Fault::WrongReceipt);
    EXPECT_EQ(CheckLiveSetReceipt(link->endpoint), Receipt::WrongSet);
    // A live message whose digest does not describe its block.
    LiveMessage broken{};
    // Only the block is copied in; the rest of the message stays zero.
    std::memcpy(broken.data(), &app.block(), kTargetBlockSize);
    // Sending succeeds all the same: it reports the transfer, while the receipt asked for below
    // tells whether the set was intact.
    ASSERT_TRUE(SendLiveSet(link->endpoint, broken));
    EXPECT_FALSE(sim.LiveSetIntact());
    EXPECT_EQ(CheckLiveSetReceipt(link->endpoint), Receipt::WrongSet);
    sim.InjectFault(Fault::Silence);
    // Silence has a result of its own, so a caller can tell a lost link from a set that arrived
    // wrong.
    EXPECT_EQ(CheckLiveSetReceipt(link->endpoint), Receipt::NoAnswer);
}

TEST_F(TargetOpsTest, FlashFileChecksBeforeSending) {
    // An empty path is not an error but has its own status, apart from the file errors below.
    EXPECT_EQ(FlashSoftwareImage(link->endpoint, "").status, TargetStatus::NothingToDo);

    TargetResult r = FlashSoftwareImage(link->endpoint, TempFile("missing.bin"));
    EXPECT_EQ(r.status, TargetStatus::FileError);
    EXPECT_NE(r.message.find("No such file or directory"), std::string::npos);

    const std::string big = TempFile("big.bin");
    // The comma expression creates the file first and then passes its path on, since resize_file
    // needs an existing file. It grows to 524289 bytes, one over the limit, without any data being
    // written.
    std::filesystem::resize_file((std::ofstream(big), big), kMaxSoftwareImageSize + 1);
    r = FlashSoftwareImage(link->endpoint, big);
    EXPECT_EQ(r.status, TargetStatus::FileTooLarge);
    EXPECT_EQ(r.message, "File size too large!\r\n" + big +
                             " has 524289 bytes; the amplifier takes at most 524288 bytes.");

    // The same limit holds for bytes handed over directly, without a file.
    std::vector<std::uint8_t> tooLarge(kMaxSoftwareImageSize + 1);
    EXPECT_EQ(SendSoftwareImage(link->endpoint, tooLarge).status, TargetStatus::FileTooLarge);
    EXPECT_TRUE(link->Take().empty());

    // Neither a directory nor a FIFO is an image; the FIFO must not block the caller.
    const std::string dir = TempFile("dir");
    std::filesystem::create_directory(dir);
    const std::string fifo = TempFile("fifo");
    // Opening a FIFO for reading normally waits until a writer appears. None ever does here, so a
    // plain open would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& notAnImage : {dir, fifo}) {
        r = FlashSoftwareImage(link->endpoint, notAnImage);
        EXPECT_EQ(r.status, TargetStatus::FileError) << notAnImage;
        EXPECT_NE(r.message.find("not a regular file"), std::string::npos);
    }
    EXPECT_TRUE(link->Take().empty());
}

// The tool's own files and an empty one are never sent as software; files that only
// come close to them are images like any other.
TEST_F(TargetOpsTest, FlashRefusesFilesThatAreNoSoftwareImage) {
    ParameterSet sets[kSetCount];
    const auto startup = StartupSets(0);
    std::copy(startup.begin(), startup.end(), sets);
    const std::string settings = TempFile("sets.eqs");
    ASSERT_TRUE(WriteSettingsFile(settings, sets).ok());
    const std::string exported = TempFile("block.bin");
    ASSERT_TRUE(ExportBinary(exported, app.block()).ok());
    const std::string empty = TempFile("empty.bin");
    std::ofstream(empty).close();
    struct Refused {
        std::string path;
        const char* reason;
    };
    // The full reason is compared, sizes included, so a change to either file format makes this
    // table fail and has to be followed here.
    const Refused refused[] = {
        {empty, " is empty, not a software image."},
        {settings, " is a settings file (10600 bytes), not a software image."},
        {exported, " has the size of a binary parameter export (3384 bytes), not a software image."},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.path);
        const TargetResult r = FlashSoftwareImage(link->endpoint, c.path);
        EXPECT_EQ(r.status, TargetStatus::NotAnImage);
        EXPECT_EQ(r.message, c.path + c.reason + "\r\nNothing was sent to the amplifier.");
    }
    // The bytes alone are refused the same way, whoever sends them.
    std::vector<std::uint8_t> settingsBytes(kSettingsFileSize);
    std::memcpy(settingsBytes.data(), sets, kSettingsFileSize);
    EXPECT_EQ(SendSoftwareImage(link->endpoint, settingsBytes).status, TargetStatus::NotAnImage);
    EXPECT_EQ(SendSoftwareImage(link->endpoint, {}).status, TargetStatus::NotAnImage);
    EXPECT_TRUE(link->Take().empty());
    // Confirms from the target's side that none of the refused inputs arrived.
    EXPECT_FALSE(sim.LastImage().has_value());

    // 10600 bytes that do not read as settings, and sizes one off the export's, are sent.
    std::vector<std::uint8_t> notSettings(kSettingsFileSize, 0x5A);
    // The sizes are 1, 3383, 3385 and 10600. An export is recognised by its exact size alone, a
    // settings file by its size and content together.
    for (const std::size_t size : {std::size_t{1}, std::size_t{kTargetBlockSize - 1},
                                   std::size_t{kTargetBlockSize + 1}, kSettingsFileSize}) {
        SCOPED_TRACE(size);
        const std::vector<std::uint8_t> image(notSettings.begin(),
                                              notSettings.begin() + static_cast<long>(size));
        ASSERT_TRUE(SendSoftwareImage(link->endpoint, image).ok());
        ASSERT_TRUE(sim.LastImage().has_value());
        // The emulated target gives back the latest image, so each round compares its own bytes.
        EXPECT_EQ(sim.LastImage()->bytes, image);
    }
}

TEST_F(TargetOpsTest, FlashSendsTheFileWithProgress) {
    const std::string path = TempFile("image.bin");
    std::vector<std::uint8_t> image(1500);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 31);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is read for sending.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), 1500);
    std::size_t lastSent = 0, lastTotal = 0;
    ASSERT_TRUE(FlashSoftwareImage(link->endpoint, path, [&](std::size_t sent, std::size_t total) {
                    lastSent = sent;
                    lastTotal = total;
                }).ok());
    // Progress counts frames, not bytes: 1500 bytes take one frame of 1024 and a second for the
    // other 476. The last call reports both as sent.
    EXPECT_EQ(lastSent, 2u);
    EXPECT_EQ(lastTotal, 2u);
    const auto got = sim.LastImage();
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(got->checksumVerified);
    // The second frame is only partly filled, yet the image has its exact length again.
    EXPECT_EQ(got->bytes, image);
}

// Runs the same fixture without the pauses between transfer steps, which would add up over the
// hundreds of frames of a full-size image.
class TargetOpsNoPausesTest : public TargetOpsTest {
protected:
    TransferTimings Timings() const override { return NoPauses(); }
};

TEST_F(TargetOpsNoPausesTest, ImageOfTheLargestSizeIsAccepted) {
    const std::string path = TempFile("max.bin");
    std::vector<std::uint8_t> image(kMaxSoftwareImageSize);
    // The shifted part changes every 512 bytes, so neighbouring frames differ: the first starts
    // with 0, the second with 1024 >> 9 = 2. A swapped or repeated frame would therefore show.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i ^ (i >> 9));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    ASSERT_TRUE(FlashSoftwareImage(link->endpoint, path).ok());
    const auto got = sim.LastImage();
    ASSERT_TRUE(got.has_value());
    // 524288 bytes at 1024 per frame make 512 frames, so a file exactly at the limit passes while
    // one byte more is refused above.
    EXPECT_EQ(got->frames, 512u);
    EXPECT_EQ(got->bytes, image);
}

} // namespace
