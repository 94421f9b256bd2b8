// Each exchange of the link on its own against the emulated amplifier at the
// real line rate (115200 baud 8N1), against its floor. The live update as a
// whole, from slider release through the worker to the confirmed receipt, is
// measured by bench_sim_live; here are its two exchanges separately and the
// exchanges the worker never makes (save, load, version, clip, image).
//
// Floor of one exchange: the line time of every byte both sides put on the
// wire and the pauses the protocol mandates. After each sent frame the tool
// sleeps 200 ms while the frame is still on the wire (the write returns once
// the driver holds the bytes), so that pause and the frame's own line time
// overlap; "sum_ms" adds them up instead, for comparison.
#include "AurivoxSim.h"
#include "app/BlockBuilder.h"
#include "app/Defaults.h"
#include "app/SonalisApp.h"
#include "comm/Endpoint.h"
#include "comm/TargetOperations.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

using namespace sonalis;

namespace {

constexpr double kBytesPerMs = 115200.0 / 10.0 / 1000.0; // start bit, 8 data bits, stop bit

double LineMs(double bytes) {
    return bytes / kBytesPerMs;
}

struct Floor {
    double pathMs = 0; // with the pause after a frame running during its line time
    double sumMs = 0;  // everything added up
};

// "C", then per frame: emptying the input (one read time-out), the frame and
// its ACK or the pause after it, whichever is longer, and the pause after the
// answer; finally EOT and its ACK.
Floor SendFloor(std::size_t frames, std::size_t dataBytes, const TransferTimings& t) {
    const double frameLine = LineMs(static_cast<double>(dataBytes + kFrameOverhead) + 1);
    const auto n = static_cast<double>(frames);
    const double fixed = LineMs(1) + LineMs(2) + n * (t.emptyInputReadMs + t.afterAnswerSleepMs);
    return {fixed + n * std::max<double>(t.afterFrameSleepMs, frameLine),
            fixed + n * (t.afterFrameSleepMs + frameLine)};
}

// "C", emptying the input, the request frame and its ACK, the answer frame, EOT and its ACK.
Floor ReceiveFloor(const TransferTimings& t) {
    const double ms =
        LineMs(1) + t.emptyInputReadMs + LineMs(kRequestDataSize + kFrameOverhead + 1 + kMaxFrameSize + 2);
    return {ms, ms};
}

// A paced amplifier, a model holding the start-up sets, and an endpoint on the port.
struct Rig {
    sim::CAurivoxSim amplifier{[] {
        sim::SimOptions o;
        o.paceLineRate = true;
        return o;
    }()};
    std::unique_ptr<CSonalisApp> app = std::make_unique<CSonalisApp>();
    std::unique_ptr<CBasicEndpoint> endpoint;

    bool Start(benchmark::State& state) {
        std::string error;
        if (!amplifier.Start(&error)) {
            state.SkipWithError(("emulated amplifier: " + error).c_str());
            return false;
        }
        const auto sets = StartupSets(0);
        app->ReplaceSets(sets);
        app->InstallBlock(BuildTargetBlock(app->current(), app->generator()));
        endpoint = std::make_unique<CBasicEndpoint>(amplifier.PortPath());
        return true;
    }
};

void Measure(benchmark::State& state, const Floor& floor, const std::function<bool()>& exchange) {
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = exchange();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ok) {
            state.SkipWithError("the exchange failed");
            return;
        }
        total += seconds;
        state.SetIterationTime(seconds);
    }
    const double meanMs = total / static_cast<double>(state.iterations()) * 1000.0;
    state.counters["floor_ms"] = floor.pathMs;
    state.counters["ratio_to_floor"] = meanMs / floor.pathMs;
    state.counters["sum_ms"] = floor.sumMs;
    state.counters["ratio_to_sum"] = meanMs / floor.sumMs;
}

void BM_LinkLiveSetSend(benchmark::State& state) {
    Rig rig;
    if (!rig.Start(state))
        return;
    LiveMessage message{};
    rig.app->ToggleLiveMode();
    rig.app->TakeLiveSnapshot(message);
    Measure(state, SendFloor(1, kMaxFrameData, rig.endpoint->Timings()),
            [&] { return SendLiveSet(*rig.endpoint, message); });
}

void BM_LinkSaveToSlot(benchmark::State& state) {
    Rig rig;
    if (!rig.Start(state))
        return;
    rig.app->SetLiveMode(true);
    Measure(state, SendFloor(1, FrameDataSize(kFrame128), rig.endpoint->Timings()),
            [&] { return SaveSetToSlot(*rig.app, *rig.endpoint, 2).ok(); });
}

// The requests: one request frame out, one answer frame back.
bool AskReceipt(Rig& rig) {
    return CheckLiveSetReceipt(*rig.endpoint) != Receipt::NoAnswer;
}
// Includes rebuilding the set from the loaded block, as the program does it.
bool LoadSlot(Rig& rig) {
    return LoadSetFromSlot(*rig.app, *rig.endpoint, 3).ok();
}
bool AskVersion(Rig& rig) {
    return ReadVersionInformation(*rig.endpoint).has_value();
}
// The amplifier works its flags out of the running set for every request.
bool AskClipStatus(Rig& rig) {
    return RequestClipStatus(*rig.endpoint).has_value();
}

void BM_LinkRequest(benchmark::State& state, bool (*request)(Rig&)) {
    Rig rig;
    if (!rig.Start(state))
        return;
    Measure(state, ReceiveFloor(rig.endpoint->Timings()), [&] { return request(rig); });
}

void BM_LinkSoftwareImage(benchmark::State& state) {
    Rig rig;
    if (!rig.Start(state))
        return;
    const auto bytes = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> image(bytes);
    for (std::size_t i = 0; i < bytes; ++i)
        image[i] = static_cast<std::uint8_t>(i * 13 + 1);
    const std::size_t blockSize = FrameDataSize(kFrame1k);
    const std::size_t frames = (bytes + blockSize - 1) / blockSize;
    Measure(state, SendFloor(frames, blockSize, rig.endpoint->Timings()),
            [&] { return SendSoftwareImage(*rig.endpoint, image).ok(); });
}

// Each run is a few exchanges at line rate, timed by hand around the exchange.
void AtLineRate(benchmark::internal::Benchmark* b) {
    b->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_LinkLiveSetSend)->Apply(AtLineRate);
BENCHMARK(BM_LinkSaveToSlot)->Apply(AtLineRate);
BENCHMARK_CAPTURE(BM_LinkRequest, receipt, AskReceipt)->Apply(AtLineRate);
BENCHMARK_CAPTURE(BM_LinkRequest, load_slot, LoadSlot)->Apply(AtLineRate);
BENCHMARK_CAPTURE(BM_LinkRequest, version, AskVersion)->Apply(AtLineRate);
BENCHMARK_CAPTURE(BM_LinkRequest, clip_status, AskClipStatus)->Apply(AtLineRate);
BENCHMARK(BM_LinkSoftwareImage)->ArgName("bytes")->Arg(16000)->Apply(AtLineRate)->Iterations(2);

} // namespace
