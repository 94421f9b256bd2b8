// The two exchanges against the emulated amplifier: frame contents as the
// target receives them, every step of the log, and the failure paths.
#include "LinkFixture.h"

#include "app/Md5.h"
#include "app/SonalisApp.h"

#include <chrono>
#include <cstring>
#include <thread>

using namespace sonalis;
using namespace linktest;
using sonalis::sim::Fault;

namespace {

using Clock = std::chrono::steady_clock;

// Runs with the fixture's own timings. The inherited sim plays the amplifier and link holds the
// endpoint with its recorded log, which Take hands over and empties, so a test that compares logs
// twice has to take the first one before going on.
class ProtocolTest : public SimLinkTest {};

// The frame is padded on the wire, yet the target must end up with exactly the bytes of the
// message, digest included. The closing check on the port shows that an exchange opens and closes
// the port itself, so a caller doesn't have to.
TEST_F(ProtocolTest, LiveSizedMessageGoesOutAsOnePaddedFrame) {
    const LiveMessage m = LiveMessageOf(sim::FactoryBlock());

    ASSERT_TRUE(SendXModemMessage(m.data(), link->endpoint, kLiveMessageSize, kFrame4k));
    EXPECT_EQ(link->Take(), SendLog("Prepare XModem4k Message", 1));
    const auto received = sim.LiveMessages();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], m);
    EXPECT_TRUE(sim.LiveSetIntact());
    EXPECT_FALSE(link->endpoint.Port().IsOpen());
}

TEST_F(ProtocolTest, RequestIsAnsweredAndTheDataCopied) {
    ClipStatus flags{};
    // Two different non-zero values at separate places: a buffer left at zero or a copy shifted by
    // some bytes fails the comparison below.
    flags[16] = 1;
    flags[33] = 7;
    sim.SetClipFlags(flags);
    AnswerBuffer buffer{};
    std::uint16_t length = 0;
    const std::uint8_t request[] = {kRequestClipStatus};
    ASSERT_TRUE(ReceiveXModemMessage(buffer, link->endpoint, request, &length));
    EXPECT_EQ(link->Take(), ReceiveLog());
    // The length is that of the whole answer frame, not of the clip flags in it. That is why the
    // comparison below stops at flags.size() and says nothing about the rest of the buffer.
    EXPECT_EQ(length, 4096);
    EXPECT_EQ(std::memcmp(buffer.data(), flags.data(), flags.size()), 0);
}

TEST_F(ProtocolTest, ImageFramesCarryTheImageChecksum) {
    std::vector<std::uint8_t> image(2500);
    // A period of 251 doesn't divide 1024, so the frames start differently: byte 0 is 0, byte 1024
    // is 20 and byte 2048 is 40. A frame that was swapped or sent twice would show in the
    // comparison of the bytes.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i % 251);
    std::vector<std::pair<std::size_t, std::size_t>> progress;
    // 2500 bytes make three frames of 1024, 1024 and 452 bytes. The last one has 572 bytes to
    // spare, enough for the checksum, hence checksumVerified below. The progress callback counts
    // frames, not bytes, and runs once per frame.
    ASSERT_TRUE(
        SendXModemMessage(image.data(), link->endpoint, 2500, kFrame1k,
                          [&](std::size_t sent, std::size_t total) { progress.emplace_back(sent, total); }));
    EXPECT_EQ(link->Take(), SendLog("Prepare XModem1k Message", 3));
    EXPECT_EQ(progress, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 3}, {2, 3}, {3, 3}}));
    const auto got = sim.LastImage();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->frames, 3u);
    EXPECT_TRUE(got->checksumVerified);
    EXPECT_EQ(got->bytes, image);
}

TEST_F(ProtocolTest, EmptyMessageConnectsAndDisconnectsOnly) {
    // A null pointer is allowed here because with size 0 there is no frame to fill. The exchange
    // still opens the connection and ends it properly, and the target records no image.
    ASSERT_TRUE(SendXModemMessage(nullptr, link->endpoint, 0, kFrame1k));
    EXPECT_EQ(link->Take(), SendLog("Prepare XModem1k Message", 0));
    EXPECT_FALSE(sim.LastImage().has_value());
}

class ProtocolNoPausesTest : public ProtocolTest {
protected:
    // The 257-frame transfer below would otherwise add up the pauses of every frame.
    TransferTimings Timings() const override { return NoPauses(); }
};

// The target refuses a frame whose number is out of sequence, so a clean
// transfer of 257 frames shows that the numbering runs 1..255, 0, 1.
TEST_F(ProtocolNoPausesTest, BlockNumbersWrapAfter255) {
    // The size is 263068 bytes, so frame 257 carries 924 and leaves 100 for the checksum. Frame
    // 256 has number 0; one more is needed to show that counting goes on with 1 after the wrap.
    std::vector<std::uint8_t> image(257 * 1024 - 100, 0x3C);
    ASSERT_TRUE(
        SendXModemMessage(image.data(), link->endpoint, static_cast<std::uint32_t>(image.size()), kFrame1k));
    const auto got = sim.LastImage();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->frames, 257u);
    EXPECT_EQ(got->bytes, image);
    EXPECT_EQ(sim.Counters().framesNakked, 0);
}

TEST_F(ProtocolNoPausesTest, ImageChecksumAtTheEdgesOfTheLastFrame) {
    // Fills the last frame exactly: the checksum lies outside every frame.
    std::vector<std::uint8_t> full(2048, 0x11);
    // Sending reports success although the target gets no checksum: a true result says that the
    // frames were acknowledged and the line was closed properly, not that the image was verified.
    ASSERT_TRUE(SendXModemMessage(full.data(), link->endpoint, 2048, kFrame1k));
    auto got = sim.LastImage();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->frames, 2u);
    EXPECT_FALSE(got->checksumVerified);
    EXPECT_EQ(got->bytes, full);
    // One byte left in the last frame: only the checksum's high byte goes out.
    std::vector<std::uint8_t> oneShort(1023, 0x22);
    // The checksum needs more than the single byte that 1023 leaves free in a frame of 1024. No
    // further frame is added to carry the remainder, so the frame count stays at 1.
    ASSERT_TRUE(SendXModemMessage(oneShort.data(), link->endpoint, 1023, kFrame1k));
    got = sim.LastImage();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->frames, 1u);
    EXPECT_FALSE(got->checksumVerified);
}

TEST_F(ProtocolTest, WrongBytesInsteadOfRequestUseUpFiveAttempts) {
    // Five wrong bytes match the number of waits exactly, so the real request is never seen. The
    // log then ends with "No REQ received", a different message from the one for a target that
    // sends nothing. The next test covers the other side of this limit with four.
    sim.InjectFault(Fault::WrongRequestByte, 5);
    const std::uint8_t command[18] = {1};
    EXPECT_FALSE(SendXModemMessage(command, link->endpoint, 18, kFrame128));
    EXPECT_EQ(link->Take(),
              (Lines{"ST-->    Prepare XModem128 Message", "ST-->    Connecting to Target",
                     "RX-->    Wait for REQ", "RX-->    Wait for REQ", "RX-->    Wait for REQ",
                     "RX-->    Wait for REQ", "RX-->    Wait for REQ", "ERR-->   No REQ received"}));
    EXPECT_FALSE(link->endpoint.Port().IsOpen());
}

TEST_F(ProtocolTest, RequestAfterFourWrongBytesConnects) {
    sim.InjectFault(Fault::WrongRequestByte, 4);
    AnswerBuffer buffer{};
    const std::uint8_t request[] = {kRequestVersion};
    ASSERT_TRUE(ReceiveXModemMessage(buffer, link->endpoint, request));
    const Lines log = link->Take();
    // Four waits are spent on the wrong bytes and the fifth gets the request. The last line of the
    // log then proves that the exchange ran through to its disconnect.
    EXPECT_EQ(std::count(log.begin(), log.end(), "RX-->    Wait for REQ"), 5);
    EXPECT_EQ(log.back(), "ST-->    Disconnected from Target");
}

TEST_F(ProtocolTest, SilentTargetFailsAfterOneWait) {
    // A time-out is not treated like a wrong byte: it ends the connection attempt at the first
    // wait instead of using up all five. A switched-off amplifier therefore costs one waiting
    // time, not five.
    sim.InjectFault(Fault::Silence);
    AnswerBuffer buffer{};
    const std::uint8_t request[] = {kRequestVersion};
    EXPECT_FALSE(ReceiveXModemMessage(buffer, link->endpoint, request));
    EXPECT_EQ(link->Take(), (Lines{"ST-->    Prepare XModem2k Message", "ST-->    Connecting to Target",
                                   "RX-->    Wait for REQ", "ERR-->   Can't connect to Target"}));
    EXPECT_FALSE(link->endpoint.Port().IsOpen());
}

TEST_F(ProtocolTest, RefusedFrameIsNotSentAgain) {
    // With these arguments the first frame is acknowledged and the second refused. 3000 bytes
    // would need three frames, but the log stops at the refusal: no repeat, no third frame and no
    // disconnect. The target keeps nothing of the partial image.
    sim.InjectFault(Fault::NakFrame, 1, 2);
    std::vector<std::uint8_t> image(3000, 0x77);
    EXPECT_FALSE(SendXModemMessage(image.data(), link->endpoint, 3000, kFrame1k));
    EXPECT_EQ(link->Take(), Concat({{"ST-->    Prepare XModem1k Message"},
                                    kConnect,
                                    kFrameAcked,
                                    {"TX-->    Send XModem Message", "RX-->    Wait for answer",
                                     "RX-->    Negative answer received"}}));
    EXPECT_FALSE(sim.LastImage().has_value());
}

TEST_F(ProtocolTest, StrayByteBeforeTheAckCostsOneAttempt) {
    // A byte that is neither an acknowledgement nor a refusal only leads to another wait, so the
    // log has two waits for one frame. A refusal at the same place would end the send.
    sim.InjectFault(Fault::GarbageBeforeAck);
    const std::uint8_t command[18] = {1};
    ASSERT_TRUE(SendXModemMessage(command, link->endpoint, 18, kFrame128));
    EXPECT_EQ(link->Take(), Concat({{"ST-->    Prepare XModem128 Message"},
                                    kConnect,
                                    {"TX-->    Send XModem Message", "RX-->    Wait for answer",
                                     "RX-->    Wait for answer", "RX-->    Answer received"},
                                    kDisconnect}));
}

TEST_F(ProtocolTest, NakToTheRequestIsOnlyNoted) {
    // Unlike a refused data frame in a send, a refused request doesn't end the exchange. The
    // receiver logs it, waits again and takes the answer that follows, without sending the request
    // a second time.
    sim.InjectFault(Fault::NakRequest, 1);
    AnswerBuffer buffer{};
    const std::uint8_t request[] = {kRequestVersion};
    ASSERT_TRUE(ReceiveXModemMessage(buffer, link->endpoint, request));
    EXPECT_EQ(link->Take(), Concat({{"ST-->    Prepare XModem2k Message"},
                                    kConnect,
                                    {"TX-->    Send XModem Message", "RX-->    Wait for answer",
                                     "RX-->    Negative answer received", "RX-->    Wait for answer",
                                     "ST-->    Answer received", "RX-->    Receiving XModem message",
                                     "RX-->    Message received"},
                                    kDisconnect}));
}

TEST_F(ProtocolTest, DamagedAnswerFramesAreRefused) {
    // Each fault breaks one of the two frame checks alone, so neither can hide behind the other.
    // Both end in the same log line, without a disconnect. The fault applies to one exchange,
    // which is why the request after it succeeds.
    for (Fault fault : {Fault::CorruptAnswerCrc, Fault::CorruptAnswerComplement}) {
        SCOPED_TRACE(static_cast<int>(fault));
        sim.InjectFault(fault);
        AnswerBuffer buffer{};
        const std::uint8_t request[] = {kRequestVersion};
        EXPECT_FALSE(ReceiveXModemMessage(buffer, link->endpoint, request));
        EXPECT_EQ(link->Take(), Concat({{"ST-->    Prepare XModem2k Message"},
                                        kConnect,
                                        {"TX-->    Send XModem Message", "RX-->    Wait for answer",
                                         "ST-->    Answer received", "RX-->    Receiving XModem message",
                                         "ERR-->   Invalid message received"}}));
        // The target gives up on the abandoned exchange and is ready again.
        ASSERT_TRUE(ReceiveXModemMessage(buffer, link->endpoint, request));
        // Drops the log of the successful exchange; otherwise its lines would come first in the
        // comparison of the second fault.
        link->Take();
    }
}

TEST_F(ProtocolTest, MissingDisconnectAnswerFailsTheSend) {
    sim.InjectFault(Fault::NoDisconnectAnswer);
    const std::uint8_t command[18] = {1};
    // The frame was acknowledged before the disconnect failed, so false doesn't prove that the
    // target did not get the command. A caller that sends again must be able to bear the command
    // arriving twice.
    EXPECT_FALSE(SendXModemMessage(command, link->endpoint, 18, kFrame128));
    EXPECT_EQ(link->Take(), Concat({{"ST-->    Prepare XModem128 Message"},
                                    kConnect,
                                    kFrameAcked,
                                    {"ST-->    Disconnect from Target", "TX-->    Send Disconnect Command",
                                     "RX-->    Wait for answer", "ERR-->   Disconnecting failed"}}));
}

TEST_F(ProtocolTest, VanishedDeviceEndsTheExchangeAtOnce) {
    sim.InjectFault(Fault::DropLine);
    AnswerBuffer buffer{};
    const std::uint8_t request[] = {kRequestClipStatus};
    const auto start = Clock::now();
    EXPECT_FALSE(ReceiveXModemMessage(buffer, link->endpoint, request));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5)) << "waited for the answer time-out";
    const Lines log = link->Take();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "ERR-->   Can't connect to Target");
    EXPECT_FALSE(link->endpoint.Port().IsOpen());
    // The lock was given back: the next exchange fails at the port, not at the lock.
    EXPECT_FALSE(ReceiveXModemMessage(buffer, link->endpoint, request));
    // The count covers both exchanges. Only one that gets as far as opening the port gives a
    // notice; a lock still held would have ended the second in silence after its wait, with the
    // count at 0.
    EXPECT_EQ(link->notices.load(), 1);
}

TEST_F(ProtocolTest, PortThatCannotBeOpenedGivesTheNotice) {
    // This endpoint has a log and a notice counter of its own, but shares the transfer lock with
    // link. That is what lets the exchange through link at the end show whether the failed one
    // released it.
    RecordingEndpoint nowhere("");
    AnswerBuffer buffer{};
    const std::uint8_t request[] = {kRequestVersion};
    EXPECT_FALSE(ReceiveXModemMessage(buffer, nowhere.endpoint, request));
    EXPECT_EQ(nowhere.notices.load(), 1);
    // The preparation line is logged before the port is opened and the connecting line after it,
    // so the log tells at which step the exchange stopped.
    EXPECT_EQ(nowhere.Take(), (Lines{"ST-->    Prepare XModem2k Message"}));
    // The lock was released: the next exchange goes through.
    ASSERT_TRUE(ReceiveXModemMessage(buffer, link->endpoint, request));
}

TEST_F(ProtocolTest, BadArgumentsSendNothing) {
    const std::uint8_t data[4] = {};
    EXPECT_FALSE(
        SendXModemMessage(data, link->endpoint, 4, kFrame2k)); // requests go through ReceiveXModemMessage
    EXPECT_FALSE(SendXModemMessage(data, link->endpoint, 4, 0x04));
    AnswerBuffer buffer{};
    // One byte above the limit for a request. The empty log below shows that arguments are checked
    // before the preparation line is written.
    std::vector<std::uint8_t> tooLong(kRequestDataSize + 1);
    EXPECT_FALSE(ReceiveXModemMessage(buffer, link->endpoint, tooLong));
    EXPECT_TRUE(link->Take().empty());
}

// A second exchange waits for the lock and gives up silently after 5000 ms.
TEST_F(ProtocolTest, ExchangeGivesUpWhenTheLineStaysBusy) {
    // The exchange below runs on this same thread and still has to wait, so the lock does not let
    // its holder in a second time. Code that holds it must not start an exchange.
    ASSERT_TRUE(CTransferLock::Instance().TryAcquireFor(std::chrono::milliseconds(0)));
    AnswerBuffer buffer{};
    const std::uint8_t request[] = {kRequestVersion};
    const auto start = Clock::now();
    EXPECT_FALSE(ReceiveXModemMessage(buffer, link->endpoint, request));
    // The bound lies 100 ms below the wait of 5000 ms to allow for timer tolerance.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(4900));
    EXPECT_TRUE(link->Take().empty());
    EXPECT_EQ(link->notices.load(), 0);
    // The lock is shared by the whole process and would block later exchanges if it stayed held.
    // The checks above are EXPECT, not ASSERT, so that a failed one still reaches this line.
    CTransferLock::Instance().Release();
}

TEST_F(ProtocolTest, ExchangesOfTwoThreadsNeverOverlap) {
    std::atomic<int> ok{0};
    auto run = [&](RecordingEndpoint& endpoint, std::uint8_t code) {
        for (int i = 0; i < 3; ++i) {
            AnswerBuffer buffer{};
            const std::uint8_t request[] = {code};
            if (ReceiveXModemMessage(buffer, endpoint.endpoint, request))
                ++ok;
        }
    };
    RecordingEndpoint other(sim.PortPath());
    // Both endpoints use the same port but keep separate logs. std::ref is needed because
    // std::thread copies its arguments, and the lambda takes the endpoint by reference.
    std::thread a(run, std::ref(*link), kRequestVersion);
    std::thread b(run, std::ref(other), kRequestClipStatus);
    a.join();
    b.join();
    EXPECT_EQ(ok.load(), 6);
    // The logs are read after both joins. Each must consist of three complete exchanges in a row,
    // so an exchange disturbed by the other thread would show as a missing or extra line.
    for (RecordingEndpoint* e : {link.get(), &other}) {
        Lines expected;
        for (int i = 0; i < 3; ++i) {
            const Lines one = ReceiveLog();
            expected.insert(expected.end(), one.begin(), one.end());
        }
        EXPECT_EQ(e->Take(), expected);
    }
}

} // namespace
