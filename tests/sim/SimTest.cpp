// The emulated amplifier seen from the line: its announcements and answers
// byte by byte, the slots it keeps, and its life cycle.
#include "AurivoxSim.h"

#include "../core/comm/LinkFixture.h"
#include "app/Md5.h"
#include "comm/BlockProtocol.h"
#include "comm/Serial.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace sonalis;
using namespace sonalis::sim;
using namespace std::chrono_literals;

namespace {

SimOptions WithSlotFile(const std::string& file) {
    SimOptions o;
    o.slotFile = file;
    return o;
}

// The tool's end of the line, driven byte by byte.
class Line {
public:
    // A constructor cannot use the ASSERT macros, so a port that fails to open is recorded as a
    // failure but does not stop the test here.
    explicit Line(const std::string& path) {
        EXPECT_EQ(port.Open(path, 0, 0, true), kSerialOk);
        port.Configure(115200, 8, SerialParity::None, StopBits::One, ModemLines::Keep);
        port.SetReadMode(ReadMode::Blocking);
    }
    // Returns -1 for a timeout or any other read error, which no received byte (0 to 255) can be
    // mistaken for. Tests also use it to wait for the next announcement, so the default timeout
    // has to be longer than the pause between two of them.
    int Byte(std::uint32_t timeoutMs = 2500) {
        std::uint8_t b = 0;
        return port.Read(&b, 1, nullptr, nullptr, timeoutMs) == kSerialOk ? b : -1;
    }
    void Send(const std::uint8_t* data, std::size_t size) {
        ASSERT_EQ(port.Write(data, static_cast<std::uint32_t>(size), nullptr, nullptr, 800), kSerialOk);
    }
    // BuildFrame gets only a pointer, so `data` must hold at least as many bytes as the frame type
    // carries; a longer vector is fine, and just its start is sent.
    void SendFrame(std::uint8_t type, std::uint8_t block, const std::vector<std::uint8_t>& data) {
        std::array<std::uint8_t, kMaxFrameSize> frame{};
        const std::size_t length = BuildFrame(type, block, data.data(), frame.data());
        Send(frame.data(), length);
    }
    void SendEot() {
        const std::uint8_t eot = kEotByte;
        Send(&eot, 1);
    }
    // Request frame and the answer frame behind its ACK.
    bool Ask(std::initializer_list<std::uint8_t> request, DecodedFrame& answer) {
        // The request is padded with zeros to the full data size, so `request` must not be longer
        // than that. No EOT follows, and a test may call Ask again with the same block number 1.
        std::vector<std::uint8_t> data(kRequestDataSize, 0);
        std::copy(request.begin(), request.end(), data.begin());
        SendFrame(kFrame2k, 1, data);
        if (Byte() != kAckByte)
            return false;
        // The read asks for a frame of the largest size, so a shorter answer runs into the timeout
        // and Ask returns false.
        std::array<std::uint8_t, kMaxFrameSize> raw{};
        std::uint32_t count = 0;
        if (port.Read(raw.data(), kMaxFrameSize, &count, nullptr, 2000) != kSerialOk)
            return false;
        return ParseFrame(raw.data(), raw.size(), answer);
    }
    CSerial port;
};

class SimTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(sim.Start(&error)) << error;
    }
    std::string Temp(const std::string& name) { return files.Path(name); }
    CAurivoxSim sim;
    linktest::TempFiles files;
};

TEST_F(SimTest, AnnouncesItselfAndAcknowledgesEot) {
    Line line(sim.PortPath());
    EXPECT_EQ(line.Byte(), kRequestByte);
    line.SendEot();
    EXPECT_EQ(line.Byte(), kAckByte);
    EXPECT_EQ(line.Byte(), kRequestByte); // ready for the next exchange
}

TEST_F(SimTest, RefusesDamagedAndOutOfSequenceFrames) {
    Line line(sim.PortPath());
    ASSERT_EQ(line.Byte(), kRequestByte);
    std::vector<std::uint8_t> data(1024, 0x41);
    std::array<std::uint8_t, kMaxFrameSize> frame{};
    BuildFrame(kFrame1k, 1, data.data(), frame.data());
    // Byte 500 lies in the data, which starts behind three header bytes. The whole frame is 3 +
    // 1024 + 2 CRC bytes = 1029.
    frame[500] ^= 1; // data no longer matches the CRC
    line.Send(frame.data(), 1029);
    EXPECT_EQ(line.Byte(), kNakByte);
    line.SendFrame(kFrame1k, 2, data); // number 1 expected
    EXPECT_EQ(line.Byte(), kNakByte);
    line.SendFrame(kFrame1k, 1, data);
    EXPECT_EQ(line.Byte(), kAckByte);
    // A sender repeats a frame when its ACK got lost. A NAK here would stall such a sender, and
    // storing the frame again would double the data.
    line.SendFrame(kFrame1k, 1, data); // a repeat is acknowledged, not stored twice
    EXPECT_EQ(line.Byte(), kAckByte);
    // Number 2 is the one expected now, so only the changed frame type can cause the refusal.
    line.SendFrame(kFrame128, 2, data); // another type inside the message
    EXPECT_EQ(line.Byte(), kNakByte);
    line.SendEot();
    EXPECT_EQ(line.Byte(), kAckByte);
    const auto image = sim.LastImage();
    ASSERT_TRUE(image.has_value());
    // Of the five frames sent, one was stored, one was a repeat, and the other three make up the
    // NAK count below.
    EXPECT_EQ(image->frames, 1u);
    EXPECT_EQ(sim.Counters().framesNakked, 3);
}

TEST_F(SimTest, AnswersLayout) {
    sim.SetVersions(0x00030002, 0x0200001F);
    Line line(sim.PortPath());
    ASSERT_EQ(line.Byte(), kRequestByte);
    DecodedFrame answer;
    ASSERT_TRUE(line.Ask({kRequestVersion}, answer));
    EXPECT_EQ(answer.type, kFrame4k);
    EXPECT_EQ(answer.blockNumber, 1);
    // The name needs its terminating zero for this comparison: 10 characters and the zero fit in
    // front of the hardware version at offset 12.
    EXPECT_STREQ(reinterpret_cast<const char*>(answer.data.data()), "AURIVOX-A8");
    // Versions travel with the lowest byte first, so 0x00030002 arrives as 02 00 03 00.
    const std::uint8_t hw[] = {0x02, 0x00, 0x03, 0x00}, sw[] = {0x1F, 0x00, 0x00, 0x02};
    EXPECT_EQ(std::memcmp(answer.data.data() + 12, hw, 4), 0);
    EXPECT_EQ(std::memcmp(answer.data.data() + 16, sw, 4), 0);

    TargetBlock block = FactoryBlock();
    // A marker value, so that the answer can be told from a factory block and must come from slot
    // 4.
    block.outputGain[5] = -42;
    sim.SetSlot(4, block);
    ASSERT_TRUE(line.Ask({kRequestLoadSet, 4}, answer));
    EXPECT_EQ(std::memcmp(answer.data.data(), &block, sizeof block), 0);
    const Digest digest = Md5(&block, sizeof block);
    EXPECT_EQ(std::memcmp(answer.data.data() + 3404, digest.data(), 16), 0);

    // Unknown requests and slots outside 0..5 are refused.
    std::vector<std::uint8_t> request(kRequestDataSize, 0);
    request[0] = 0x7E;
    line.SendFrame(kFrame2k, 1, request);
    EXPECT_EQ(line.Byte(), kNakByte);
    request[0] = kRequestLoadSet;
    request[1] = 6;
    line.SendFrame(kFrame2k, 1, request);
    EXPECT_EQ(line.Byte(), kNakByte);
}

TEST_F(SimTest, ShortAnswerStopsHalfway) {
    sim.InjectFault(Fault::ShortAnswer);
    Line line(sim.PortPath());
    ASSERT_EQ(line.Byte(), kRequestByte);
    std::vector<std::uint8_t> request(kRequestDataSize, 0);
    request[0] = kRequestClipStatus;
    line.SendFrame(kFrame2k, 1, request);
    ASSERT_EQ(line.Byte(), kAckByte);
    std::vector<std::uint8_t> raw(kMaxFrameSize);
    std::uint32_t count = 0;
    // The exchange is written out because Ask would hide the count. The read times out, yet still
    // reports how many bytes came in before the line went quiet.
    EXPECT_EQ(line.port.Read(raw.data(), kMaxFrameSize, &count, nullptr, 300), kSerialTimeout);
    EXPECT_EQ(count, 2053u);
}

TEST_F(SimTest, AbandonedExchangeIsDroppedAndTheTargetAnnouncesAgain) {
    Line line(sim.PortPath());
    ASSERT_EQ(line.Byte(), kRequestByte);
    std::vector<std::uint8_t> data(1024, 0x41);
    line.SendFrame(kFrame1k, 1, data);
    ASSERT_EQ(line.Byte(), kAckByte);
    // The tool goes away without EOT; the target announces itself again.
    EXPECT_EQ(line.Byte(), kRequestByte);
    EXPECT_EQ(sim.Counters().exchangesAborted, 1);
    // The frame was acknowledged, but without an EOT the message is never complete and must not
    // show up as an image.
    EXPECT_FALSE(sim.LastImage().has_value());
}

TEST_F(SimTest, AnnouncementTakenWithoutFollowUpIsRenewed) {
    // The target sleeps while its announcement waits; the tool's read alone
    // must be enough to have it announce again after the pause.
    Line line(sim.PortPath());
    std::this_thread::sleep_for(300ms); // the announcement waits unread; the target sleeps
    ASSERT_EQ(line.Byte(), kRequestByte);
    EXPECT_EQ(line.Byte(), kRequestByte);
    // And a silenced target that is cleared speaks at once, without a line event.
    sim.InjectFault(Fault::Silence, 1);
    EXPECT_EQ(line.Byte(600), -1);
    sim.ClearFaults();
    EXPECT_EQ(line.Byte(), kRequestByte);
}

TEST_F(SimTest, SlotsPersistAcrossRestarts) {
    const std::string file = Temp("slots.bin");
    TargetBlock block = FactoryBlock();
    block.outputDelay[2] = 1234;
    {
        // The inner scope ends the first amplifier before the next one reads the file. `link` is
        // declared later and therefore goes first.
        CAurivoxSim first(WithSlotFile(file));
        ASSERT_TRUE(first.Start());
        linktest::RecordingEndpoint link(first.PortPath(), linktest::NoPauses());
        const LiveMessage message = linktest::LiveMessageOf(block);
        ASSERT_TRUE(SendXModemMessage(message.data(), link.endpoint, kLiveMessageSize, kFrame4k));
        const Digest digest = Md5(&block, sizeof block);
        // The save command carries only the slot number and the digest of the block, not the block
        // itself, so the live message has to be sent before it.
        std::uint8_t save[kSaveMessageSize] = {kCommandSaveSet, 5};
        std::memcpy(save + 2, digest.data(), kDigestSize);
        ASSERT_TRUE(SendXModemMessage(save, link.endpoint, kSaveMessageSize, kFrame128));
    }
    CAurivoxSim second(WithSlotFile(file));
    // The second amplifier is never started: its slots are already loaded from the file on
    // construction.
    const TargetBlock kept = second.Slot(5);
    EXPECT_EQ(std::memcmp(&kept, &block, sizeof block), 0);

    // A damaged file is ignored: the slots stay factory-fresh.
    std::filesystem::resize_file(file, 1000);
    CAurivoxSim third(WithSlotFile(file));
    const TargetBlock fresh = third.Slot(5);
    const TargetBlock factory = FactoryBlock();
    EXPECT_EQ(std::memcmp(&fresh, &factory, sizeof factory), 0);
}

TEST_F(SimTest, LinkPathAndLifeCycle) {
    const std::string link = Temp("port");
    SimOptions options;
    options.linkPath = link;
    CAurivoxSim linked(options);
    ASSERT_TRUE(linked.Start());
    EXPECT_EQ(linked.PortPath(), link);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    {
        // The scope closes the tool's end before the amplifier is stopped.
        Line line(link);
        EXPECT_EQ(line.Byte(), kRequestByte);
    }
    linked.Stop();
    // A second Stop must do no harm.
    linked.Stop();
    // symlink_status looks at the link itself. A plain exists(link) follows it and would also
    // return false for a link left behind that points nowhere.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

TEST_F(SimTest, ExecutablePrintsThePortAndEndsOnSignal) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::execl(SONALIS_SIM_EXE, SONALIS_SIM_EXE, "--hw", "0x11223344", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string path;
    char c = 0;
    // Reads up to the newline that ends the printed path. The parent has closed its own write end
    // first; otherwise a child that ends without printing would leave this read waiting forever.
    while (::read(out[0], &c, 1) == 1 && c != '\n')
        path += c;
    ::close(out[0]);
    ASSERT_FALSE(path.empty());
    {
        Line line(path);
        EXPECT_EQ(line.Byte(), kRequestByte);
        DecodedFrame answer;
        ASSERT_TRUE(line.Ask({kRequestVersion}, answer));
        // The value given with --hw, lowest byte first, shows that the argument reached the
        // running amplifier.
        const std::uint8_t hw[] = {0x44, 0x33, 0x22, 0x11};
        EXPECT_EQ(std::memcmp(answer.data.data() + 12, hw, 4), 0);
    }
    ::kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A process killed by SIGTERM itself would not count as exited, so this checks that the
    // program handles the signal and ends in order.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SimOptionsTest, ExecutableRejectsBadArguments) {
    for (const char* arg : {"--bogus", "--fault=nothing", "--clip"}) {
        SCOPED_TRACE(arg);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Keeps the program's error messages out of the test output; the redirection carries
            // over into the program started next.
            std::freopen("/dev/null", "w", stderr);
            ::execl(SONALIS_SIM_EXE, SONALIS_SIM_EXE, arg, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Status 2 is the program's own refusal; 127 would mean that it could not be started at
        // all.
        EXPECT_EQ(WEXITSTATUS(status), 2);
    }
}

} // namespace
