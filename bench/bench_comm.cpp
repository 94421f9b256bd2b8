// The link's own costs on the tool's side: building and checking a 4096-byte
// frame (CRC included), and the CPU an idle live-update worker takes.
#include "app/SonalisApp.h"
#include "comm/BlockProtocol.h"
#include "comm/Endpoint.h"
#include "comm/LiveWorker.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>

using namespace sonalis;

namespace {

std::array<std::uint8_t, kMaxFrameData> SampleData() {
    std::array<std::uint8_t, kMaxFrameData> data{};
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 131 + 7);
    return data;
}

void BM_BuildFrame4k(benchmark::State& state) {
    const auto data = SampleData();
    std::array<std::uint8_t, kMaxFrameSize> frame{};
    std::uint8_t block = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(BuildFrame(kFrame4k, block++, data.data(), frame.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kMaxFrameData);
}
BENCHMARK(BM_BuildFrame4k);

void BM_Crc16Of4096Bytes(benchmark::State& state) {
    const auto data = SampleData();
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeCrc16(data.data(), data.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kMaxFrameData);
}
BENCHMARK(BM_Crc16Of4096Bytes);

// The check every answer frame passes on the receive path.
void BM_ParseFrame4k(benchmark::State& state) {
    const auto data = SampleData();
    std::array<std::uint8_t, kMaxFrameSize> frame{};
    BuildFrame(kFrame4k, 1, data.data(), frame.data());
    auto record = std::make_unique<DecodedFrame>();
    for (auto _ : state) {
        const bool ok = ParseFrame(frame.data(), frame.size(), *record);
        if (!ok)
            state.SkipWithError("frame refused");
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kMaxFrameData);
}
BENCHMARK(BM_ParseFrame4k);

double ProcessCpuSeconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Process CPU time while the worker idles for a wall-clock interval: with live
// mode off (range 0), and with live mode on but nothing edited (range 1), where
// it wakes every 250 ms and finds nothing to send. No exchange takes place, so
// the port is never opened.
void BM_IdleLiveWorkerCpu(benchmark::State& state) {
    const bool liveOn = state.range(0) == 1;
    constexpr auto kInterval = std::chrono::seconds(2);
    auto app = std::make_unique<CSonalisApp>();
    CBasicEndpoint endpoint("/nonexistent/sonalis-bench-port");
    int wrongSets = 0;
    CLiveWorker::Options options{};
    int rounds = 0;
    CLiveWorker worker(
        *app, endpoint, [&](std::string_view) { ++wrongSets; }, options,
        [&](const CLiveWorker::Round&) { ++rounds; });
    if (liveOn) {
        // Switched on with nothing to send; under the block lock, so the
        // worker never sees the change mark that switching on sets.
        auto lock = app->LockBlock();
        app->ToggleLiveMode();
        app->ClearChanged();
    }
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double cpuStart = ProcessCpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(kInterval);
        cpu += ProcessCpuSeconds() - cpuStart;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        state.SetIterationTime(std::chrono::duration<double>(kInterval).count());
    }
    worker.Stop();
    if (rounds != 0 || wrongSets != 0)
        state.SkipWithError("the idle worker sent something");
    state.counters["cpu_percent"] = wall > 0 ? cpu / wall * 100.0 : 0.0;
    state.counters["cpu_us_per_s"] = wall > 0 ? cpu / wall * 1e6 : 0.0;
}
BENCHMARK(BM_IdleLiveWorkerCpu)
    ->ArgName("live_on")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

} // namespace
