#pragma once
// Shared pieces of the link tests: a raw pseudo-terminal pair, an endpoint
// that records the log, and the log lines of a clean exchange.
#include "AurivoxSim.h"
#include "comm/BlockProtocol.h"
#include "comm/Endpoint.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace linktest {

using Lines = std::vector<std::string>;

// A pseudo-terminal whose master side the test drives by hand.
struct RawPty {
    int master = -1;
    std::string slavePath;
    RawPty() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            return;
        char name[128] = {};
        if (::ptsname_r(master, name, sizeof name) == 0)
            slavePath = name;
    }
    ~RawPty() { Close(); }
    void Close() {
        if (master >= 0)
            ::close(master);
        master = -1;
    }
    void Send(const std::string& bytes) const {
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
};

// Records every log line as the page would show it, and the port notices.
class RecordingEndpoint {
public:
    explicit RecordingEndpoint(std::string port, sonalis::TransferTimings timings = {})
        : endpoint(
              std::move(port),
              [this](sonalis::LogKind kind, const std::string& text) {
                  std::lock_guard<std::mutex> lock(mutex_);
                  lines_.push_back(sonalis::FormatLogLine(kind, text));
              },
              [this](std::string_view) { ++notices; }, timings) {}

    Lines Take() {
        std::lock_guard<std::mutex> lock(mutex_);
        Lines out;
        out.swap(lines_);
        return out;
    }

private:
    std::mutex mutex_;
    Lines lines_;

public:
    std::atomic<int> notices{0};
    sonalis::CBasicEndpoint endpoint;
};

inline Lines Concat(std::initializer_list<Lines> parts) {
    Lines out;
    for (const Lines& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline const Lines kConnect = {"ST-->    Connecting to Target", "RX-->    Wait for REQ",
                               "ST-->    Connected to Target"};
inline const Lines kFrameAcked = {"TX-->    Send XModem Message", "RX-->    Wait for answer",
                                  "RX-->    Answer received"};
inline const Lines kDisconnect = {"ST-->    Disconnect from Target", "TX-->    Send Disconnect Command",
                                  "RX-->    Wait for answer", "ST-->    Disconnected from Target"};

// Log of a clean send of `frames` frames announced by `prepare`.
inline Lines SendLog(const std::string& prepare, int frames) {
    Lines out = Concat({{"ST-->    " + prepare}, kConnect});
    for (int i = 0; i < frames; ++i)
        out.insert(out.end(), kFrameAcked.begin(), kFrameAcked.end());
    out.insert(out.end(), kDisconnect.begin(), kDisconnect.end());
    return out;
}

inline const Lines kRequestAnswered = {"TX-->    Send XModem Message", "RX-->    Wait for answer",
                                       "ST-->    Answer received", "RX-->    Receiving XModem message",
                                       "RX-->    Message received"};

inline Lines ReceiveLog() {
    return Concat({{"ST-->    Prepare XModem2k Message"}, kConnect, kRequestAnswered, kDisconnect});
}

// A running emulated amplifier and an endpoint on its port.
class SimLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(sim.Start(&error)) << error;
        link = std::make_unique<RecordingEndpoint>(sim.PortPath(), Timings());
    }
    virtual sonalis::TransferTimings Timings() const { return {}; }

    sonalis::sim::CAurivoxSim sim;
    std::unique_ptr<RecordingEndpoint> link;
};

// Protocol pauses off (time-outs kept) for tests that push many frames.
inline sonalis::TransferTimings NoPauses() {
    sonalis::TransferTimings t;
    t.afterFrameSleepMs = 0;
    t.afterAnswerSleepMs = 0;
    return t;
}

} // namespace linktest
