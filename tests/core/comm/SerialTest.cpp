// The serial class over a pseudo-terminal: open rules, error codes, line
// settings and the time-out semantics the block protocol relies on.
#include "LinkFixture.h"

#include "comm/Serial.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

#include <termios.h>

using namespace sonalis;
using linktest::RawPty;

namespace {

// Members are destroyed in reverse order, so the port goes before the pseudo-terminal whose slave
// path it opened. A test that wants the line to vanish under an open port has to close the pty
// itself.
class SerialTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test tries to open an
    // empty path.
    void SetUp() override { ASSERT_FALSE(pty.slavePath.empty()); }
    // Opened the way the protocol opens it: overlapped, 115200 8N1, blocking reads.
    void OpenForTransfer() {
        // The order matters: Configure and SetReadMode give kSerialNotOpen on a closed port.
        // ASSERT_EQ returns from this helper only, so after a failure the later steps are skipped
        // but the calling test still runs on.
        ASSERT_EQ(port.Open(pty.slavePath, 0, 0, true), kSerialOk);
        ASSERT_EQ(port.Configure(115200, 8, SerialParity::None, StopBits::One, ModemLines::Keep), kSerialOk);
        ASSERT_EQ(port.SetReadMode(ReadMode::Blocking), kSerialOk);
    }
    // The line as the other end sees it: a pseudo-terminal's two ends share one set of settings.
    struct LineSettings {
        // Stays 0 when the speed is not one of the rates in Line(), so an unknown speed cannot
        // pass for an expected one.
        std::uint32_t baud = 0;
        int dataBits = 0;
        bool parity = false;
        bool twoStopBits = false;
    };
    // Asks the master end instead of the port, so the checks rest on what reached the terminal and
    // not on what CSerial remembers.
    LineSettings Line() const {
        termios tio{};
        // On failure the defaults come back; 0 baud and 0 data bits match none of the settings the
        // tests expect.
        if (::tcgetattr(pty.master, &tio) != 0)
            return {};
        const speed_t speed = ::cfgetospeed(&tio);
        // A speed_t is a code and need not equal the rate in baud, hence the table. A test that
        // sets a further rate needs a further row here.
        const std::pair<speed_t, std::uint32_t> rates[] = {
            {B1200, 1200}, {B9600, 9600}, {B57600, 57600}, {B115200, 115200}};
        LineSettings line;
        for (const auto& [code, rate] : rates)
            if (code == speed)
                line.baud = rate;
        // CSIZE covers several bits that together hold one value, so the masked result is compared
        // with each CSx constant and not tested bit by bit.
        const tcflag_t size = tio.c_cflag & CSIZE;
        line.dataBits = size == CS5 ? 5 : size == CS6 ? 6 : size == CS7 ? 7 : 8;
        line.parity = (tio.c_cflag & PARENB) != 0;
        line.twoStopBits = (tio.c_cflag & CSTOPB) != 0;
        return line;
    }
    RawPty pty;
    CSerial port;
};

TEST_F(SerialTest, OpenTwiceIsRefusedAndLeavesThePortUsable) {
    OpenForTransfer();
    // The arguments are those of the first call, so the open state alone is the reason for the
    // refusal.
    EXPECT_EQ(port.Open(pty.slavePath, 0, 0, true), kSerialAlreadyOpen);
    EXPECT_EQ(port.LastError(), kSerialAlreadyOpen);
    EXPECT_TRUE(port.IsOpen());
    pty.Send("C");
    std::uint8_t byte = 0;
    // The byte arrives through the descriptor of the first open, which shows that the refused call
    // neither closed nor replaced it. It is already on its way, so the 500 ms are only an upper
    // limit.
    EXPECT_EQ(port.Read(&byte, 1, nullptr, nullptr, 500), kSerialOk);
    EXPECT_EQ(byte, 'C');
}

TEST_F(SerialTest, ClosedPortGivesNotOpenAndCloseIsHarmless) {
    // The port was never opened here; Close still reports 0 and leaves nothing for the calls below
    // to trip over.
    EXPECT_EQ(port.Close(), 0);
    std::uint8_t byte = 0;
    EXPECT_EQ(port.Read(&byte, 1, nullptr, nullptr, 10), kSerialNotOpen);
    EXPECT_EQ(port.Write(&byte, 1, nullptr, nullptr, 10), kSerialNotOpen);
    EXPECT_EQ(port.Configure(115200, 8, SerialParity::None, StopBits::One, ModemLines::Keep), kSerialNotOpen);
    EXPECT_EQ(port.SetReadMode(ReadMode::Blocking), kSerialNotOpen);
    EXPECT_EQ(port.LastError(), kSerialNotOpen);
}

TEST_F(SerialTest, OpenFailuresReportThePlatformError) {
    // Errors of the platform come back as plain errno values, not translated to one of the kSerial
    // codes.
    EXPECT_EQ(port.Open("/dev/no-such-port-here", 0, 0, true), ENOENT);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.Open("", 0, 0, true), ENOENT);
    // Not a terminal: the exclusive-mode request fails and nothing stays open.
    EXPECT_EQ(port.Open("/dev/null", 0, 0, true), ENOTTY);
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(SerialTest, OpenIsExclusive) {
    OpenForTransfer();
    CSerial other;
    // The refusal holds between two objects of the same process too, not just between programs.
    EXPECT_EQ(other.Open(pty.slavePath, 0, 0, true), EBUSY);
    EXPECT_FALSE(other.IsOpen());
    // Closing gives up the exclusive hold. Without this line the second Open of the same path
    // would still get EBUSY.
    port.Close();
    EXPECT_EQ(other.Open(pty.slavePath, 0, 0, true), kSerialOk);
}

TEST_F(SerialTest, UnknownModesAreRefusedWithoutChange) {
    OpenForTransfer();
    // The casts make values that match no enumerator, which is what the argument check has to
    // catch.
    EXPECT_EQ(port.SetReadMode(static_cast<ReadMode>(2)), kSerialInvalidArgument);
    EXPECT_EQ(port.SetReadMode(static_cast<ReadMode>(255)), kSerialInvalidArgument);
    // Still in blocking mode: a 1-byte read waits for its time-out.
    std::uint8_t byte = 0;
    // Nothing was sent, so the two modes answer differently: non-blocking mode would return
    // kSerialOk with no bytes, blocking mode reports the time-out after 20 ms.
    EXPECT_EQ(port.Read(&byte, 1, nullptr, nullptr, 20), kSerialTimeout);
}

TEST_F(SerialTest, LineSettingsRoundTrip) {
    // Opened without the helper, so that the first Configure on this port is the one in the loop.
    ASSERT_EQ(port.Open(pty.slavePath, 0, 0, true), kSerialOk);
    // A pseudo-terminal always carries 8 data bits without parity; speed and
    // stop bits are kept as set.
    for (const auto& [baud, stop] : {std::pair{115200u, StopBits::One},
                                     {9600u, StopBits::Two},
                                     {57600u, StopBits::One},
                                     {1200u, StopBits::Two}}) {
        // Adds the rate to each failure message, since all four rounds share the same lines below.
        SCOPED_TRACE(baud);
        ASSERT_EQ(port.Configure(baud, 8, SerialParity::None, stop, ModemLines::Keep), kSerialOk);
        const LineSettings line = Line();
        EXPECT_EQ(line.baud, baud);
        EXPECT_EQ(line.dataBits, 8);
        EXPECT_FALSE(line.parity);
        EXPECT_EQ(line.twoStopBits, stop == StopBits::Two);
    }
    // Refused settings leave the last good ones.
    EXPECT_EQ(port.Configure(12345, 8, SerialParity::None, StopBits::One, ModemLines::Keep), EINVAL);
    EXPECT_EQ(port.Configure(115200, 9, SerialParity::None, StopBits::One, ModemLines::Keep), EINVAL);
    EXPECT_EQ(port.Configure(115200, 8, static_cast<SerialParity>(5), StopBits::One, ModemLines::Keep),
              EINVAL);
    EXPECT_EQ(port.Configure(115200, 8, SerialParity::None, StopBits::OneAndHalf, ModemLines::Keep),
              EINVAL); // 1.5 stop bits need 5 data bits
    EXPECT_EQ(port.Configure(115200, 8, SerialParity::None, static_cast<StopBits>(3), ModemLines::Keep),
              EINVAL);
    // Read back only after all five refusals, so one pair of checks covers every one of them.
    EXPECT_EQ(Line().baud, 1200u);
    EXPECT_TRUE(Line().twoStopBits);
    // A pseudo-terminal has no modem lines to drive.
    EXPECT_EQ(port.Configure(115200, 8, SerialParity::None, StopBits::One, ModemLines::DtrOnRtsOff), ENOTTY);
}

TEST_F(SerialTest, BlockingReadOfOneByteEmptiesTheInput) {
    OpenForTransfer();
    std::uint8_t byte = 0;
    // Starts at a value no read here can give, so the 0 below proves that the count is written on
    // a time-out too.
    std::uint32_t count = 99;
    EXPECT_EQ(port.Read(&byte, 1, &count, nullptr, 1), kSerialTimeout);
    EXPECT_EQ(count, 0u);
    pty.Send("ab");
    // Gives both bytes time to cross to the slave end; the reads below wait only 1 ms each and
    // could otherwise end the loop too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string drained;
    // Takes one byte per round: 'a', then 'b', then the third read finds nothing and its time-out
    // ends the loop. This is how the input can be emptied without knowing how much is in it.
    while (port.Read(&byte, 1, &count, nullptr, 1) == kSerialOk)
        drained += static_cast<char>(byte);
    EXPECT_EQ(drained, "ab");
    EXPECT_EQ(port.LastError(), kSerialTimeout);
}

TEST_F(SerialTest, BlockingReadFailsWhenOnlyPartOfTheFrameCame) {
    OpenForTransfer();
    // 2053 of the 4101 bytes asked for are sent, so 2048 never come and the read has to run into
    // its 200 ms limit.
    pty.Send(std::string(2053, 'x'));
    std::vector<std::uint8_t> buffer(4101);
    std::uint32_t count = 0;
    EXPECT_EQ(port.Read(buffer.data(), 4101, &count, nullptr, 200), kSerialTimeout);
    EXPECT_EQ(count, 2053u); // what did come is reported, not passed off as success
}

TEST_F(SerialTest, BlockingReadCollectsBytesArrivingInPieces) {
    OpenForTransfer();
    // The writer needs its own thread because the read below blocks until all 4001 bytes are in:
    // four blocks of 1000 and the final "z".
    std::thread writer([&] {
        for (int i = 0; i < 4; ++i) {
            pty.Send(std::string(1000, static_cast<char>('a' + i)));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pty.Send("z");
    });
    std::vector<std::uint8_t> buffer(4001);
    std::uint32_t count = 0;
    // A plain EXPECT on purpose of the join below: an ASSERT would return on failure and destroy a
    // thread that is still joinable, which ends the whole program.
    EXPECT_EQ(port.Read(buffer.data(), 4001, &count, nullptr, 5000), kSerialOk);
    writer.join();
    EXPECT_EQ(count, 4001u);
    EXPECT_EQ(buffer[0], 'a');
    // Blocks are filled with 'a' to 'd', so index 3999 is the last byte of the fourth block and
    // 4000 the single "z". Lost or reordered pieces would shift these.
    EXPECT_EQ(buffer[3999], 'd');
    EXPECT_EQ(buffer[4000], 'z');
}

TEST_F(SerialTest, NonBlockingReadReturnsWhatIsThere) {
    ASSERT_EQ(port.Open(pty.slavePath, 0, 0, true), kSerialOk);
    ASSERT_EQ(port.SetReadMode(ReadMode::NonBlocking), kSerialOk);
    std::uint8_t buffer[8] = {};
    std::uint32_t count = 1;
    // The 1000 ms are not used up in this mode: an empty input is a success with count 0, which
    // also overwrites the 1 set above.
    EXPECT_EQ(port.Read(buffer, 8, &count, nullptr, 1000), kSerialOk);
    EXPECT_EQ(count, 0u);
    pty.Send("xyz");
    // The read does not wait for data, so the bytes must have arrived before it is called.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(port.Read(buffer, 8, &count, nullptr, 1000), kSerialOk);
    EXPECT_EQ(count, 3u);
}

TEST_F(SerialTest, WithoutOverlappedModeOnlyUnlimitedCallsWithoutRecordAreTaken) {
    ASSERT_EQ(port.Open(pty.slavePath, 0, 0, false), kSerialOk);
    ASSERT_EQ(port.SetReadMode(ReadMode::Blocking), kSerialOk);
    std::uint8_t byte = 'q';
    SerialOverlapped record;
    // Each refused call breaks one condition: here a finite time-out without a record, on the next
    // line a record with an unlimited wait.
    EXPECT_EQ(port.Read(&byte, 1, nullptr, nullptr, 10), kSerialBadCall);
    EXPECT_EQ(port.Read(&byte, 1, nullptr, &record, kSerialInfinite), kSerialBadCall);
    EXPECT_EQ(port.Write(&byte, 1, nullptr, nullptr, 10), kSerialBadCall);
    std::uint32_t written = 0;
    EXPECT_EQ(port.Write(&byte, 1, &written, nullptr, kSerialInfinite), kSerialOk);
    EXPECT_EQ(written, 1u);
    // Sent before the read, which has no time-out and would hang the test if nothing came.
    pty.Send("k");
    EXPECT_EQ(port.Read(&byte, 1, nullptr, nullptr, kSerialInfinite), kSerialOk);
    EXPECT_EQ(byte, 'k');
}

TEST_F(SerialTest, CallerRecordCompletesWithinTheCall) {
    OpenForTransfer();
    pty.Send("hi");
    std::uint8_t buffer[2] = {};
    SerialOverlapped record;
    // No count pointer is passed, so the record is the only place where the number of bytes is
    // reported.
    EXPECT_EQ(port.Read(buffer, 2, nullptr, &record, 500), kSerialOk);
    EXPECT_TRUE(record.completed);
    EXPECT_EQ(record.bytesTransferred, 2u);
    EXPECT_EQ(port.Write("hello", 5, nullptr, &record, 500), kSerialOk);
    // The record is used again without a reset. It holds 5 and not 7, so each call sets the number
    // instead of adding to it.
    EXPECT_EQ(record.bytesTransferred, 5u);
    // One byte more than is read; the zero that stays at the end terminates the string for
    // EXPECT_STREQ.
    char echoed[6] = {};
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(::read(pty.master, echoed, 5), 5);
    EXPECT_STREQ(echoed, "hello");
}

TEST_F(SerialTest, VanishedDeviceEndsReadsAtOnce) {
    OpenForTransfer();
    pty.Close(); // the adapter is pulled
    std::uint8_t byte = 0;
    const auto start = std::chrono::steady_clock::now();
    const std::int32_t rc = port.Read(&byte, 1, nullptr, nullptr, 5000);
    // Which error comes back is left open. It only must differ from a time-out, so that a caller
    // can tell a lost device from a silent one.
    EXPECT_NE(rc, kSerialOk);
    EXPECT_NE(rc, kSerialTimeout);
    // The limit lies below the 5000 ms of the read, yet leaves a slow machine plenty of time.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << "waited for the time-out";
}

// ---- port listing -----------------------------------------------------------

class FakeSysfs : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep test runs that go on at the same time out of each other's
        // trees.
        root = std::filesystem::temp_directory_path() /
               ("sonalis-sysfs-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same name may have left behind, since stray entries
        // would turn up in the listing.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    // Builds one entry of the tree. With a driver it has a device/driver directory below it,
    // without one just its own directory; a null type leaves the type file out altogether.
    void Add(const std::string& name, bool driver, const char* type = nullptr) {
        const auto dir = root / name;
        std::filesystem::create_directories(driver ? dir / "device" / "driver" : dir);
        if (type != nullptr)
            std::ofstream(dir / "type") << type << "\n";
    }
    std::filesystem::path root;
};

TEST_F(FakeSysfs, ListsSerialDevicesWithADriver) {
    Add("ttyUSB0", true);
    Add("ttyACM3", true);
    Add("ttyS0", true, "4"); // a 16550A
    Add("ttyS1", true, "0"); // placeholder, no UART behind it
    Add("ttyS2", true);      // no type to tell: not listed
    Add("ttyUSB1", false);   // gone, no driver bound
    Add("tty3", true);       // virtual console
    Add("ttyS", true, "4");  // no number
    Add("ttyUSBx", true);    // not a number
    Add("console", true);
    // Three of the ten entries qualify. They are expected in sorted order, not in the order they
    // were added, and with the second argument as prefix in place of the tree's own path.
    EXPECT_EQ(EnumerateComPorts(root.string(), "/dev"),
              (std::vector<std::string>{"/dev/ttyACM3", "/dev/ttyS0", "/dev/ttyUSB0"}));
}

TEST_F(FakeSysfs, MissingTreeGivesAnEmptyList) {
    // A root that does not exist counts as having no ports and raises no exception; the next line
    // does the same for a root that exists but is empty.
    EXPECT_TRUE(EnumerateComPorts((root / "absent").string()).empty());
    EXPECT_TRUE(EnumerateComPorts(root.string()).empty());
}

} // namespace

namespace {

TEST(OpenFailureAdvice, OnlyMissingRightsGetTheDialoutAdvice) {
    struct Case {
        std::int32_t code;
        bool advised;
    };
    // Only the two permission errors lead to advice. A missing, busy or absent device and even
    // success give an empty text, so a caller can test the string itself.
    const Case cases[] = {{EACCES, true}, {EPERM, true},  {ENOENT, false},
                          {EBUSY, false}, {ENXIO, false}, {sonalis::kSerialOk, false}};
    for (const Case& c : cases) {
        const std::string advice = sonalis::OpenFailureAdvice(c.code, "/dev/ttyUSB0");
        if (c.advised) {
            // The path is filled in, while $USER stays as it is for the user's shell to expand.
            EXPECT_EQ(advice, "No permission to open /dev/ttyUSB0: add your user to the dialout group "
                              "(sudo adduser $USER dialout), then log out and in again")
                << c.code;
        } else {
            EXPECT_TRUE(advice.empty()) << c.code << ": " << advice;
        }
    }
}

} // namespace
