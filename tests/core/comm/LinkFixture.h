#pragma once
// Shared pieces of the link tests: a raw pseudo-terminal pair, an endpoint
// that records the log, and the log lines of a clean exchange.
#include "AurivoxSim.h"
#include "app/BlockBuilder.h"
#include "app/Defaults.h"
#include "app/Md5.h"
#include "app/SonalisApp.h"
#include "comm/BlockProtocol.h"
#include "comm/Endpoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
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

// A model holding the editor's start-up sets, its block built from the current one.
inline void LoadStartupModel(sonalis::CSonalisApp& app) {
    const auto startup = sonalis::StartupSets(0);
    app.ReplaceSets(startup);
    app.InstallBlock(sonalis::BuildTargetBlock(app.current(), app.generator()));
    app.ClearChanged();
}

// Block and digest as the live worker sends them.
inline sonalis::LiveMessage LiveMessageOf(const sonalis::TargetBlock& block) {
    sonalis::LiveMessage message{};
    std::memcpy(message.data(), &block, sizeof block);
    const sonalis::Digest digest = sonalis::Md5(&block, sizeof block);
    std::memcpy(message.data() + sonalis::kTargetBlockSize, digest.data(), sonalis::kDigestSize);
    return message;
}

// Files a test makes under the temporary directory, removed with the object.
class TempFiles {
public:
    ~TempFiles() {
        for (const auto& p : made_)
            std::filesystem::remove_all(p);
    }
    std::string Path(const std::string& name) {
        const auto p = std::filesystem::temp_directory_path() /
                       ("sonalis-link-" + std::to_string(::getpid()) + "-" + name);
        made_.push_back(p);
        return p.string();
    }

private:
    std::vector<std::filesystem::path> made_;
};

// Protocol pauses off (time-outs kept) for tests that push many frames.
inline sonalis::TransferTimings NoPauses() {
    sonalis::TransferTimings t;
    t.afterFrameSleepMs = 0;
    t.afterAnswerSleepMs = 0;
    return t;
}

} // namespace linktest
