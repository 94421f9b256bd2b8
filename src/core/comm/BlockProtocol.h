#pragma once
// The amplifier's block protocol (XMODEM family): the target announces
// itself with "C", the tool sends numbered frames with a CRC-16 and waits for
// ACK/NAK after each, and one EOT, acknowledged by the target, ends every
// exchange. Every exchange holds the process-wide transfer lock, opens and
// closes the port itself and writes each step to the communication log.
#include "comm/Serial.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

namespace sonalis {

// Control bytes.
inline constexpr std::uint8_t kRequestByte = 0x43; // "C": target ready
inline constexpr std::uint8_t kAckByte = 0x06;
inline constexpr std::uint8_t kNakByte = 0x15;
inline constexpr std::uint8_t kEotByte = 0x04;
inline constexpr std::uint8_t kPadByte = 0x1A;

// Frame types (first byte of a frame).
inline constexpr std::uint8_t kFrame128 = 0x01;
inline constexpr std::uint8_t kFrame1k = 0x02;
inline constexpr std::uint8_t kFrame2k = 0x03;
inline constexpr std::uint8_t kFrame4k = 0x05;

inline constexpr std::size_t kFrameOverhead = 5; // type, block, complement, CRC high, CRC low
inline constexpr std::size_t kMaxFrameData = 4096;
inline constexpr std::size_t kMaxFrameSize = kMaxFrameData + kFrameOverhead; // 4101
inline constexpr std::size_t kRequestDataSize = 2048;

// CRC-16/CCITT-FALSE: polynomial 0x1021, initial 0xFFFF, unreflected, no final XOR.
inline constexpr std::uint16_t kCrc16Initial = 0xFFFF;
std::uint16_t ComputeCrc16(const void* data, std::size_t length);
// One more byte into a running CRC that started at kCrc16Initial.
std::uint16_t UpdateCrc16(std::uint16_t crc, std::uint8_t byte);

// Data bytes carried by a frame type; 0 for a byte that is no frame type.
std::size_t FrameDataSize(std::uint8_t type);

// One received frame, decoded.
struct DecodedFrame {
    std::uint8_t type = 0;
    std::uint8_t blockNumber = 0;
    std::uint8_t blockComplement = 0;
    std::array<std::uint8_t, kMaxFrameData> data{};
    std::uint16_t crc = 0;        // as received
    std::uint16_t dataLength = 0; // 128, 1024, 2048, 4096, or 0
};

// Writes the frame for one block (FrameDataSize(type) bytes taken from `data`)
// into `frame`, which has room for kMaxFrameSize bytes; returns its length.
std::size_t BuildFrame(std::uint8_t type, std::uint8_t blockNumber, const std::uint8_t* data,
                       std::uint8_t* frame);

// Decodes `rawSize` received bytes into `record`. True only for a known frame
// type whose whole frame lies within the bytes, whose complement byte matches
// the block number and whose CRC matches its data. Never reads past rawSize.
bool ParseFrame(const std::uint8_t* raw, std::size_t rawSize, DecodedFrame& record);

// ---- the communication log -----------------------------------------------------

enum class LogKind : int { TX = 0, RX = 1, ST = 2, ERR = 3 };

// "TX-->    text", "RX-->    text", "ST-->    text", "ERR-->   text".
std::string FormatLogLine(LogKind kind, std::string_view text);

inline constexpr std::string_view kCannotOpenPortText = "Cannot open COM port!";

// Pauses and time-outs of an exchange. The defaults are the protocol's; only
// tests that push hundreds of frames shorten the pauses.
struct TransferTimings {
    std::uint32_t lockWaitMs = 5000;
    std::uint32_t byteTimeoutMs = 2500; // REQ, ACK/NAK and the disconnect answer
    std::uint32_t writeTimeoutMs = 800;
    std::uint32_t afterFrameSleepMs = 200;
    std::uint32_t afterAnswerSleepMs = 50;
    std::uint32_t emptyInputReadMs = 1;
    std::uint32_t answerFrameTimeoutMs = 10000;
};

// What an exchange needs from its owner (the communication page, the command
// line tool, a test). One endpoint may be used by several threads; the
// transfer lock keeps their exchanges apart, so Port() is used by one at a time.
class ITransferEndpoint {
public:
    virtual ~ITransferEndpoint() = default;
    // Device path of the selected port (e.g. /dev/ttyUSB0); may be empty.
    virtual std::string PortName() const = 0;
    virtual CSerial& Port() = 0;
    // Called on whatever thread runs the exchange, worker threads included.
    // Must return without waiting for the GUI thread (queue the line and let
    // the GUI pick it up): the exchange's timing on the line depends on it.
    virtual void AddLogLine(LogKind kind, const std::string& text) = 0;
    // Tell the user kCannotOpenPortText. Same rule: never block the caller.
    virtual void ShowCannotOpenPort() = 0;
    // The same failure where nobody is to be interrupted (a live set tried
    // again): only the log hears of it.
    virtual void LogCannotOpenPort() { AddLogLine(LogKind::ERR, std::string(kCannotOpenPortText)); }
    virtual TransferTimings Timings() const { return {}; }
};

// The process-wide transfer lock: a semaphore with a count of one.
class CTransferLock {
public:
    static CTransferLock& Instance();
    bool TryAcquireFor(std::chrono::milliseconds wait);
    void Release();

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
};

// Called after every acknowledged frame.
using TransferProgress = std::function<void(std::size_t framesSent, std::size_t framesTotal)>;

// How an exchange ended, for callers that wait for a busy line instead of
// taking it as a failure: LineBusy means the transfer lock was not obtained in
// time and nothing was sent or logged.
enum class ExchangeOutcome { Done, LineBusy, Failed };

// Where a failed exchange went wrong, so the user is told what the line did
// rather than what the tool concluded from it.
enum class LinkFault {
    None,
    PortUnavailable, // the port could not be opened
    NoAnswer,        // nothing came back from the amplifier
    Refused,         // the amplifier answered NAK
    Damaged,         // bytes came back that are no valid answer
    BrokenOff,       // an answer frame stopped before its end
};

// Sends `size` bytes as frames of one type (kFrame128, kFrame1k, kFrame4k).
// True when every frame and the disconnect were acknowledged.
bool SendXModemMessage(const std::uint8_t* data, ITransferEndpoint& endpoint, std::uint32_t size,
                       std::uint8_t frameType, const TransferProgress& progress = {});
ExchangeOutcome SendXModemExchange(const std::uint8_t* data, ITransferEndpoint& endpoint, std::uint32_t size,
                                   std::uint8_t frameType, const TransferProgress& progress = {},
                                   LinkFault* fault = nullptr);

using AnswerBuffer = std::array<std::uint8_t, kMaxFrameSize>;

// Sends a request frame that begins with `request` (at most 2048 bytes) and
// reads the target's answer frame. On success the answer's data stands at the
// start of `buffer` and `dataLength`, when given, holds its length.
bool ReceiveXModemMessage(AnswerBuffer& buffer, ITransferEndpoint& endpoint,
                          std::span<const std::uint8_t> request, std::uint16_t* dataLength = nullptr);
ExchangeOutcome ReceiveXModemExchange(AnswerBuffer& buffer, ITransferEndpoint& endpoint,
                                      std::span<const std::uint8_t> request,
                                      std::uint16_t* dataLength = nullptr, LinkFault* fault = nullptr);

} // namespace sonalis
