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
        dir = fs::temp_directory_path() / ("sonalis-settings-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        const auto startup = StartupSets(0);
        std::copy(startup.begin(), startup.end(), sets);
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::vector<std::uint8_t> Bytes(const fs::path& p) { return file_bytes::Bytes(p); }
    static void WriteBytes(const fs::path& p, const std::vector<std::uint8_t>& b) { file_bytes::WriteBytes(p, b); }

    fs::path dir;
    ParameterSet sets[kSetCount];
};

} // namespace

TEST_F(SettingsFileTest, FileToSetsToFileIsByteIdentical) {
    SetText(sets[3].description, u"Club Night");
    sets[2].outputs[1].delay = 3.7f;
    const fs::path a = dir / "a.eqs", b = dir / "b.eqs";
    ASSERT_TRUE(WriteSettingsFile(a.string(), sets).ok());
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
    for (std::uint32_t slot = 0; slot < kSetCount; ++slot) EXPECT_TRUE(ReadSettingsFile(p.string(), slot, loaded).ok());
}

TEST_F(SettingsFileTest, OneRecordFileLoadsOnlyWhileSlotZeroIsCurrent) {
    const fs::path p = dir / "one.eqs";
    std::vector<std::uint8_t> one(kParameterSetSize);
    std::memcpy(one.data(), &sets[0], kParameterSetSize);
    WriteBytes(p, one);

    ParameterSet loaded[kSetCount];
    std::copy(std::begin(sets), std::end(sets), loaded);
    const FileResult rejected = ReadSettingsFile(p.string(), 1, loaded);
    EXPECT_EQ(rejected.status, FileStatus::Incompatible);
    EXPECT_EQ(rejected.message, "Incompatible .eqs file!\r\n");
    EXPECT_EQ(std::memcmp(loaded, sets, sizeof sets), 0); // unchanged on failure

    ASSERT_TRUE(ReadSettingsFile(p.string(), 0, loaded).ok());
    EXPECT_EQ(std::memcmp(&loaded[0], &sets[0], sizeof(ParameterSet)), 0);
    std::vector<std::uint8_t> zero(sizeof(ParameterSet), 0);
    for (int s = 1; s < kSetCount; ++s) EXPECT_EQ(std::memcmp(&loaded[s], zero.data(), zero.size()), 0) << s;
}

TEST_F(SettingsFileTest, FailuresReportTheUsersMessage) {
    ParameterSet loaded[kSetCount]{};
    const FileResult missing = ReadSettingsFile((dir / "none.eqs").string(), 0, loaded);
    EXPECT_EQ(missing.status, FileStatus::OpenFailed);
    EXPECT_EQ(missing.message, "Error opening configuration file!");
    const fs::path garbage = dir / "g.eqs";
    WriteBytes(garbage, std::vector<std::uint8_t>(10600, 0xAB));
    EXPECT_EQ(ReadSettingsFile(garbage.string(), 0, loaded).status, FileStatus::Incompatible);
    const std::string noDir = (dir / "missing-dir" / "x.eqs").string();
    EXPECT_EQ(WriteSettingsFile(noDir, sets).message, "Error opening configuration file!");
    TargetBlock block{};
    EXPECT_EQ(ExportBinary(noDir, block).message, "Error opening binary file!");
}

TEST_F(SettingsFileTest, SavingReplacesTheWholeFileAndKeepsItsPermissions) {
    const fs::path p = dir / "long.eqs";
    WriteBytes(p, std::vector<std::uint8_t>(20000, 0x55));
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
    fs::create_symlink(target, link);
    ASSERT_TRUE(WriteSettingsFile(link.string(), sets).ok());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::file_size(target), kSettingsFileSize);
    EXPECT_EQ(std::memcmp(Bytes(target).data(), sets, kSettingsFileSize), 0);
}

TEST_F(SettingsFileTest, AFolderInTheWayIsAnOpenError) {
    fs::create_directories(dir / "taken.eqs");
    EXPECT_EQ(WriteSettingsFile((dir / "taken.eqs").string(), sets).status, FileStatus::OpenFailed);
    EXPECT_TRUE(fs::is_directory(dir / "taken.eqs"));
}

TEST_F(SettingsFileTest, ExportWritesTheBlockWithItsSizeField) {
    TargetBlock block{};
    block.blockSize = kTargetBlockSize;
    block.outputGain[3] = -17;
    const fs::path p = dir / "x.bin";
    ASSERT_TRUE(ExportBinary(p.string(), block).ok());
    const auto bytes = Bytes(p);
    ASSERT_EQ(bytes.size(), 3384u);
    EXPECT_EQ(bytes[0], 0x38);
    EXPECT_EQ(bytes[1], 0x0D);
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_EQ(std::memcmp(bytes.data(), &block, sizeof block), 0);
}
