/*
 * Checks that five parameter sets survive a trip through a settings file byte for byte, that files
 * of odd sizes are accepted or refused by rule, and that failures carry fixed texts. Each test
 * gets its own temporary folder and a fresh copy of the start-up sets, puts sets or raw bytes on
 * disk, calls the reader or writer, and then compares bytes, sizes and result fields. The
 * comparisons use raw memory, so the file is expected to have the same layout as the sets in
 * memory. The export of a target block is held to the same standard.
 */
#include "FileBytes.h"

#include "app/Defaults.h"
#include "app/SettingsFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using namespace sonalis;
namespace fs = std::filesystem;

namespace {

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep the folders of tests running in parallel apart.
        dir = fs::temp_directory_path() / ("sonalis-settings-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        const auto startup = StartupSets(0);
        std::copy(startup.begin(), startup.end(), sets);
    }
    // Runs even when an ASSERT ends the test body early, so the folder goes in that case too.
    void TearDown() override { fs::remove_all(dir); }

    static std::vector<std::uint8_t> Bytes(const fs::path& p) { return file_bytes::Bytes(p); }
    static void WriteBytes(const fs::path& p, const std::vector<std::uint8_t>& b) {
        file_bytes::WriteBytes(p, b);
    }

    fs::path dir;
    ParameterSet sets[kSetCount];
};

} // namespace

TEST_F(SettingsFileTest, FileToSetsToFileIsByteIdentical) {
    SetText(sets[3].description, u"Club Night");
    // 3.7 has no exact binary form, so a detour through rounded or printed numbers could change
    // its bytes and show up in the comparison.
    sets[2].outputs[1].delay = 3.7f;
    const fs::path a = dir / "a.eqs", b = dir / "b.eqs";
    ASSERT_TRUE(WriteSettingsFile(a.string(), sets).ok());
    // Starts as zeros, so whatever reaches the second file must have come from the first.
    ParameterSet loaded[kSetCount]{};
    ASSERT_TRUE(ReadSettingsFile(a.string(), 0, loaded).ok());
    ASSERT_TRUE(WriteSettingsFile(b.string(), loaded).ok());
    EXPECT_EQ(fs::file_size(a), kSettingsFileSize);
    EXPECT_EQ(Bytes(a), Bytes(b));
}

TEST_F(SettingsFileTest, EveryRecordCarriesItsSizeSoAnySlotMayBeCurrent) {
    const fs::path p = dir / "s.eqs";
    ASSERT_TRUE(WriteSettingsFile(p.string(), sets).ok());
    ParameterSet loaded[kSetCount]{};
    // The second argument picks the record whose size field is tested; with each slot accepted in
    // turn, no record can have been written without it.
    for (std::uint32_t slot = 0; slot < kSetCount; ++slot)
        EXPECT_TRUE(ReadSettingsFile(p.string(), slot, loaded).ok());
}

// Files of fewer whole sets exist (one-set files): the sets they lack come
// from the start-up sets, never as zero records, and the user is told once.
// A file that ends inside a set, or holds not one, is refused and changes nothing.
TEST_F(SettingsFileTest, ShortAndLongFilesByTheirSize) {
    // One file length and what reading it must give. `setsFromFile` is 0 for refused files, and
    // `detail` leaves out the file name, which FileDetailText puts in front.
    struct Case {
        std::size_t bytes;
        std::uint32_t currentSet;
        FileStatus status;
        std::size_t setsFromFile;
        const char* detail;
    };
    // One set takes 2120 bytes, so 4240 is two whole sets, while 4096 is one set and 1976 bytes of
    // the second, hence "ends inside set 2". 512 is less than one set and gets the "not a settings
    // file" text instead.
    const Case cases[] = {
        {2120, 0, FileStatus::Ok, 1, "holds 1 of 5 sets; sets 2 to 5 start from the defaults"},
        // The file cannot speak for a set it does not hold: its first set is tested.
        {2120, 3, FileStatus::Ok, 1, "holds 1 of 5 sets; sets 2 to 5 start from the defaults"},
        {4240, 1, FileStatus::Ok, 2, "holds 2 of 5 sets; sets 3 to 5 start from the defaults"},
        {8480, 4, FileStatus::Ok, 4, "holds 4 of 5 sets; set 5 starts from the defaults"},
        {10600, 2, FileStatus::Ok, 5, ""},
        // Bytes past the five sets are not read, and the user is told a save drops them.
        {10601, 0, FileStatus::Ok, 5, "has 1 byte after its five sets; saving will not keep them"},
        {20000, 0, FileStatus::Ok, 5, "has 9400 bytes after its five sets; saving will not keep them"},
        {512, 0, FileStatus::Incompatible, 0,
         "is not a settings file: it has 512 bytes, a settings file has 10600"},
        {0, 0, FileStatus::Incompatible, 0,
         "is not a settings file: it has 0 bytes, a settings file has 10600"},
        {4096, 0, FileStatus::Incompatible, 0,
         "is cut short: it has 4096 bytes and ends inside set 2 (a settings file has 10600)"},
        {10599, 0, FileStatus::Incompatible, 0,
         "is cut short: it has 10599 bytes and ends inside set 5 (a settings file has 10600)"},
    };
    // A file whose sets differ from the start-up sets in every record, so a mix-up shows.
    ParameterSet fileSets[kSetCount];
    std::copy(std::begin(sets), std::end(sets), fileSets);
    for (int s = 0; s < kSetCount; ++s)
        fileSets[s].outputs[0].delay = 1.5f + static_cast<float>(s);
    // As long as the longest case, so each slice below stays inside it; the filler after the first
    // 10600 bytes serves as the trailing bytes.
    std::vector<std::uint8_t> image(20000, 0x5A);
    std::memcpy(image.data(), fileSets, kSettingsFileSize);
    const auto startup = StartupSets(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // The same path serves each case, so a write must replace the old content: 512 bytes
        // follow 20000. The last case leaves 10599 bytes here, which the check after the loop
        // reads again.
        const fs::path p = dir / "short.eqs";
        WriteBytes(p, std::vector<std::uint8_t>(image.begin(), image.begin() + static_cast<long>(c.bytes)));
        ParameterSet loaded[kSetCount];
        // A known pattern shows whether a refused read touched the sets, and keeps leftovers of
        // the previous case from passing as loaded data.
        std::memset(loaded, 0x77, sizeof loaded);
        const FileResult r = ReadSettingsFile(p.string(), c.currentSet, loaded);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.detail, c.detail);
        // For 20000 bytes this is 20000 - 10600 = 9400; short and exact files give 0.
        EXPECT_EQ(r.trailingBytes, c.bytes > kSettingsFileSize ? c.bytes - kSettingsFileSize : 0u);
        // The image in memory says the same as the file.
        {
            ParameterSet parsed[kSetCount];
            const FileResult fromImage = ParseSettingsImage(image.data(), c.bytes, c.currentSet, parsed);
            EXPECT_EQ(fromImage.detail, r.detail);
            EXPECT_EQ(fromImage.trailingBytes, r.trailingBytes);
        }
        if (!r.ok()) {
            EXPECT_EQ(r.message, "Incompatible .eqs file!\r\n");
            for (const ParameterSet& set : loaded)
                EXPECT_EQ(set.recordSize, 0x77777777u); // unchanged
            continue;
        }
        for (std::size_t s = 0; s < kSetCount; ++s) {
            // With 4240 bytes, sets 0 and 1 must equal the file's and sets 2 to 4 the start-up
            // ones.
            const ParameterSet& expected = s < c.setsFromFile ? fileSets[s] : startup[s];
            EXPECT_EQ(std::memcmp(&loaded[s], &expected, sizeof(ParameterSet)), 0) << "set " << s + 1;
            EXPECT_EQ(loaded[s].recordSize, kParameterSetSize);
        }
        // A save writes five whole sets.
        const fs::path saved = dir / "saved.eqs";
        ASSERT_TRUE(WriteSettingsFile(saved.string(), loaded).ok());
        EXPECT_EQ(fs::file_size(saved), kSettingsFileSize);
    }
    // Depends on the 10599-byte case being last in the table.
    EXPECT_EQ(FileDetailText(ReadSettingsFile((dir / "short.eqs").string(), 0, sets), "x.eqs"),
              "x.eqs is cut short: it has 10599 bytes and ends inside set 5 (a settings file has 10600)");
    WriteBytes(dir / "long.eqs", std::vector<std::uint8_t>(image.begin(), image.begin() + 10601));
    EXPECT_EQ(FileDetailText(ReadSettingsFile((dir / "long.eqs").string(), 0, sets), "x.eqs"),
              "x.eqs has 1 byte after its five sets; saving will not keep them");
}

TEST_F(SettingsFileTest, FailuresReportTheUsersMessage) {
    ParameterSet loaded[kSetCount]{};
    const FileResult missing = ReadSettingsFile((dir / "none.eqs").string(), 0, loaded);
    EXPECT_EQ(missing.status, FileStatus::OpenFailed);
    EXPECT_EQ(missing.message, "Error opening configuration file!");
    const fs::path garbage = dir / "g.eqs";
    // The length is right, but the size field reads 0xABABABAB instead of 2120, so the content
    // alone causes the refusal.
    WriteBytes(garbage, std::vector<std::uint8_t>(10600, 0xAB));
    EXPECT_EQ(ReadSettingsFile(garbage.string(), 0, loaded).status, FileStatus::Incompatible);
    // The parent folder does not exist, so the file cannot be created there; both writers must say
    // so, each in its own words.
    const std::string noDir = (dir / "missing-dir" / "x.eqs").string();
    EXPECT_EQ(WriteSettingsFile(noDir, sets).message, "Error opening configuration file!");
    TargetBlock block{};
    EXPECT_EQ(ExportBinary(noDir, block).message, "Error opening binary file!");
}

TEST_F(SettingsFileTest, SavingReplacesTheWholeFileAndKeepsItsPermissions) {
    const fs::path p = dir / "long.eqs";
    // Longer than a settings file, so overwriting without cutting it off would leave 9400 old
    // bytes at the end.
    WriteBytes(p, std::vector<std::uint8_t>(20000, 0x55));
    // Mode 0640. Under the common umask 022 a newly created file would get 0644, so a replacement
    // has to take over the old mode.
    fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(WriteSettingsFile(p.string(), sets).ok());
    const auto bytes = Bytes(p);
    ASSERT_EQ(bytes.size(), kSettingsFileSize);
    EXPECT_EQ(std::memcmp(bytes.data(), sets, kSettingsFileSize), 0);
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(SettingsFileTest, SavingThroughALinkWritesTheFileItNames) {
    const fs::path target = dir / "real.eqs", link = dir / "link.eqs";
    WriteBytes(target, std::vector<std::uint8_t>(100, 0x11));
    // A writer that puts a new file in place of the given path would destroy the link and leave
    // the 100 old bytes in the target; the checks below catch both.
    fs::create_symlink(target, link);
    ASSERT_TRUE(WriteSettingsFile(link.string(), sets).ok());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::file_size(target), kSettingsFileSize);
    EXPECT_EQ(std::memcmp(Bytes(target).data(), sets, kSettingsFileSize), 0);
}

TEST_F(SettingsFileTest, AFolderInTheWayIsAnOpenError) {
    fs::create_directories(dir / "taken.eqs");
    EXPECT_EQ(WriteSettingsFile((dir / "taken.eqs").string(), sets).status, FileStatus::OpenFailed);
    // The failed save must not have removed or replaced the folder.
    EXPECT_TRUE(fs::is_directory(dir / "taken.eqs"));
}

TEST_F(SettingsFileTest, ExportWritesTheBlockWithItsSizeField) {
    TargetBlock block{};
    // The block starts as zeros, so its size field has to be filled in before the export.
    block.blockSize = kTargetBlockSize;
    block.outputGain[3] = -17;
    const fs::path p = dir / "x.bin";
    ASSERT_TRUE(ExportBinary(p.string(), block).ok());
    const auto bytes = Bytes(p);
    ASSERT_EQ(bytes.size(), 3384u);
    // 3384 is 0x0D38, stored with the low byte first: 38, 0D, 00.
    EXPECT_EQ(bytes[0], 0x38);
    EXPECT_EQ(bytes[1], 0x0D);
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_EQ(std::memcmp(bytes.data(), &block, sizeof block), 0);
}
