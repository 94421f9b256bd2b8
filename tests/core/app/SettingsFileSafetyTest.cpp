// Saving where the disk is full, the file-size limit is reached or the folder
// is read-only must never cost the old file; reading takes regular files only.
// Each save case runs in a child process, so its limit, mount or identity
// stays there.
#include "FileBytes.h"

#include "app/Defaults.h"
#include "app/SettingsFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace sonalis;
namespace fs = std::filesystem;

// Every umask call of this program comes through here: the writer must find
// the mode of a new file without changing the mask that all threads share.
static std::atomic<int> umaskCalls{0};
extern "C" mode_t umask(mode_t mask) noexcept {
    ++umaskCalls;
    return static_cast<mode_t>(::syscall(SYS_umask, mask));
}

namespace {

constexpr int kSkipExit = 77;
constexpr uid_t kNobody = 65534;

using file_bytes::Bytes;
using file_bytes::WriteBytes;

fs::path FreshDir(const std::string& name) {
    const fs::path dir =
        fs::temp_directory_path() / ("sonalis-safety-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Runs `body` in a child process; it returns an empty string on success, a
// reason otherwise, or exits with kSkipExit after writing why to the pipe.
struct ChildOutcome {
    bool skipped = false;
    bool killed = false;
    int signal = 0;
    std::string text;
};

template <typename Body> ChildOutcome RunInChild(Body body) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {false, false, 0, "pipe failed"};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        int code = 0;
        std::string text;
        try {
            text = body(code);
        } catch (const std::exception& e) {
            text = e.what();
        }
        if (code == 0 && !text.empty())
            code = 1;
        if (!text.empty() && ::write(pipeFds[1], text.data(), text.size()) < 0)
            code = 2;
        ::_exit(code);
    }
    ::close(pipeFds[1]);
    ChildOutcome outcome;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        outcome.text.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) {
        outcome.killed = true;
        outcome.signal = WTERMSIG(status);
    } else if (WEXITSTATUS(status) == kSkipExit) {
        outcome.skipped = true;
    } else if (WEXITSTATUS(status) != 0 && outcome.text.empty()) {
        outcome.text = "child exited with " + std::to_string(WEXITSTATUS(status));
    }
    return outcome;
}

enum class Route { Replace, InPlace }; // temporary file and rename, or the read-only folder's rewrite
enum class Limit { FileSize, FullDisk };

struct SaveCase {
    const char* name;
    Route route;
    Limit limit;
    std::size_t oldSize; // bytes of the file that is saved over
};

std::ostream& operator<<(std::ostream& os, const SaveCase& c) {
    return os << c.name;
}

class FailedSave : public ::testing::TestWithParam<SaveCase> {};

// Makes `dir` refuse new files while `file` stays writable, as a folder of
// someone else's with our file in it; false where that cannot be had.
bool MakeFolderReadOnly(const fs::path& dir, const fs::path& file) {
    if (::geteuid() == 0) {
        // Root passes every permission check; take an ordinary user's identity
        // for the rest of this child.
        if (::chown(dir.c_str(), kNobody, kNobody) != 0 || ::chown(file.c_str(), kNobody, kNobody) != 0)
            return false;
        if (::chmod(dir.c_str(), 0555) != 0)
            return false;
        if (::setegid(kNobody) != 0 || ::seteuid(kNobody) != 0)
            return false;
    } else if (::chmod(dir.c_str(), 0555) != 0) {
        return false;
    }
    const fs::path probe = dir / "probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.c_str());
        return false;
    }
    return ::access(file.c_str(), W_OK) == 0;
}

// A small file system of its own, in a mount namespace of this child only.
bool MountSmallFileSystem(const fs::path& dir) {
    if (::unshare(CLONE_NEWNS) != 0)
        return false;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    return ::mount("sonalis-test", dir.c_str(), "tmpfs", 0, "size=64k") == 0;
}

// Fills the file system of `dir` to the last byte.
void FillUp(const fs::path& dir) {
    const int fd = ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
    std::vector<char> chunk(4096, 'f');
    while (::write(fd, chunk.data(), chunk.size()) > 0) {
    }
    while (::write(fd, chunk.data(), 1) > 0) {
    }
    ::close(fd);
}

TEST_P(FailedSave, KeepsTheOldFileWholeAndLeavesNothingBehind) {
    const SaveCase c = GetParam();
    const fs::path dir = FreshDir(c.name);
    const ChildOutcome outcome = RunInChild([&](int& code) -> std::string {
        if (c.limit == Limit::FullDisk && !MountSmallFileSystem(dir)) {
            code = kSkipExit;
            return "a small tmpfs cannot be mounted here (needs root)";
        }
        const fs::path file = dir / "old.eqs";
        std::vector<std::uint8_t> old(c.oldSize);
        for (std::size_t i = 0; i < old.size(); ++i)
            old[i] = static_cast<std::uint8_t>(i * 7 + 3);
        WriteBytes(file, old);
        if (c.limit == Limit::FullDisk)
            FillUp(dir);
        if (c.route == Route::InPlace && !MakeFolderReadOnly(dir, file)) {
            code = kSkipExit;
            return "no read-only folder with a writable file can be made here";
        }
        if (c.limit == Limit::FileSize) {
            // The default action of SIGXFSZ stays: a writer that lets it through dies.
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 4096;
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                code = kSkipExit;
                return "the file-size limit cannot be set";
            }
        }
        const auto startup = StartupSets(0);
        ParameterSet sets[kSetCount];
        std::copy(startup.begin(), startup.end(), sets);
        const FileResult result = WriteSettingsFile(file.string(), sets);

        std::string failures;
        if (result.status != FileStatus::WriteFailed)
            failures += "status " + std::to_string(static_cast<int>(result.status)) + "; ";
        if (result.message != kErrorWritingData)
            failures += "message '" + result.message + "'; ";
        if (Bytes(file) != old)
            failures += "old file changed (now " + std::to_string(fs::file_size(file)) + " bytes); ";
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (name != "old.eqs" && name != "filler")
                failures += "left behind: " + name + "; ";
        }
        return failures;
    });
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, ec);
    fs::remove_all(dir, ec);
    if (outcome.skipped)
        GTEST_SKIP() << outcome.text;
    ASSERT_FALSE(outcome.killed) << "the save was ended by signal " << outcome.signal;
    EXPECT_EQ(outcome.text, "");
}

INSTANTIATE_TEST_SUITE_P(
    Settings, FailedSave,
    ::testing::Values(SaveCase{"ReplaceAtFileSizeLimit", Route::Replace, Limit::FileSize, kSettingsFileSize},
                      SaveCase{"InPlaceAtFileSizeLimit", Route::InPlace, Limit::FileSize, kSettingsFileSize},
                      SaveCase{"InPlaceAtFileSizeLimitOverALongerFile", Route::InPlace, Limit::FileSize,
                               20000},
                      SaveCase{"ReplaceOnAFullDisk", Route::Replace, Limit::FullDisk, kSettingsFileSize},
                      // A shorter old file: the new image needs space the disk no longer has.
                      SaveCase{"InPlaceOnAFullDisk", Route::InPlace, Limit::FullDisk, kParameterSetSize}),
    [](const ::testing::TestParamInfo<SaveCase>& row) { return std::string(row.param.name); });

TEST(InPlaceSave, WritesTheNewImageAndCutsALongerFileToIt) {
    const fs::path dir = FreshDir("in-place-ok");
    const auto startup = StartupSets(0);
    ParameterSet sets[kSetCount];
    std::copy(startup.begin(), startup.end(), sets);
    const ChildOutcome outcome = RunInChild([&](int& code) -> std::string {
        const fs::path file = dir / "s.eqs";
        WriteBytes(file, std::vector<std::uint8_t>(20000, 0x55));
        if (!MakeFolderReadOnly(dir, file)) {
            code = kSkipExit;
            return "no read-only folder with a writable file can be made here";
        }
        const FileResult result = WriteSettingsFile(file.string(), sets);
        if (!result.ok())
            return "save failed: " + result.message;
        const auto bytes = Bytes(file);
        if (bytes.size() != kSettingsFileSize)
            return "size " + std::to_string(bytes.size());
        if (std::memcmp(bytes.data(), sets, kSettingsFileSize) != 0)
            return "content differs";
        return {};
    });
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, ec);
    fs::remove_all(dir, ec);
    if (outcome.skipped)
        GTEST_SKIP() << outcome.text;
    EXPECT_FALSE(outcome.killed);
    EXPECT_EQ(outcome.text, "");
}

class SaveTargets : public ::testing::Test {
protected:
    void SetUp() override {
        dir = FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        const auto startup = StartupSets(0);
        std::copy(startup.begin(), startup.end(), sets);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
    ParameterSet sets[kSetCount];
};

TEST_F(SaveTargets, ADanglingLinkStaysALinkAndItsFileIsCreated) {
    const fs::path link = dir / "link.eqs";
    fs::create_directories(dir / "sub");
    fs::create_symlink("sub/new.eqs", link); // relative, to a file that does not exist yet
    ASSERT_TRUE(WriteSettingsFile(link.string(), sets).ok());
    EXPECT_TRUE(fs::is_symlink(link));
    ASSERT_TRUE(fs::is_regular_file(dir / "sub" / "new.eqs"));
    EXPECT_EQ(std::memcmp(Bytes(dir / "sub" / "new.eqs").data(), sets, kSettingsFileSize), 0);
}

TEST_F(SaveTargets, ANewFileTakesItsModeFromTheUmaskWithoutChangingIt) {
    const mode_t before = static_cast<mode_t>(::syscall(SYS_umask, 027));
    umaskCalls = 0;
    const FileResult result = WriteSettingsFile((dir / "new.eqs").string(), sets);
    const int calls = umaskCalls;
    const mode_t after = static_cast<mode_t>(::syscall(SYS_umask, before));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(after, 027);
    EXPECT_EQ(fs::status(dir / "new.eqs").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// ---- reading ----------------------------------------------------------------------------

enum class Source { Regular, Missing, Folder, Fifo, CharacterDevice, UnreadableRegular };

struct ReadCase {
    const char* name;
    Source source;
    FileStatus status;
    const char* message;
};

class ReadingSettings : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadingSettings, RefusesAtOnceWhatIsNoSettingsFile) {
    const ReadCase c = GetParam();
    const fs::path dir = FreshDir(c.name);
    const auto startup = StartupSets(0);
    ParameterSet sets[kSetCount];
    std::copy(startup.begin(), startup.end(), sets);
    fs::path path = dir / "s.eqs";
    switch (c.source) {
    case Source::Regular:
        WriteBytes(
            path, std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(sets),
                                            reinterpret_cast<const std::uint8_t*>(sets) + kSettingsFileSize));
        break;
    case Source::Missing:
        break;
    case Source::Folder:
        fs::create_directories(path);
        break;
    case Source::Fifo:
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        break;
    case Source::CharacterDevice:
        path = "/dev/null";
        break;
    case Source::UnreadableRegular:
        // A regular file whose first bytes cannot be read: an I/O error, not a foreign file.
        path = "/proc/self/mem";
        break;
    }
    ParameterSet loaded[kSetCount]{};
    auto reading = std::async(std::launch::async, [&] { return ReadSettingsFile(path.string(), 0, loaded); });
    if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Give the stuck open its writer so the test can end, then fail.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        reading.wait();
        fs::remove_all(dir);
        FAIL() << "reading " << c.name << " did not return";
    }
    const FileResult result = reading.get();
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.message, c.message);
    if (c.status == FileStatus::Ok) {
        EXPECT_EQ(std::memcmp(loaded, sets, sizeof sets), 0);
    }
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ReadingSettings,
    ::testing::Values(
        ReadCase{"Regular", Source::Regular, FileStatus::Ok, ""},
        ReadCase{"Missing", Source::Missing, FileStatus::OpenFailed, kErrorOpeningConfiguration},
        ReadCase{"Folder", Source::Folder, FileStatus::OpenFailed, kErrorOpeningConfiguration},
        ReadCase{"Fifo", Source::Fifo, FileStatus::OpenFailed, kErrorOpeningConfiguration},
        ReadCase{"CharacterDevice", Source::CharacterDevice, FileStatus::OpenFailed,
                 kErrorOpeningConfiguration},
        ReadCase{"ReadError", Source::UnreadableRegular, FileStatus::ReadFailed, kErrorReadingFile}),
    [](const ::testing::TestParamInfo<ReadCase>& row) { return std::string(row.param.name); });

} // namespace

// ---- what a save keeps ------------------------------------------------------------------

namespace {

struct Identity {
    ino_t inode;
    nlink_t links;
    uid_t owner;
    gid_t group;
    mode_t mode;
};

Identity IdentityOf(const fs::path& p) {
    struct stat info {};
    if (::stat(p.c_str(), &info) != 0)
        return {};
    return {info.st_ino, info.st_nlink, info.st_uid, info.st_gid, info.st_mode & 07777};
}

std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

ParameterSet (&StartupImage())[kSetCount] {
    static ParameterSet sets[kSetCount];
    const auto startup = StartupSets(0);
    std::copy(startup.begin(), startup.end(), sets);
    return sets;
}

bool HoldsImage(const fs::path& p) {
    const auto bytes = Bytes(p);
    return bytes.size() == kSettingsFileSize &&
           std::memcmp(bytes.data(), StartupImage(), kSettingsFileSize) == 0;
}

constexpr uid_t kOtherOwner = 40001;
constexpr gid_t kSharedGroup = 40002, kFolderGroup = 40005;
constexpr uid_t kMember = 40003;

// Takes the identity of user kMember, a member of kSharedGroup and kFolderGroup only.
bool BecomeGroupMember() {
    const gid_t groups[] = {kSharedGroup, kFolderGroup};
    return ::setgroups(2, groups) == 0 && ::setgid(kMember) == 0 && ::setuid(kMember) == 0;
}

} // namespace

// A file with two names: both show the new settings.
TEST(SaveKeeps, BothNamesOfAHardLinkedFile) {
    const fs::path dir = FreshDir("hard-link");
    const fs::path file = dir / "a.eqs", other = dir / "b.eqs";
    WriteBytes(file, std::vector<std::uint8_t>(kSettingsFileSize, 0x33));
    fs::create_hard_link(file, other);
    const Identity before = IdentityOf(file);
    ASSERT_TRUE(WriteSettingsFile(file.string(), StartupImage()).ok());
    EXPECT_TRUE(HoldsImage(file));
    EXPECT_TRUE(HoldsImage(other));
    EXPECT_EQ(IdentityOf(file).inode, before.inode);
    EXPECT_EQ(IdentityOf(file).links, 2u);
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"a.eqs", "b.eqs"})); // no copy left behind
    fs::remove_all(dir);
}

// Owner and group of the saved file stay what they were, by replacement where
// the saver may give them to the new file, by rewriting in place where not.
TEST(SaveKeeps, OwnerGroupAndModeWhoeverSaves) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand files to other users";
    struct Case {
        const char* name;
        uid_t owner;
        gid_t group;
        mode_t mode;
        bool asMember;     // the save runs as kMember instead of root
        bool setgidFolder; // the folder hands its own group to new files
        bool replaced;     // a new file takes the old one's place (else the same inode is rewritten)
    };
    const Case cases[] = {
        {"RootSavesAnotherUsersFile", kOtherOwner, kSharedGroup, 0640, false, false, true},
        {"MemberSavesAGroupFileOfAnother", kOtherOwner, kSharedGroup, 0664, true, false, false},
        {"MemberSavesOwnFileInASetgidFolder", kMember, kSharedGroup, 0660, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = FreshDir(c.name);
        const fs::path file = dir / "shared.eqs";
        WriteBytes(file, std::vector<std::uint8_t>(kSettingsFileSize, 0x44));
        ASSERT_EQ(::chown(file.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        ASSERT_EQ(::chown(dir.c_str(), 0, kFolderGroup), 0);
        ASSERT_EQ(::chmod(dir.c_str(), c.setgidFolder ? 02777 : 0777), 0);
        const Identity before = IdentityOf(file);
        const ChildOutcome outcome = RunInChild([&](int&) -> std::string {
            if (c.asMember && !BecomeGroupMember())
                return "cannot become the group member";
            const FileResult result = WriteSettingsFile(file.string(), StartupImage());
            return result.ok() ? std::string() : result.message + " " + result.detail;
        });
        EXPECT_EQ(outcome.text, "");
        const Identity after = IdentityOf(file);
        EXPECT_TRUE(HoldsImage(file));
        EXPECT_EQ(after.owner, c.owner);
        EXPECT_EQ(after.group, c.group);
        EXPECT_EQ(after.mode, c.mode);
        EXPECT_EQ(after.inode != before.inode, c.replaced);
        EXPECT_EQ(Names(dir), std::vector<std::string>{"shared.eqs"});
        fs::remove_all(dir);
    }
}

// Names up to the 255 bytes a name may have save, again and again; the
// temporary name is cut to fit.
TEST(SaveKeeps, NamesUpToTheLengthLimit) {
    const fs::path dir = FreshDir("long-names");
    std::string cjk;
    while (cjk.size() + 3 <= 251)
        cjk += "\xE9\x9F\xB3"; // U+97F3, three bytes
    const std::string names[] = {std::string(241, 'n') + ".eqs", std::string(251, 'x') + ".eqs", cjk + ".eqs",
                                 "bad-\xFF\xFE-utf8.eqs"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        ASSERT_LE(name.size(), 255u);
        const fs::path file = dir / name;
        for (int round = 0; round < 2; ++round) { // a new file, then one saved over
            const FileResult result = WriteSettingsFile(file.string(), StartupImage());
            EXPECT_TRUE(result.ok()) << result.detail;
        }
        EXPECT_TRUE(HoldsImage(file));
        ParameterSet loaded[kSetCount];
        EXPECT_TRUE(ReadSettingsFile(file.string(), 0, loaded).ok());
        EXPECT_EQ(Names(dir), std::vector<std::string>{name});
        fs::remove(file);
    }
    fs::remove_all(dir);
}

// What a killed save left beside the file goes with the next save of it: only
// names of our own pattern for this file, only our regular files, never one a
// running save holds.
TEST(SaveKeeps, NextSaveRemovesWhatAKilledSaveLeft) {
    const fs::path dir = FreshDir("leftovers");
    const fs::path file = dir / "live.eqs";
    WriteBytes(file, std::vector<std::uint8_t>(kSettingsFileSize, 0x55));
    const auto touch = [&](const std::string& name) {
        WriteBytes(dir / name, std::vector<std::uint8_t>(10, 1));
    };
    touch(".live.eqs.sonalis-Ab3dE9.tmp");      // a killed replacement
    touch(".live.eqs.sonalis-Zz0000.old");      // the copy of a killed rewrite in place
    touch(".live.eqs.sonalis-Ab3dE9.tmp.mine"); // someone else's
    touch(".other.eqs.sonalis-Ab3dE9.tmp");     // another file's
    touch(".live.eqs.sonalis-AB.tmp");          // not our pattern
    fs::create_directory(dir / ".live.eqs.sonalis-Dir000.tmp");
    fs::create_symlink("live.eqs", dir / ".live.eqs.sonalis-Lnk000.tmp");
    // One a save in progress holds.
    touch(".live.eqs.sonalis-Busy00.tmp");
    const int busy = ::open((dir / ".live.eqs.sonalis-Busy00.tmp").c_str(), O_RDONLY);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);
    if (::geteuid() == 0) {
        touch(".live.eqs.sonalis-Other0.tmp");
        ASSERT_EQ(::chown((dir / ".live.eqs.sonalis-Other0.tmp").c_str(), kOtherOwner, kOtherOwner), 0);
    }
    const ChildOutcome outcome = RunInChild([&](int&) -> std::string {
        const FileResult result = WriteSettingsFile(file.string(), StartupImage());
        return result.ok() ? std::string() : result.detail;
    });
    ::close(busy);
    EXPECT_EQ(outcome.text, "");
    EXPECT_TRUE(HoldsImage(file));
    std::vector<std::string> expected = {".live.eqs.sonalis-AB.tmp",
                                         ".live.eqs.sonalis-Ab3dE9.tmp.mine",
                                         ".live.eqs.sonalis-Busy00.tmp",
                                         ".live.eqs.sonalis-Dir000.tmp",
                                         ".live.eqs.sonalis-Lnk000.tmp",
                                         ".other.eqs.sonalis-Ab3dE9.tmp",
                                         "live.eqs"};
    if (::geteuid() == 0)
        expected.push_back(".live.eqs.sonalis-Other0.tmp");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(dir), expected);
    fs::remove_all(dir);
}
