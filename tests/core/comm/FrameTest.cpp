// CRC, frame layout and the frame check that guards every answer of the line.
#include "comm/BlockProtocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using namespace sonalis;

namespace {

TEST(Crc16, CheckValueAndEmptyInput) {
    // 0x29B1 is the published check value of the CRC-16 with polynomial 0x1021 and initial value
    // 0xFFFF.
    EXPECT_EQ(ComputeCrc16("123456789", 9), 0x29B1);
    // With no bytes to process the initial value comes back, and the null pointer must not be
    // read.
    EXPECT_EQ(ComputeCrc16(nullptr, 0), 0xFFFF);
    const std::uint8_t zero = 0;
    EXPECT_EQ(ComputeCrc16(&zero, 1), 0xE1F0); // initial value is not 0x0000
}

// A frame is three header bytes (type, block number, complement), the data and two CRC bytes, so
// 128 data bytes make 133 and 4096 make 4101. Each frame is built, checked byte by byte and then
// parsed back.
TEST(Frame, LayoutForEveryType) {
    struct Case {
        std::uint8_t type;
        std::size_t length;
    };
    std::vector<std::uint8_t> data(4096);
    // The pattern repeats only after 256 bytes, so data copied from a slightly wrong offset fails
    // the comparison.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7 + 3);
    for (const Case& c :
         {Case{kFrame128, 133}, Case{kFrame1k, 1029}, Case{kFrame2k, 2053}, Case{kFrame4k, 4101}}) {
        SCOPED_TRACE(int(c.type));
        std::array<std::uint8_t, kMaxFrameSize> frame{};
        ASSERT_EQ(BuildFrame(c.type, 0x37, data.data(), frame.data()), c.length);
        const std::size_t n = c.length - 5;
        EXPECT_EQ(frame[0], c.type);
        EXPECT_EQ(frame[1], 0x37);
        // 0xC8 is 0x37 with all bits inverted.
        EXPECT_EQ(frame[2], 0xC8);
        EXPECT_EQ(std::memcmp(frame.data() + 3, data.data(), n), 0);
        // The CRC covers the data alone; the header is guarded by the type and the complement.
        const std::uint16_t crc = ComputeCrc16(data.data(), n);
        EXPECT_EQ(frame[3 + n], crc >> 8); // high byte first
        EXPECT_EQ(frame[4 + n], crc & 0xFF);

        DecodedFrame record;
        ASSERT_TRUE(ParseFrame(frame.data(), c.length, record));
        EXPECT_EQ(record.type, c.type);
        EXPECT_EQ(record.blockNumber, 0x37);
        EXPECT_EQ(record.blockComplement, 0xC8);
        EXPECT_EQ(record.dataLength, n);
        EXPECT_EQ(record.crc, crc);
        EXPECT_EQ(std::memcmp(record.data.data(), data.data(), n), 0);
    }
}

TEST(Frame, ShortFrameInsideAFullAnswerYieldsOnlyItsData) {
    // A type-0x01 answer padded to the 4101 bytes the tool reads.
    std::vector<std::uint8_t> raw(kMaxFrameSize, 0xEE);
    std::vector<std::uint8_t> data(128, 0x42);
    // Fills the first 133 bytes and leaves 0xEE behind them. The parser has to take the length
    // from the type byte and find the CRC at offsets 131 and 132, not at the end of the buffer.
    BuildFrame(kFrame128, 1, data.data(), raw.data());
    DecodedFrame record;
    ASSERT_TRUE(ParseFrame(raw.data(), raw.size(), record));
    EXPECT_EQ(record.dataLength, 128);
}

// Each row either changes one byte of a good frame or shortens it. Offsets 4099 and 4100 are the
// CRC, behind 3 header and 4096 data bytes. Writing 0x00 there damages the frame only while the
// good CRC byte is not zero, so check that when changing the fill value. The shortened rows write
// the type that is already there and thus alter nothing but the length.
TEST(Frame, DamagedFramesAreRefused) {
    std::vector<std::uint8_t> data(4096, 0x5A);
    std::array<std::uint8_t, kMaxFrameSize> good{};
    BuildFrame(kFrame4k, 1, data.data(), good.data());
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint8_t value;
        std::size_t size;
    };
    for (const Case& c :
         {Case{"CRC high byte", 4099, 0x00, kMaxFrameSize}, Case{"CRC low byte", 4100, 0x00, kMaxFrameSize},
          Case{"data byte", 1000, 0x00, kMaxFrameSize}, Case{"complement", 2, 0xFF, kMaxFrameSize},
          Case{"complement equal to block", 2, 0x01, kMaxFrameSize},
          Case{"type 0x04 is no frame", 0, 0x04, kMaxFrameSize}, Case{"unknown type", 0, 0x09, kMaxFrameSize},
          Case{"truncated by one", 0, kFrame4k, kMaxFrameSize - 1}, Case{"header only", 0, kFrame4k, 3},
          Case{"empty", 0, kFrame4k, 0}}) {
        SCOPED_TRACE(c.what);
        // Exactly `size` bytes on the heap, so a read past them is caught by the sanitizer.
        std::vector<std::uint8_t> raw(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(c.size));
        // The empty row has no byte to change.
        if (c.offset < raw.size())
            raw[c.offset] = c.value;
        DecodedFrame record;
        EXPECT_FALSE(ParseFrame(raw.data(), raw.size(), record));
    }
    DecodedFrame record;
    EXPECT_FALSE(ParseFrame(nullptr, 100, record));
}

TEST(Frame, UnknownTypeWithMatchingEmptyCrcIsStillRefused) {
    // CRC of no bytes (0xFFFF) right behind the header: would pass as an empty answer.
    const std::uint8_t raw[] = {0x07, 0x01, 0xFE, 0xFF, 0xFF};
    DecodedFrame record;
    EXPECT_FALSE(ParseFrame(raw, sizeof raw, record));
    EXPECT_EQ(record.dataLength, 0);
}

// Random and mutated frames: the parser never reads past its input and
// accepts exactly the frames whose complement and CRC hold.
TEST(Frame, SeededRandomFrames) {
    std::mt19937 rng(20261218);
    // Half of these types belong to no frame, so about half the rounds must be refused whatever
    // happens to the bytes.
    const std::uint8_t types[] = {kFrame128, kFrame1k, kFrame2k, kFrame4k, 0x00, 0x04, 0x06, 0xFF};
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        const std::uint8_t type = types[rng() % std::size(types)];
        std::vector<std::uint8_t> data(4096);
        for (auto& b : data)
            b = static_cast<std::uint8_t>(rng());
        std::array<std::uint8_t, kMaxFrameSize> frame{};
        std::size_t length = BuildFrame(type, static_cast<std::uint8_t>(rng()), data.data(), frame.data());
        switch (rng() % 4) {
        case 0:
            break; // intact
        case 1:
            // Flips a single bit. It may hit the type byte, after which the parser expects another
            // length. The remainder needs a length above zero, so BuildFrame must return one for
            // the unknown types too.
            frame[rng() % length] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
            break;
        case 2:
            // The result runs from 0 to the full length, so an empty input and a whole frame both
            // occur.
            length = rng() % (length + 1);
            break;
        case 3:
            // Adds up to 63 zero bytes from the cleared buffer, limited to its size; a good frame
            // stays acceptable with them.
            length = std::min<std::size_t>(kMaxFrameSize, length + rng() % 64);
            break;
        }
        std::vector<std::uint8_t> raw(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(length));
        DecodedFrame record;
        const bool ok = ParseFrame(raw.data(), raw.size(), record);
        // Uses the type as it arrives, after the damage, and avoids reading the first byte of an
        // empty input.
        const std::size_t rn = raw.empty() ? 0 : FrameDataSize(raw[0]);
        const bool expected = rn > 0 && raw.size() >= rn + 5 &&
                              raw[2] == static_cast<std::uint8_t>(~raw[1]) &&
                              ComputeCrc16(raw.data() + 3, rn) == ((raw[3 + rn] << 8) | raw[4 + rn]);
        ASSERT_EQ(ok, expected) << "round " << round;
        if (ok) {
            ++accepted;
            ASSERT_EQ(record.dataLength, rn);
            ASSERT_EQ(std::memcmp(record.data.data(), raw.data() + 3, rn), 0);
        }
    }
    // About 750 are to be expected: half of the 3000 rounds use a known type, and half of those
    // are left intact or merely lengthened.
    EXPECT_GT(accepted, 500); // the intact share really went through the accepting path
}

// The spaces after the arrow bring each text to the same column: "TX-->" takes four and the longer
// "ERR-->" three, nine characters in both cases.
TEST(LogLine, ExactFormats) {
    EXPECT_EQ(FormatLogLine(LogKind::TX, "Send XModem Message"), "TX-->    Send XModem Message");
    EXPECT_EQ(FormatLogLine(LogKind::RX, "Wait for REQ"), "RX-->    Wait for REQ");
    EXPECT_EQ(FormatLogLine(LogKind::ST, "Connecting to Target"), "ST-->    Connecting to Target");
    EXPECT_EQ(FormatLogLine(LogKind::ERR, "No REQ received"), "ERR-->   No REQ received");
}

} // namespace
