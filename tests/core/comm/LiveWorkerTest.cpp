// The live-update worker against the emulated amplifier: what it sends, when,
// what it reports, and that block and digest always come from one state.
#include "LinkFixture.h"

#include "app/BlockBuilder.h"
#include "app/Defaults.h"
#include "comm/LiveWorker.h"
#include "app/Md5.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

using namespace sonalis;
using namespace linktest;
using sonalis::sim::Fault;
using namespace std::chrono_literals;

namespace {

// Collects the worker's reports; waits for a given number of rounds.
class WorkerRecorder {
public:
    void OnWrongSet(std::string_view text) {
        std::lock_guard<std::mutex> lock(mutex_);
        wrongSet_.emplace_back(text);
    }
    void OnRound(const CLiveWorker::Round& round) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            rounds_.push_back(round);
        }
        changed_.notify_all();
    }
    bool WaitRounds(std::size_t count, std::chrono::milliseconds limit = 10s) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return rounds_.size() >= count; });
    }
    std::vector<CLiveWorker::Round> Rounds() {
        std::lock_guard<std::mutex> lock(mutex_);
        return rounds_;
    }
    std::vector<std::string> WrongSet() {
        std::lock_guard<std::mutex> lock(mutex_);
        return wrongSet_;
    }
    std::unique_ptr<CLiveWorker> Start(CSonalisApp& app, ITransferEndpoint& endpoint,
                                       CLiveWorker::Options options) {
        return std::make_unique<CLiveWorker>(
            app, endpoint, [this](std::string_view t) { OnWrongSet(t); }, options,
            [this](const CLiveWorker::Round& r) { OnRound(r); });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<CLiveWorker::Round> rounds_;
    std::vector<std::string> wrongSet_;
};

class LiveWorkerTest : public SimLinkTest {
protected:
    void SetUp() override {
        SimLinkTest::SetUp();
        LoadStartupModel(app);
    }
    bool TargetHoldsCurrentBlock() {
        const auto live = sim.LiveSet();
        auto lock = app.LockBlock();
        return live && std::memcmp(&*live, &app.targetBlock, kTargetBlockSize) == 0;
    }
    CSonalisApp app;
    WorkerRecorder recorder;
};

// Real pauses: switching on sends the block once; two quick edits give one
// more send, of the latest block; a confirmed set raises no warning.
TEST_F(LiveWorkerTest, SendsOnSwitchOnAndOncePerBurstOfChanges) {
    auto worker = recorder.Start(app, link->endpoint, {});
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(recorder.Rounds().empty()); // live mode off: nothing goes out
    EXPECT_EQ(sim.Counters().liveSetsReceived, 0);

    app.ToggleLiveMode();
    ASSERT_TRUE(recorder.WaitRounds(1));
    EXPECT_TRUE(TargetHoldsCurrentBlock());

    app.SetOutputGain(0, -3.0f);
    app.SetOutputGain(1, -4.0f);
    ASSERT_TRUE(recorder.WaitRounds(2));
    worker.reset();

    const auto rounds = recorder.Rounds();
    ASSERT_EQ(rounds.size(), 2u);
    for (const auto& round : rounds) {
        EXPECT_TRUE(round.sent);
        EXPECT_EQ(round.receipt, Receipt::Confirmed);
        // Measured round trip: the send's own pauses plus the 1000 ms wait.
        std::printf("live round trip: %.1f ms\n",
                    std::chrono::duration<double, std::milli>(round.duration).count());
    }
    EXPECT_EQ(sim.Counters().liveSetsReceived, 2);
    EXPECT_EQ(sim.Counters().liveSetsIntact, 2);
    EXPECT_TRUE(TargetHoldsCurrentBlock());
    EXPECT_TRUE(recorder.WrongSet().empty());
    const Lines log = link->Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "ST-->    Prepare XModem4k Message"), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "ST-->    Prepare XModem2k Message"), 2);
}

TEST_F(LiveWorkerTest, UnconfirmedSetIsReportedOnceAndLiveModeStaysOn) {
    sim.InjectFault(Fault::WrongReceipt);
    auto worker = recorder.Start(app, link->endpoint, {});
    app.ToggleLiveMode();
    ASSERT_TRUE(recorder.WaitRounds(1));
    std::this_thread::sleep_for(600ms); // two more passes with nothing to send
    worker.reset();
    EXPECT_EQ(recorder.WrongSet(), (std::vector<std::string>{"Target received wrong set"}));
    EXPECT_EQ(recorder.Rounds().size(), 1u);
    EXPECT_EQ(recorder.Rounds()[0].receipt, Receipt::WrongSet);
    EXPECT_EQ(app.liveMode, 1);
}

TEST_F(LiveWorkerTest, FailedSendStillAsksForTheReceiptAndIsNotRepeated) {
    RecordingEndpoint nowhere("");
    auto worker =
        recorder.Start(app, nowhere.endpoint, {std::chrono::milliseconds(5), std::chrono::milliseconds(5)});
    app.ToggleLiveMode();
    ASSERT_TRUE(recorder.WaitRounds(1));
    std::this_thread::sleep_for(100ms);
    worker.reset();
    ASSERT_EQ(recorder.Rounds().size(), 1u);
    EXPECT_FALSE(recorder.Rounds()[0].sent);
    EXPECT_EQ(recorder.Rounds()[0].receipt, Receipt::NoAnswer);
    EXPECT_EQ(recorder.WrongSet().size(), 1u);
    EXPECT_EQ(nowhere.notices.load(), 2); // send and receipt request each found no port
}

// A save, load or flash holding the line is no wrong set: the round waits
// for the next one, and the block goes out once the line is free.
TEST_F(LiveWorkerTest, ABusyLineDefersTheRoundInsteadOfReportingAWrongSet) {
    TransferTimings quick = NoPauses();
    quick.lockWaitMs = 50;
    RecordingEndpoint endpoint(sim.PortPath(), quick);
    ASSERT_TRUE(CTransferLock::Instance().TryAcquireFor(0ms)); // a target operation holds the line
    auto worker = recorder.Start(app, endpoint.endpoint, {5ms, 5ms});
    app.ToggleLiveMode();
    const bool deferred = recorder.WaitRounds(3);
    CTransferLock::Instance().Release();
    ASSERT_TRUE(deferred);
    for (const CLiveWorker::Round& round : recorder.Rounds()) {
        if (!round.lineBusy) break; // the lock was released meanwhile
        EXPECT_FALSE(round.sent);
    }
    EXPECT_TRUE(recorder.Rounds()[0].lineBusy);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline &&
           (recorder.Rounds().empty() || recorder.Rounds().back().receipt != Receipt::Confirmed))
        std::this_thread::sleep_for(5ms);
    worker.reset();
    EXPECT_EQ(recorder.Rounds().back().receipt, Receipt::Confirmed);
    EXPECT_TRUE(recorder.WrongSet().empty());
    EXPECT_TRUE(TargetHoldsCurrentBlock());
    EXPECT_EQ(sim.Counters().liveSetsReceived, 1);
}

TEST_F(LiveWorkerTest, StopsWithoutWaitingOutItsPause) {
    const auto start = std::chrono::steady_clock::now();
    {
        CLiveWorker worker(app, link->endpoint, {},
                           {std::chrono::milliseconds(60000), std::chrono::milliseconds(60000)});
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

class LiveWorkerStressTest : public LiveWorkerTest {
protected:
    TransferTimings Timings() const override { return NoPauses(); }
};

// The editor keeps writing the block through the conversions and by hand
// while the worker snapshots and sends: every set the target receives must
// carry the digest of exactly its own bytes.
TEST_F(LiveWorkerStressTest, SentDigestAlwaysMatchesTheSentBlock) {
    for (int k = 0; k < kOutputCount; ++k)
        app.selectedChannels |= static_cast<std::uint8_t>(0x80u >> k);
    auto worker =
        recorder.Start(app, link->endpoint, {std::chrono::milliseconds(1), std::chrono::milliseconds(0)});
    app.ToggleLiveMode();
    std::atomic<bool> stop{false};
    std::thread editor([&] {
        for (int i = 0; !stop; ++i) {
            app.SetFilterGainOrQuality(i % 8, 0, static_cast<float>(i % 24) - 12.0f, 1);
            app.SetVolume(static_cast<float>(-(i % 20)), 1);
            app.SetOutputDelay(i % 8, static_cast<float>(i % 50) * 0.1f);
            {
                auto lock = app.LockBlock();
                app.targetBlock.outputGain[i % 8] = i;
                app.targetBlock.outputDelay[(i + 3) % 8] = static_cast<std::uint32_t>(i * 7);
                app.MarkChanged();
            }
        }
    });
    const bool enough = recorder.WaitRounds(8, 20s);
    stop = true;
    editor.join();
    worker.reset();
    ASSERT_TRUE(enough);

    const sim::SimCounters counters = sim.Counters();
    EXPECT_GE(counters.liveSetsReceived, 8);
    EXPECT_EQ(counters.liveSetsIntact, counters.liveSetsReceived);
    for (const LiveMessage& m : sim.LiveMessages()) {
        const Digest digest = Md5(m.data(), kTargetBlockSize);
        EXPECT_EQ(std::memcmp(digest.data(), m.data() + kTargetBlockSize, kDigestSize), 0);
    }
    for (const auto& round : recorder.Rounds())
        EXPECT_EQ(round.receipt, Receipt::Confirmed);
}

} // namespace
