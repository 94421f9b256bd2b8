// The live-update worker against the emulated amplifier: what it sends, when,
// what it reports, and that block and digest always come from one state.
#include "../../support/ModelState.h"
#include "LinkFixture.h"

#include "app/BlockBuilder.h"
#include "app/Defaults.h"
#include "app/Md5.h"
#include "comm/LiveWorker.h"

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
    void OnTrouble(std::string_view text) {
        std::lock_guard<std::mutex> lock(mutex_);
        trouble_.emplace_back(text);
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
    std::vector<std::string> Trouble() {
        std::lock_guard<std::mutex> lock(mutex_);
        return trouble_;
    }
    std::vector<bool> Pending() {
        std::lock_guard<std::mutex> lock(mutex_);
        return pending_;
    }
    // Waits until the latest round was confirmed (`count`: and at least that many rounds ran).
    bool WaitConfirmed(std::chrono::milliseconds limit = 10s, std::size_t count = 1) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, limit,
                                 [&] { return rounds_.size() >= count && rounds_.back().confirmed(); });
    }
    std::unique_ptr<CLiveWorker> Start(CSonalisApp& app, ITransferEndpoint& endpoint,
                                       CLiveWorker::Options options) {
        return std::make_unique<CLiveWorker>(
            app, endpoint, [this](std::string_view t) { OnTrouble(t); }, options,
            [this](const CLiveWorker::Round& r) { OnRound(r); },
            [this](bool pending) {
                std::lock_guard<std::mutex> lock(mutex_);
                pending_.push_back(pending);
            });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<CLiveWorker::Round> rounds_;
    std::vector<std::string> trouble_;
    std::vector<bool> pending_;
};

// Short pauses for the tests that wait for tries of a pending set.
constexpr CLiveWorker::Options kQuickRetries{5ms, 20ms, 20ms, 80ms};

class LiveWorkerTest : public SimLinkTest {
protected:
    void SetUp() override {
        SimLinkTest::SetUp();
        LoadStartupModel(app);
    }
    bool TargetHoldsCurrentBlock() {
        const auto live = sim.LiveSet();
        auto lock = app.LockBlock();
        return live && std::memcmp(&*live, &app.block(), kTargetBlockSize) == 0;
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
    EXPECT_TRUE(recorder.Trouble().empty());
    const Lines log = link->Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "ST-->    Prepare XModem4k Message"), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "ST-->    Prepare XModem2k Message"), 2);
}

// A set the amplifier did not confirm goes out again, with a growing pause,
// until it is confirmed; the user hears of it once, the log of every try.
TEST_F(LiveWorkerTest, UnconfirmedSetIsTriedAgainUntilConfirmedAndReportedOnce) {
    sim.InjectFault(Fault::WrongReceipt, 3);
    auto worker = recorder.Start(app, link->endpoint, kQuickRetries);
    app.ToggleLiveMode();
    ASSERT_TRUE(recorder.WaitConfirmed());
    worker.reset();
    const auto rounds = recorder.Rounds();
    ASSERT_EQ(rounds.size(), 4u);
    for (std::size_t i = 0; i < rounds.size(); ++i) {
        EXPECT_EQ(rounds[i].receipt, i < 3 ? Receipt::WrongSet : Receipt::Confirmed) << i;
        EXPECT_EQ(rounds[i].retry, i > 0) << i;
    }
    EXPECT_EQ(recorder.Trouble(), (std::vector<std::string>{"Target received wrong set"}));
    EXPECT_EQ(recorder.Pending(), (std::vector<bool>{true, false}));
    EXPECT_EQ(sim.Counters().liveSetsIntact, 4);
    EXPECT_TRUE(TargetHoldsCurrentBlock());
    EXPECT_EQ(app.liveMode(), 1);
    const Lines log = link->Take();
    for (const char* line : {"ST-->    Live set not confirmed, next try in 20 ms",
                             "ST-->    Live set not confirmed, next try in 40 ms",
                             "ST-->    Live set not confirmed, next try in 80 ms"})
        EXPECT_EQ(std::count(log.begin(), log.end(), line), 1) << line;
    // Every try stands in the log; the owner heard it once.
    EXPECT_EQ(std::count(log.begin(), log.end(), "ERR-->   Target received wrong set"), 3);
}

// A port that cannot be opened is told once as the worker's trouble (not once
// per exchange, not per try, and never as the port's notice, which would
// interrupt the user); when it can be opened again the pending set goes out.
TEST_F(LiveWorkerTest, AMissingPortIsToldOnceAndThePendingSetGoesOutWhenItIsBack) {
    RecordingEndpoint endpoint("", NoPauses());
    auto worker = recorder.Start(app, endpoint.endpoint, kQuickRetries);
    app.ToggleLiveMode();
    ASSERT_TRUE(recorder.WaitRounds(3));
    for (const auto& round : recorder.Rounds()) {
        EXPECT_FALSE(round.sent);
        EXPECT_EQ(round.receipt, Receipt::NoAnswer);
        EXPECT_EQ(round.fault, LinkFault::PortUnavailable);
    }
    EXPECT_EQ(recorder.Trouble(), (std::vector<std::string>{"Amplifier not reachable: no port selected"}));
    EXPECT_EQ(sim.Counters().liveSetsReceived, 0);

    endpoint.endpoint.SetPortName(sim.PortPath());
    ASSERT_TRUE(recorder.WaitConfirmed());
    worker.reset();
    EXPECT_EQ(endpoint.notices.load(), 0);
    EXPECT_EQ(sim.Counters().liveSetsReceived, 1);
    EXPECT_TRUE(TargetHoldsCurrentBlock());
    EXPECT_EQ(recorder.Pending(), (std::vector<bool>{true, false}));
}

// The receipt only says that the amplifier holds an intact set. When the send
// of a round did not go through, the set it holds is the one before: the round
// is not confirmed, whatever the receipt says, and the set goes out again.
TEST(LiveWorkerReceipt, ARoundWhoseSendFailedIsNotConfirmedByALaterReceipt) {
    struct Case {
        const char* name;
        bool unplug; // else the amplifier refuses the live frame
    };
    for (const Case c :
         {Case{"adapter out for the send, back for the receipt", true}, Case{"live frame refused", false}}) {
        SCOPED_TRACE(c.name);
        TempFiles files;
        const std::string linkPath = files.Path("amp");
        sim::SimOptions options;
        options.linkPath = linkPath;
        sim::CAurivoxSim sim(options);
        std::string error;
        ASSERT_TRUE(sim.Start(&error)) << error;
        const std::string pts = std::filesystem::read_symlink(linkPath).string();

        CSonalisApp app;
        LoadStartupModel(app);
        std::atomic<int> liveSends{0};
        std::atomic<bool> unplugged{false};
        // The adapter leaves as the second live set is prepared and is back by
        // the time the receipt is asked for.
        CBasicEndpoint endpoint(linkPath, [&](LogKind, const std::string& text) {
            if (!c.unplug)
                return;
            if (text == "Prepare XModem4k Message" && ++liveSends == 2) {
                std::filesystem::remove(linkPath);
                unplugged = true;
            } else if (text == "Prepare XModem2k Message" && unplugged.exchange(false)) {
                std::filesystem::create_symlink(pts, linkPath);
            }
        });
        WorkerRecorder recorder;
        auto worker = recorder.Start(app, endpoint, kQuickRetries);
        app.ToggleLiveMode();
        ASSERT_TRUE(recorder.WaitConfirmed());
        const TargetBlock first = *sim.LiveSet();

        if (!c.unplug)
            sim.InjectFault(Fault::NakFrame, 1, 1);
        app.SetOutputGain(0, -6.0f);
        ASSERT_TRUE(recorder.WaitConfirmed(10s, 3));
        worker.reset();

        const auto rounds = recorder.Rounds();
        ASSERT_GE(rounds.size(), 3u);
        EXPECT_FALSE(rounds[1].sent);
        EXPECT_EQ(rounds[1].receipt, Receipt::Confirmed); // the older set, intact
        EXPECT_FALSE(rounds[1].confirmed());
        EXPECT_TRUE(rounds[2].retry);
        // The amplifier ends with the program's block, not the one before.
        const auto live = sim.LiveSet();
        ASSERT_TRUE(live.has_value());
        const TargetBlock block = BuildTargetBlock(app.current(), app.generator());
        EXPECT_EQ(std::memcmp(&*live, &block, sizeof block), 0);
        EXPECT_NE(std::memcmp(&*live, &first, sizeof first), 0);
        EXPECT_EQ(Md5(&*live, sizeof *live), Md5(&app.block(), sizeof app.block()));
        EXPECT_EQ(recorder.Pending(), (std::vector<bool>{true, false}));
        EXPECT_EQ(recorder.Trouble(),
                  (std::vector<std::string>{
                      c.unplug ? "Amplifier not reachable on " + linkPath + ": the adapter is unplugged"
                               : "The amplifier on " + linkPath + " refused the message"}));
    }
}

// What the user is told names what the line did: an amplifier that answered
// with another set, none that answered, an answer damaged or broken off.
TEST(LiveWorkerTrouble, SaysWhatTheLineDid) {
    using Told = std::string (*)(const std::string& port);
    struct Case {
        Fault fault;
        Told told;
    };
    const Case cases[] = {
        {Fault::WrongReceipt, [](const std::string&) { return std::string("Target received wrong set"); }},
        {Fault::Silence, [](const std::string& port) { return "No answer from the amplifier on " + port; }},
        {Fault::CorruptAnswerCrc,
         [](const std::string& port) { return "Damaged answer from the amplifier on " + port; }},
        {Fault::ShortAnswer,
         [](const std::string& port) { return "The amplifier's answer on " + port + " broke off"; }},
    };
    TransferTimings quick = NoPauses();
    quick.byteTimeoutMs = 100;
    quick.answerFrameTimeoutMs = 300;
    for (const Case& c : cases) {
        // A fresh amplifier each: a broken exchange leaves the line unsettled for a while.
        sim::CAurivoxSim sim;
        std::string error;
        ASSERT_TRUE(sim.Start(&error)) << error;
        const std::string told = c.told(sim.PortPath());
        SCOPED_TRACE(told);
        CSonalisApp app;
        LoadStartupModel(app);
        RecordingEndpoint endpoint(sim.PortPath(), quick);
        WorkerRecorder recorder;
        sim.InjectFault(c.fault);
        auto worker = recorder.Start(app, endpoint.endpoint, {5ms, 20ms, 60000ms, 60000ms});
        app.SetLiveMode(true);
        ASSERT_TRUE(recorder.WaitRounds(1));
        worker.reset();
        EXPECT_FALSE(recorder.Rounds()[0].confirmed());
        EXPECT_EQ(recorder.Trouble(), std::vector<std::string>{told});
        const Lines log = endpoint.Take();
        EXPECT_NE(std::find(log.begin(), log.end(), "ERR-->   " + told), log.end());
    }
}

// Switching live mode off drops the pending set: nothing more goes out.
TEST_F(LiveWorkerTest, LiveModeOffEndsTheTries) {
    sim.InjectFault(Fault::Silence);
    TransferTimings quick = NoPauses();
    quick.byteTimeoutMs = 50;
    RecordingEndpoint endpoint(sim.PortPath(), quick);
    auto worker = recorder.Start(app, endpoint.endpoint, kQuickRetries);
    app.ToggleLiveMode();
    ASSERT_TRUE(recorder.WaitRounds(2));
    app.ToggleLiveMode();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline && recorder.Pending().size() < 2)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(recorder.Pending(), (std::vector<bool>{true, false}));
    // Nothing answers on the port: that is what the user hears, not a wrong set.
    EXPECT_EQ(recorder.Trouble(),
              (std::vector<std::string>{"No answer from the amplifier on " + sim.PortPath()}));
    const std::size_t rounds = recorder.Rounds().size();
    const std::uint64_t passes = worker->passes();
    std::this_thread::sleep_for(300ms); // several pauses of the tries
    EXPECT_EQ(recorder.Rounds().size(), rounds);
    EXPECT_EQ(worker->passes(), passes);
}

// While nothing changes the worker does not run at all: no pass, live mode
// on or off; each change is one pass.
TEST_F(LiveWorkerTest, SleepsUntilSomethingChanges) {
    auto worker = recorder.Start(app, link->endpoint, {});
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(worker->passes(), 0u);
    app.ToggleLiveMode();
    ASSERT_TRUE(recorder.WaitRounds(1));
    const std::uint64_t afterRound = worker->passes();
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(worker->passes(), afterRound);
    app.SetOutputGain(0, -2.0f);
    ASSERT_TRUE(recorder.WaitRounds(2));
    EXPECT_GT(worker->passes(), afterRound);
    worker.reset();
}

// A save, load or flash holding the line is no wrong set: the round is
// tried again shortly, and the block goes out once the line is free.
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
        if (!round.lineBusy)
            break; // the lock was released meanwhile
        EXPECT_FALSE(round.sent);
    }
    EXPECT_TRUE(recorder.Rounds()[0].lineBusy);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline &&
           (recorder.Rounds().empty() || recorder.Rounds().back().receipt != Receipt::Confirmed))
        std::this_thread::sleep_for(5ms);
    worker.reset();
    EXPECT_EQ(recorder.Rounds().back().receipt, Receipt::Confirmed);
    EXPECT_TRUE(recorder.Trouble().empty());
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
    app.SelectChannels(0xFF);
    auto worker =
        recorder.Start(app, link->endpoint, {std::chrono::milliseconds(1), std::chrono::milliseconds(0)});
    app.ToggleLiveMode();
    std::atomic<bool> stop{false};
    std::thread editor([&] {
        for (int i = 0; !stop; ++i) {
            app.SetFilterGain(i % 8, static_cast<float>(i % 24) - 12.0f, Notify::Mark);
            app.SetVolume(static_cast<float>(-(i % 20)), Notify::Mark);
            app.SetOutputDelay(i % 8, static_cast<float>(i % 50) * 0.1f);
            {
                auto lock = app.LockBlock();
                ChangeBlock(app, [&](sonalis::TargetBlock& b) { b.outputGain[i % 8] = i; });
                ChangeBlock(app, [&](sonalis::TargetBlock& b) {
                    b.outputDelay[(i + 3) % 8] = static_cast<std::uint32_t>(i * 7);
                });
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
