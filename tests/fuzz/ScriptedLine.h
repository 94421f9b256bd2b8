#pragma once
// The receive path driven by arbitrary bytes: a serial port whose far end is
// a script of what the target sends, and one exchange run over it with the
// properties every answer, however broken, must leave intact. Shared by the
// libFuzzer target and the seeded random test that runs with every build.
#include "app/BlockBuilder.h"
#include "app/Defaults.h"
#include "app/Md5.h"
#include "app/SonalisApp.h"
#include "comm/BlockProtocol.h"
#include "comm/TargetOperations.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace scripted {

using Bytes = std::vector<std::uint8_t>;

// The target's bytes come in phases: the first is on the line when the port
// opens, each further one arrives after the next write of the tool (the
// request frame, then EOT). Reads never wait: what is not there has timed out.
class CScriptedPort : public sonalis::CSerial {
public:
    CScriptedPort(std::vector<Bytes> phases, bool openFails)
        : phases_(std::move(phases)), openFails_(openFails) {}

    std::int32_t Open(const std::string&, std::uint32_t, std::uint32_t, bool) override {
        if (openFails_)
            return ENOENT;
        open_ = true;
        Release();
        return sonalis::kSerialOk;
    }
    std::int32_t Close() override {
        open_ = false;
        return sonalis::kSerialOk;
    }
    std::int32_t Configure(std::uint32_t, std::uint8_t, sonalis::SerialParity, sonalis::StopBits,
                           sonalis::ModemLines) override {
        return open_ ? sonalis::kSerialOk : sonalis::kSerialNotOpen;
    }
    std::int32_t SetReadMode(sonalis::ReadMode) override {
        return open_ ? sonalis::kSerialOk : sonalis::kSerialNotOpen;
    }
    std::int32_t Write(const void* data, std::uint32_t length, std::uint32_t* written,
                       sonalis::SerialOverlapped*, std::uint32_t) override {
        if (!open_)
            return sonalis::kSerialNotOpen;
        const auto* p = static_cast<const std::uint8_t*>(data);
        writes_.emplace_back(p, p + length);
        if (written != nullptr)
            *written = length;
        Release();
        return sonalis::kSerialOk;
    }
    std::int32_t Read(void* buffer, std::uint32_t length, std::uint32_t* count, sonalis::SerialOverlapped*,
                      std::uint32_t) override {
        if (!open_)
            return sonalis::kSerialNotOpen;
        const std::size_t n = std::min<std::size_t>(length, line_.size() - readPos_);
        if (n > 0)
            std::memcpy(buffer, line_.data() + readPos_, n);
        readPos_ += n;
        if (count != nullptr)
            *count = static_cast<std::uint32_t>(n);
        return n == length ? sonalis::kSerialOk : sonalis::kSerialTimeout;
    }

    bool Opened() const { return open_; }
    const std::vector<Bytes>& Writes() const { return writes_; }
    const std::vector<Bytes>& Phases() const { return phases_; }

private:
    void Release() {
        if (nextPhase_ < phases_.size()) {
            const Bytes& b = phases_[nextPhase_++];
            line_.insert(line_.end(), b.begin(), b.end());
        }
    }

    std::vector<Bytes> phases_;
    bool openFails_;
    bool open_ = false;
    std::size_t nextPhase_ = 0;
    Bytes line_;
    std::size_t readPos_ = 0;
    std::vector<Bytes> writes_;
};

class CScriptedEndpoint : public sonalis::ITransferEndpoint {
public:
    explicit CScriptedEndpoint(CScriptedPort& port) : port_(port) {}
    std::string PortName() const override { return "scripted"; }
    sonalis::CSerial& Port() override { return port_; }
    void AddLogLine(sonalis::LogKind kind, const std::string& text) override {
        log.push_back(sonalis::FormatLogLine(kind, text));
    }
    void ShowCannotOpenPort() override { ++notices; }
    std::vector<std::string> log;
    int notices = 0;

private:
    CScriptedPort& port_;
};

// Splits fuzz input into the operation to run and the target's phases:
// byte 0 selects the operation (bit 7: the port cannot be opened), byte 1 is
// the length of the first phase, bytes 2 and 3 (little-endian) that of the
// second, the rest is the third.
struct Script {
    std::uint8_t selector = 0;
    std::vector<Bytes> phases;
};

inline Script Split(const std::uint8_t* data, std::size_t size) {
    Script s;
    if (size == 0)
        return s;
    s.selector = data[0];
    std::size_t pos = std::min<std::size_t>(size, 4);
    const std::size_t lengths[2] = {size > 1 ? std::size_t{data[1]} : 0u,
                                    size > 3 ? std::size_t{data[2]} | std::size_t{data[3]} << 8 : 0u};
    for (std::size_t length : lengths) {
        const std::size_t n = std::min(length, size - pos);
        s.phases.emplace_back(data + pos, data + pos + n);
        pos += n;
    }
    s.phases.emplace_back(data + pos, data + size);
    return s;
}

// The inverse of Split, for building inputs by hand and in the seeded test.
inline Bytes Join(std::uint8_t selector, const Bytes& atOpen, const Bytes& afterRequest,
                  const Bytes& afterEot) {
    const std::size_t first = std::min<std::size_t>(atOpen.size(), 255);
    const std::size_t second = std::min<std::size_t>(afterRequest.size(), 65535);
    // Sized once and filled in order: the three parts follow the four header bytes.
    Bytes out(4 + first + second + afterEot.size());
    out[0] = selector;
    out[1] = static_cast<std::uint8_t>(first);
    out[2] = static_cast<std::uint8_t>(second & 0xFF);
    out[3] = static_cast<std::uint8_t>(second >> 8);
    auto at = std::copy_n(atOpen.begin(), first, out.begin() + 4);
    at = std::copy_n(afterRequest.begin(), second, at);
    std::copy(afterEot.begin(), afterEot.end(), at);
    return out;
}

// The answer frame a well-behaved target sends after the ACK of a request.
inline Bytes AnswerFrame(const std::uint8_t* data, std::uint8_t type = sonalis::kFrame4k) {
    Bytes frame(sonalis::kMaxFrameSize, sonalis::kPadByte);
    sonalis::BuildFrame(type, 1, data, frame.data());
    return frame;
}

enum class Operation : std::uint8_t { Receive, LoadSet, Version, Clip, Receipt, kCount };

// A model with the start-up sets, built once; every run starts from a copy.
struct Model {
    sonalis::ParameterSet set;
    sonalis::TargetBlock block;
};
inline const Model& StartupModel() {
    static const Model model = [] {
        Model m{};
        m.set = sonalis::StartupSets(0)[0];
        sonalis::BilinearGenerator bilinear;
        m.block = sonalis::BuildTargetBlock(m.set, bilinear);
        return m;
    }();
    return model;
}

// What the tool may have written: the request frame for `request`, then at most one EOT.
inline std::string CheckWrites(const CScriptedPort& port, std::span<const std::uint8_t> request) {
    const auto& writes = port.Writes();
    if (writes.size() > 2)
        return "more than a request and one EOT were written";
    if (!writes.empty()) {
        const Bytes& frame = writes[0];
        std::array<std::uint8_t, sonalis::kRequestDataSize> data{};
        std::copy(request.begin(), request.end(), data.begin());
        std::array<std::uint8_t, sonalis::kMaxFrameSize> expected{};
        const std::size_t length = sonalis::BuildFrame(sonalis::kFrame2k, 1, data.data(), expected.data());
        if (frame.size() != length || !std::equal(frame.begin(), frame.end(), expected.begin()))
            return "the request frame is not the one asked for";
    }
    if (writes.size() == 2 && writes[1] != Bytes{sonalis::kEotByte})
        return "the second write is not one EOT byte";
    return {};
}

// The frame a correct receive must have taken: the 4101 bytes behind the
// first ACK among the first five bytes that arrived after the request,
// decoded here on its own terms rather than by the code under test.
inline bool ExpectedAnswer(const CScriptedPort& port, sonalis::DecodedFrame& frame) {
    if (port.Phases().size() < 2)
        return false;
    const Bytes& after = port.Phases()[1];
    for (std::size_t i = 0; i < 5 && i < after.size(); ++i) {
        if (after[i] != sonalis::kAckByte)
            continue;
        if (after.size() - i - 1 < sonalis::kMaxFrameSize)
            return false;
        const std::uint8_t* raw = after.data() + i + 1;
        std::size_t n = 0;
        switch (raw[0]) {
        case 0x01:
            n = 128;
            break;
        case 0x02:
            n = 1024;
            break;
        case 0x03:
            n = 2048;
            break;
        case 0x05:
            n = 4096;
            break;
        default:
            return false;
        }
        if (raw[2] != 255 - raw[1])
            return false;
        const auto crc = static_cast<std::uint16_t>(raw[3 + n] << 8 | raw[4 + n]);
        if (crc != sonalis::ComputeCrc16(raw + 3, n))
            return false;
        std::memcpy(frame.data.data(), raw + 3, n);
        frame.dataLength = static_cast<std::uint16_t>(n);
        return true;
    }
    return false;
}

struct Outcome {
    std::string fault; // what went wrong; empty when every property held
    bool succeeded = false;
};

// Runs one exchange over the script and checks it.
inline Outcome Exercise(const std::uint8_t* data, std::size_t size) {
    using namespace sonalis;
    const Script script = Split(data, size);
    CScriptedPort port(script.phases, (script.selector & 0x80) != 0);
    CScriptedEndpoint endpoint(port);
    const auto operation =
        static_cast<Operation>((script.selector & 0x7F) % static_cast<std::uint8_t>(Operation::kCount));

    bool succeeded = false;
    bool reasonInMessage = false; // a digest mismatch is told to the user, not logged
    std::vector<std::uint8_t> request;
    std::string fault;
    switch (operation) {
    case Operation::Receive: {
        request = {kRequestClipStatus};
        auto buffer = std::make_unique<AnswerBuffer>();
        std::uint16_t length = 0;
        succeeded = ReceiveXModemMessage(*buffer, endpoint, request, &length);
        if (succeeded) {
            auto expected = std::make_unique<DecodedFrame>();
            if (!ExpectedAnswer(port, *expected))
                fault = "an answer was accepted that is no intact frame behind an ACK";
            else if (length != expected->dataLength ||
                     std::memcmp(buffer->data(), expected->data.data(), length) != 0)
                fault = "the accepted data differ from the frame on the line";
        }
        break;
    }
    case Operation::LoadSet: {
        request = {kRequestLoadSet, 2};
        auto app = std::make_unique<CSonalisApp>();
        app->ReplaceSet(app->currentSet(), StartupModel().set);
        app->InstallBlock(StartupModel().block);
        const TargetResult r =
            LoadSetFromSlot(*app, endpoint, 2, [](CSonalisApp& a) { a.LoadSetFromBlock(); });
        succeeded = r.ok();
        const bool blockKept = std::memcmp(&app->block(), &StartupModel().block, sizeof(TargetBlock)) == 0;
        const bool setKept = std::memcmp(&app->current(), &StartupModel().set, sizeof(ParameterSet)) == 0;
        if (r.status == TargetStatus::TransferFailed || r.status == TargetStatus::InvalidAnswer) {
            if (!blockKept || !setKept)
                fault = "a failed load changed the block or the set";
        } else if (r.status == TargetStatus::DigestMismatch) {
            reasonInMessage = !r.message.empty();
            if (!setKept)
                fault = "a load with a wrong digest changed the set";
        } else if (r.ok()) {
            auto expected = std::make_unique<DecodedFrame>();
            const Digest digest = Md5(&app->block(), sizeof(TargetBlock));
            if (!ExpectedAnswer(port, *expected) ||
                std::memcmp(&app->block(), expected->data.data(), sizeof(TargetBlock)) != 0 ||
                std::memcmp(digest.data(), expected->data.data() + kLoadAnswerDigestOffset, kDigestSize) != 0)
                fault = "a loaded block is not the intact answer with its digest";
        } else {
            fault = "a load ended with an unexpected status";
        }
        break;
    }
    case Operation::Version: {
        request = {kRequestVersion};
        VersionInfo info;
        succeeded = ReadVersionInformation(endpoint, info) == TargetStatus::Ok;
        break;
    }
    case Operation::Clip: {
        request = {kRequestClipStatus};
        ClipStatus flags{};
        succeeded = RequestClipStatus(endpoint, flags) == TargetStatus::Ok;
        break;
    }
    case Operation::Receipt:
    case Operation::kCount:
        request = {kRequestReceipt};
        succeeded = CheckLiveSetReceipt(endpoint) != Receipt::NoAnswer;
        break;
    }
    auto result = [&](std::string why) { return Outcome{std::move(why), succeeded}; };
    if (!fault.empty())
        return result(fault);

    if (port.Opened())
        return result("the port was left open");
    if (!CTransferLock::Instance().TryAcquireFor(std::chrono::milliseconds(0)))
        return result("the transfer lock was not released");
    CTransferLock::Instance().Release();
    if (std::string w = CheckWrites(port, request); !w.empty())
        return result(std::move(w));

    if ((script.selector & 0x80) != 0) {
        if (endpoint.notices != 1 || !port.Writes().empty() || succeeded)
            return result("a port that cannot be opened was not reported once, or was used");
        return result({});
    }
    if (endpoint.notices != 0)
        return result("the port notice was shown for a port that opened");
    if (succeeded &&
        (port.Writes().size() != 2 || std::find(endpoint.log.begin(), endpoint.log.end(),
                                                "ST-->    Disconnected from Target") == endpoint.log.end()))
        return result("a success without a complete exchange");
    if (!succeeded) {
        const bool reasonLogged =
            std::any_of(endpoint.log.begin(), endpoint.log.end(),
                        [](const std::string& l) { return l.rfind("ERR-->   ", 0) == 0; });
        if (!reasonLogged && !reasonInMessage)
            return result("a failure without its reason in the log or a message");
    }
    return result({});
}

} // namespace scripted
