#include "comm/BlockProtocol.h"

#include <array>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace sonalis {

namespace {

// CRC of every byte value, so a frame costs one table step per byte instead of eight shifts.
constexpr std::array<std::uint16_t, 256> MakeCrcTable() {
    std::array<std::uint16_t, 256> table{};
    for (int value = 0; value < 256; ++value) {
        auto crc = static_cast<std::uint16_t>(value << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        table[static_cast<std::size_t>(value)] = crc;
    }
    return table;
}
constexpr std::array<std::uint16_t, 256> kCrcTable = MakeCrcTable();

} // namespace

std::uint16_t UpdateCrc16(std::uint16_t crc, std::uint8_t byte) {
    return static_cast<std::uint16_t>((crc << 8) ^ kCrcTable[static_cast<std::uint8_t>((crc >> 8) ^ byte)]);
}

std::uint16_t ComputeCrc16(const void* data, std::size_t length) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::uint16_t crc = kCrc16Initial;
    for (std::size_t i = 0; i < length; ++i)
        crc = UpdateCrc16(crc, bytes[i]);
    return crc;
}

std::size_t FrameDataSize(std::uint8_t type) {
    switch (type) {
    case kFrame128:
        return 128;
    case kFrame1k:
        return 1024;
    case kFrame2k:
        return 2048;
    case kFrame4k:
        return 4096;
    default:
        return 0;
    }
}

std::size_t BuildFrame(std::uint8_t type, std::uint8_t blockNumber, const std::uint8_t* data,
                       std::uint8_t* frame) {
    const std::size_t n = FrameDataSize(type);
    frame[0] = type;
    frame[1] = blockNumber;
    frame[2] = static_cast<std::uint8_t>(~blockNumber);
    if (n > 0)
        std::memcpy(frame + 3, data, n);
    const std::uint16_t crc = ComputeCrc16(frame + 3, n);
    frame[3 + n] = static_cast<std::uint8_t>(crc >> 8);
    frame[4 + n] = static_cast<std::uint8_t>(crc & 0xFF);
    return n + kFrameOverhead;
}

bool ParseFrame(const std::uint8_t* raw, std::size_t rawSize, DecodedFrame& record) {
    record.dataLength = 0;
    if (raw == nullptr || rawSize < kFrameOverhead)
        return false;
    record.type = raw[0];
    record.blockNumber = raw[1];
    record.blockComplement = raw[2];
    const std::size_t n = FrameDataSize(raw[0]);
    // A byte that is no frame type carries no data; such a frame is refused
    // rather than taken as an empty answer, which would leave the caller
    // reading whatever its buffer held before.
    if (n == 0 || rawSize < n + kFrameOverhead)
        return false;
    std::memcpy(record.data.data(), raw + 3, n);
    record.dataLength = static_cast<std::uint16_t>(n);
    record.crc = static_cast<std::uint16_t>((raw[3 + n] << 8) | raw[4 + n]);
    return record.crc == ComputeCrc16(raw + 3, n) && raw[2] == static_cast<std::uint8_t>(~raw[1]);
}

std::string FormatLogLine(LogKind kind, std::string_view text) {
    std::string_view prefix;
    switch (kind) {
    case LogKind::TX:
        prefix = "TX-->    ";
        break;
    case LogKind::RX:
        prefix = "RX-->    ";
        break;
    case LogKind::ST:
        prefix = "ST-->    ";
        break;
    case LogKind::ERR:
        prefix = "ERR-->   ";
        break;
    }
    std::string line(prefix);
    line += text;
    return line;
}

CTransferLock& CTransferLock::Instance() {
    static CTransferLock lock;
    return lock;
}

bool CTransferLock::TryAcquireFor(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> guard(mutex_);
    if (!released_.wait_for(guard, wait, [this] { return !held_; }))
        return false;
    held_ = true;
    return true;
}

void CTransferLock::Release() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        held_ = false;
    }
    released_.notify_one();
}

namespace {

// One exchange on the line: owns the lock and the open port from the common
// start to the common end, so every way out closes the port and releases the lock.
class Exchange {
public:
    Exchange(ITransferEndpoint& endpoint, LinkFault* fault)
        : endpoint_(endpoint), port_(endpoint.Port()), timings_(endpoint.Timings()), faultOut_(fault) {}
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;
    ~Exchange() {
        if (faultOut_ != nullptr)
            *faultOut_ = fault_;
        if (!locked_)
            return;
        port_.Close();
        CTransferLock::Instance().Release();
    }

    bool Lock() {
        locked_ = CTransferLock::Instance().TryAcquireFor(std::chrono::milliseconds(timings_.lockWaitMs));
        return locked_;
    }

    void Log(LogKind kind, const char* text) { endpoint_.AddLogLine(kind, text); }

    // Opens and configures the port and waits for the target's "C".
    bool Connect() {
        const std::int32_t rc = port_.Open(endpoint_.PortName(), 0, 0, true);
        if (rc == kSerialOk) {
            port_.Configure(115200, 8, SerialParity::None, StopBits::One, ModemLines::Keep);
            port_.SetReadMode(ReadMode::Blocking);
        } else if (rc == kSerialAlreadyOpen) {
            port_.SetReadMode(ReadMode::Blocking);
        } else {
            Fault(LinkFault::PortUnavailable);
            endpoint_.ShowCannotOpenPort();
            return false;
        }
        Log(LogKind::ST, "Connecting to Target");
        for (int attempt = 1; attempt <= 5; ++attempt) {
            Log(LogKind::RX, "Wait for REQ");
            const int byte = ReadByte(timings_.byteTimeoutMs);
            if (byte < 0) {
                Fault(LinkFault::NoAnswer);
                Log(LogKind::ERR, "Can't connect to Target");
                return false;
            }
            if (byte == kRequestByte) {
                Log(LogKind::ST, "Connected to Target");
                return true;
            }
            if (attempt == 5)
                Log(LogKind::ERR, "No REQ received");
        }
        Fault(LinkFault::Damaged);
        return false;
    }

    // Drops what is waiting on the input. A line that keeps babbling would
    // never fall silent for the 1 ms read, so the emptying ends after one
    // answer time-out at the latest and the exchange goes on.
    void EmptyInput() {
        const auto giveUp =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timings_.byteTimeoutMs);
        while (ReadByte(timings_.emptyInputReadMs) >= 0)
            if (std::chrono::steady_clock::now() >= giveUp)
                break;
    }

    // The byte read, or -1 when the read failed or timed out.
    int ReadByte(std::uint32_t timeoutMs) {
        std::uint8_t byte = 0;
        std::uint32_t count = 0;
        if (port_.Read(&byte, 1, &count, nullptr, timeoutMs) != kSerialOk || count != 1)
            return -1;
        return byte;
    }

    bool ReadExactly(std::uint8_t* buffer, std::uint32_t length, std::uint32_t timeoutMs) {
        std::uint32_t count = 0;
        if (port_.Read(buffer, length, &count, nullptr, timeoutMs) == kSerialOk && count == length)
            return true;
        Fault(count > 0 ? LinkFault::BrokenOff : LinkFault::NoAnswer);
        return false;
    }

    // The write's result is not examined: a lost frame shows as a missing answer.
    void Write(const std::uint8_t* data, std::size_t length) {
        port_.Write(data, static_cast<std::uint32_t>(length), nullptr, nullptr, timings_.writeTimeoutMs);
    }

    static void Sleep(std::uint32_t ms) {
        if (ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }

    const TransferTimings& Timings() const { return timings_; }

    // The first fault is the one that ended the exchange; later steps only follow from it.
    void Fault(LinkFault fault) {
        if (fault_ == LinkFault::None)
            fault_ = fault;
    }
    LinkFault fault() const { return fault_; }

private:
    ITransferEndpoint& endpoint_;
    CSerial& port_;
    TransferTimings timings_;
    bool locked_ = false;
    LinkFault fault_ = LinkFault::None;
    LinkFault* faultOut_;
};

// Waits for the ACK of one sent frame; false (logged) on anything else.
bool AwaitFrameAnswer(Exchange& ex) {
    for (int attempt = 1; attempt <= 5; ++attempt) {
        ex.Log(LogKind::RX, "Wait for answer");
        const int byte = ex.ReadByte(ex.Timings().byteTimeoutMs);
        Exchange::Sleep(ex.Timings().afterAnswerSleepMs);
        if (byte < 0) {
            ex.Fault(LinkFault::NoAnswer);
            ex.Log(LogKind::ERR, "Wait for answer");
            return false;
        }
        if (byte == kAckByte) {
            ex.Log(LogKind::RX, "Answer received");
            return true;
        }
        if (byte == kNakByte) {
            // Refused frames are not sent again.
            ex.Fault(LinkFault::Refused);
            ex.Log(LogKind::RX, "Negative answer received");
            return false;
        }
        if (attempt == 5)
            ex.Log(LogKind::ERR, "No answer received");
    }
    ex.Fault(LinkFault::Damaged);
    return false;
}

// Ends the exchange with EOT. After a sent message every wrong answer is met
// with a new EOT; after a received answer the EOT goes out once and each
// wrong answer is only logged before the next read.
bool Disconnect(Exchange& ex, bool afterSend) {
    static constexpr std::uint8_t eot = kEotByte;
    auto sendEot = [&] {
        ex.Log(LogKind::TX, "Send Disconnect Command");
        ex.Write(&eot, 1);
    };
    ex.Log(LogKind::ST, "Disconnect from Target");
    if (!afterSend)
        sendEot();
    for (int attempt = 1; attempt <= 5; ++attempt) {
        if (afterSend)
            sendEot();
        ex.Log(LogKind::RX, "Wait for answer");
        const int byte = ex.ReadByte(ex.Timings().byteTimeoutMs);
        if (byte < 0) {
            ex.Fault(LinkFault::NoAnswer);
            ex.Log(LogKind::ERR, "Disconnecting failed");
            return false;
        }
        if (byte == kAckByte) {
            ex.Log(LogKind::ST, "Disconnected from Target");
            return true;
        }
        if (attempt == 5)
            ex.Log(LogKind::ERR, "No answer received");
        else if (!afterSend)
            ex.Log(LogKind::RX, "No answer received");
    }
    ex.Fault(LinkFault::Damaged);
    return false;
}

} // namespace

namespace {

// The exchanges; `lineBusy` tells a lock that was not obtained from a failure.
bool SendMessage(const std::uint8_t* data, ITransferEndpoint& endpoint, std::uint32_t size,
                 std::uint8_t frameType, const TransferProgress& progress, bool& lineBusy, LinkFault* fault) {
    const char* announce = nullptr;
    switch (frameType) {
    case kFrame128:
        announce = "Prepare XModem128 Message";
        break;
    case kFrame1k:
        announce = "Prepare XModem1k Message";
        break;
    case kFrame4k:
        announce = "Prepare XModem4k Message";
        break;
    default:
        return false;
    }
    if (data == nullptr && size > 0)
        return false;

    Exchange ex(endpoint, fault);
    if (!ex.Lock()) {
        lineBusy = true;
        return false;
    }
    ex.Log(LogKind::ST, announce);

    const std::size_t blockSize = FrameDataSize(frameType);
    // The padded image: the data, for software images their CRC right behind
    // it, then pad bytes far enough that the last frame never reads past it.
    std::vector<std::uint8_t> image(std::size_t{size} + kMaxFrameData + (frameType == kFrame1k ? 2 : 0),
                                    kPadByte);
    if (size > 0)
        std::memcpy(image.data(), data, size);
    if (frameType == kFrame1k) {
        const std::uint16_t crc = ComputeCrc16(data, size);
        image[size] = static_cast<std::uint8_t>(crc >> 8);
        image[std::size_t{size} + 1] = static_cast<std::uint8_t>(crc & 0xFF);
    }

    if (!ex.Connect())
        return false;

    const std::size_t framesTotal = (std::size_t{size} + blockSize - 1) / blockSize;
    std::array<std::uint8_t, kMaxFrameSize> frame{};
    std::size_t offset = 0;
    std::size_t framesSent = 0;
    std::uint8_t blockNumber = 1;
    while (offset < size) {
        const std::size_t length = BuildFrame(frameType, blockNumber, image.data() + offset, frame.data());
        ex.EmptyInput();
        ex.Log(LogKind::TX, "Send XModem Message");
        ex.Write(frame.data(), length);
        Exchange::Sleep(ex.Timings().afterFrameSleepMs);
        if (!AwaitFrameAnswer(ex))
            return false;
        offset += blockSize;
        ++blockNumber; // wraps to 0 after 255
        if (progress)
            progress(++framesSent, framesTotal);
    }
    return Disconnect(ex, true);
}

bool ReceiveMessage(AnswerBuffer& buffer, ITransferEndpoint& endpoint, std::span<const std::uint8_t> request,
                    std::uint16_t* dataLength, bool& lineBusy, LinkFault* fault) {
    if (request.size() > kRequestDataSize)
        return false;
    Exchange ex(endpoint, fault);
    if (!ex.Lock()) {
        lineBusy = true;
        return false;
    }
    ex.Log(LogKind::ST, "Prepare XModem2k Message");
    if (!ex.Connect())
        return false;

    std::array<std::uint8_t, kRequestDataSize> requestData{};
    if (!request.empty())
        std::memcpy(requestData.data(), request.data(), request.size());
    std::array<std::uint8_t, kMaxFrameSize> frame{};
    const std::size_t length = BuildFrame(kFrame2k, 1, requestData.data(), frame.data());
    ex.EmptyInput();
    ex.Log(LogKind::TX, "Send XModem Message");
    ex.Write(frame.data(), length);

    for (int attempt = 1;; ++attempt) {
        ex.Log(LogKind::RX, "Wait for answer");
        const int byte = ex.ReadByte(ex.Timings().byteTimeoutMs);
        if (byte < 0) {
            ex.Fault(LinkFault::NoAnswer);
            ex.Log(LogKind::ERR, "Can't connect to Target");
            return false;
        }
        if (byte == kAckByte) {
            ex.Log(LogKind::ST, "Answer received");
            break;
        }
        if (attempt == 5) {
            ex.Fault(LinkFault::Damaged);
            ex.Log(LogKind::ERR, "No answer received");
            return false;
        }
        // A NAK is only noted; the target may still accept the request.
        if (byte == kNakByte)
            ex.Log(LogKind::RX, "Negative answer received");
    }

    ex.Log(LogKind::RX, "Receiving XModem message");
    if (!ex.ReadExactly(buffer.data(), static_cast<std::uint32_t>(kMaxFrameSize),
                        ex.Timings().answerFrameTimeoutMs)) {
        ex.Log(LogKind::ERR, "Can't connect to Target");
        return false;
    }
    // The record is large; keep it off worker stacks.
    auto record = std::make_unique<DecodedFrame>();
    if (!ParseFrame(buffer.data(), buffer.size(), *record)) {
        ex.Fault(LinkFault::Damaged);
        ex.Log(LogKind::ERR, "Invalid message received");
        return false;
    }
    ex.Log(LogKind::RX, "Message received");
    std::memcpy(buffer.data(), record->data.data(), record->dataLength);
    if (dataLength != nullptr)
        *dataLength = record->dataLength;
    return Disconnect(ex, false);
}

ExchangeOutcome Outcome(bool done, bool lineBusy) {
    return done ? ExchangeOutcome::Done : lineBusy ? ExchangeOutcome::LineBusy : ExchangeOutcome::Failed;
}

} // namespace

ExchangeOutcome SendXModemExchange(const std::uint8_t* data, ITransferEndpoint& endpoint, std::uint32_t size,
                                   std::uint8_t frameType, const TransferProgress& progress,
                                   LinkFault* fault) {
    bool lineBusy = false;
    const bool done = SendMessage(data, endpoint, size, frameType, progress, lineBusy, fault);
    return Outcome(done, lineBusy);
}

bool SendXModemMessage(const std::uint8_t* data, ITransferEndpoint& endpoint, std::uint32_t size,
                       std::uint8_t frameType, const TransferProgress& progress) {
    return SendXModemExchange(data, endpoint, size, frameType, progress) == ExchangeOutcome::Done;
}

ExchangeOutcome ReceiveXModemExchange(AnswerBuffer& buffer, ITransferEndpoint& endpoint,
                                      std::span<const std::uint8_t> request, std::uint16_t* dataLength,
                                      LinkFault* fault) {
    bool lineBusy = false;
    const bool done = ReceiveMessage(buffer, endpoint, request, dataLength, lineBusy, fault);
    return Outcome(done, lineBusy);
}

bool ReceiveXModemMessage(AnswerBuffer& buffer, ITransferEndpoint& endpoint,
                          std::span<const std::uint8_t> request, std::uint16_t* dataLength) {
    return ReceiveXModemExchange(buffer, endpoint, request, dataLength) == ExchangeOutcome::Done;
}

} // namespace sonalis
