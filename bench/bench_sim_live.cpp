// A live update from slider release to the amplifier's confirmed receipt,
// against the emulated amplifier at the real line rate (115200 baud 8N1).
//
// Each release wakes the worker, which then waits its full pause (250 ms, so
// that the changes of a drag go out as one send) before it sends. The figure is
// reported against the floor the protocol allows for exactly this path (the
// line time of the bytes both sides put on the wire, the pauses the protocol
// and the worker mandate, and the worker's wake-up interval), once with the
// pause after the live frame overlapping that frame's own line time, as it
// does on the line, and once with everything simply added up.
#include "AurivoxSim.h"
#include "app/BlockBuilder.h"
#include "app/Defaults.h"
#include "app/SonalisApp.h"
#include "comm/Endpoint.h"
#include "comm/LiveWorker.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using namespace sonalis;

namespace {

constexpr double kBytesPerSecond = 115200.0 / 10.0; // start bit, 8 data bits, stop bit

double LineMs(double bytes) {
    return bytes / kBytesPerSecond * 1000.0;
}

struct Floor {
    // Every byte's line time, every mandated pause and the wake-up interval, added up.
    double sumMs = 0;
    // The same path as it can run at best: the pause after the live frame runs
    // while the frame is still on the wire (the write returns once the driver
    // holds the bytes), and the target's "C" goes out while the tool still
    // sleeps, so neither adds to the time.
    double pathMs = 0;
};

Floor ProtocolFloor(const CLiveWorker::Options& worker, const TransferTimings& timings) {
    constexpr double request = 1;                                      // "C"
    constexpr double liveFrame = kMaxFrameData + kFrameOverhead;       // 4101
    constexpr double requestFrame = kRequestDataSize + kFrameOverhead; // 2053
    constexpr double answerFrame = kMaxFrameData + kFrameOverhead;
    constexpr double ack = 1, eot = 1;
    const double wakeMs = static_cast<double>(worker.period.count());
    const double receiptDelayMs = static_cast<double>(worker.receiptDelay.count());
    // Each exchange empties the input once before its frame: one read time-out.
    const double emptyMs = 2.0 * timings.emptyInputReadMs;

    const double sendBytes = request + liveFrame + ack + eot + ack;
    const double receiptBytes = request + requestFrame + ack + answerFrame + eot + ack;
    Floor floor;
    floor.sumMs = wakeMs + LineMs(sendBytes + receiptBytes) + timings.afterFrameSleepMs +
                  timings.afterAnswerSleepMs + emptyMs + receiptDelayMs;
    floor.pathMs = wakeMs + emptyMs + std::max<double>(timings.afterFrameSleepMs, LineMs(liveFrame + ack)) +
                   timings.afterAnswerSleepMs + LineMs(eot + ack) + receiptDelayMs +
                   LineMs(requestFrame + ack + answerFrame + eot + ack);
    return floor;
}

struct RoundLog {
    std::mutex mutex;
    std::condition_variable done;
    int rounds = 0;
    Receipt last = Receipt::NoAnswer;

    void Add(const CLiveWorker::Round& round) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++rounds;
            last = round.receipt;
        }
        done.notify_all();
    }
    // The receipt of the round after `count`, or NoAnswer when none came in time.
    Receipt WaitBeyond(int count) {
        std::unique_lock<std::mutex> lock(mutex);
        if (!done.wait_for(lock, std::chrono::seconds(30), [&] { return rounds > count; }))
            return Receipt::NoAnswer;
        return last;
    }
    int Count() {
        std::lock_guard<std::mutex> lock(mutex);
        return rounds;
    }
};

void BM_LiveUpdateReleaseToReceipt(benchmark::State& state) {
    sim::SimOptions options;
    options.paceLineRate = true;
    sim::CAurivoxSim amplifier(options);
    std::string error;
    if (!amplifier.Start(&error)) {
        state.SkipWithError(("emulated amplifier: " + error).c_str());
        return;
    }
    auto app = std::make_unique<CSonalisApp>();
    const auto sets = StartupSets(0);
    app->ReplaceSets(sets);
    app->InstallBlock(BuildTargetBlock(app->current(), app->generator()));
    app->SelectChannels(0x80 | 0x10); // two channels, as a typical edit

    CBasicEndpoint endpoint(amplifier.PortPath());
    RoundLog log;
    int wrongSets = 0;
    const CLiveWorker::Options workerOptions{};
    CLiveWorker worker(
        *app, endpoint, [&](std::string_view) { ++wrongSets; }, workerOptions,
        [&](const CLiveWorker::Round& round) { log.Add(round); });

    // Switching live mode on sends the current set once; the runs start after it.
    app->ToggleLiveMode();
    if (log.WaitBeyond(0) != Receipt::Confirmed) {
        state.SkipWithError("the first live set was not confirmed");
        return;
    }

    const Floor floor = ProtocolFloor(workerOptions, endpoint.Timings());
    double total = 0.0;
    float volume = -6.0f;
    for (auto _ : state) {
        const int before = log.Count();
        volume = volume == -6.0f ? -6.5f : -6.0f;
        const auto start = std::chrono::steady_clock::now();
        app->SetVolume(volume, Notify::Mark); // the slider's release
        const Receipt receipt = log.WaitBeyond(before);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (receipt != Receipt::Confirmed) {
            state.SkipWithError("the target did not confirm the set");
            break;
        }
        total += seconds;
        state.SetIterationTime(seconds);
    }
    app->ToggleLiveMode();
    worker.Stop();
    const auto runs = static_cast<double>(state.iterations());
    const double meanMs = runs > 0 ? total / runs * 1000.0 : 0.0;
    state.counters["floor_ms"] = floor.pathMs;
    state.counters["ratio_to_floor"] = meanMs / floor.pathMs;
    state.counters["sum_ms"] = floor.sumMs;
    state.counters["ratio_to_sum"] = meanMs / floor.sumMs;
    state.counters["wrong_sets"] = wrongSets;
}
BENCHMARK(BM_LiveUpdateReleaseToReceipt)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Wake-ups of the live worker while nothing changes, live mode on and the set
// confirmed: each pass is one wake-up of its thread. Counted over two seconds.
void BM_LiveWorkerIdleWakeups(benchmark::State& state) {
    sim::CAurivoxSim amplifier;
    std::string error;
    if (!amplifier.Start(&error)) {
        state.SkipWithError(("emulated amplifier: " + error).c_str());
        return;
    }
    auto app = std::make_unique<CSonalisApp>();
    const auto sets = StartupSets(0);
    app->ReplaceSets(sets);
    app->InstallBlock(BuildTargetBlock(app->current(), app->generator()));
    CBasicEndpoint endpoint(amplifier.PortPath());
    RoundLog log;
    CLiveWorker worker(
        *app, endpoint, [](std::string_view) {}, {},
        [&](const CLiveWorker::Round& round) { log.Add(round); });
    app->ToggleLiveMode();
    if (log.WaitBeyond(0) != Receipt::Confirmed) {
        state.SkipWithError("the first live set was not confirmed");
        return;
    }
    constexpr double kIdleSeconds = 2.0;
    double wakeups = 0;
    for (auto _ : state) {
        const std::uint64_t before = worker.passes();
        std::this_thread::sleep_for(std::chrono::duration<double>(kIdleSeconds));
        wakeups += static_cast<double>(worker.passes() - before);
        state.SetIterationTime(kIdleSeconds);
    }
    app->ToggleLiveMode();
    worker.Stop();
    state.counters["wakeups_per_s"] = wakeups / (kIdleSeconds * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_LiveWorkerIdleWakeups)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
