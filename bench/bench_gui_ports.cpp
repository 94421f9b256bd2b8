// The port list that follows the hardware: what watching costs while nothing
// changes, how soon a plugged or pulled device shows, and one look at the ports.
#include "app/SonalisApp.h"
#include "comm/Serial.h"
#include "link/Link.h"
#include "pages/link/Communication.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "GuiBenchApp.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>

namespace {

double ProcessCpuSeconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void RunEventLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Process CPU while the event loop idles for two seconds with a page that watches
// the machine's /dev and /sys/class/tty (range 1) and with one that watches
// nothing (range 0); the difference is the cost of following the hardware.
void BM_PortWatchIdleCpu(benchmark::State& state) {
    EnsureGuiApplication();
    constexpr int kIntervalMs = 2000;
    sonalis::CSonalisApp app;
    const bool watching = state.range(0) == 1;
    auto link =
        watching ? std::make_shared<CLink>(app)
                 : std::make_shared<CLink>(app, QStringList{}, [] { return sonalis::EnumerateComPorts(); });
    auto page = std::make_unique<CCommunication>(app, link);
    page->OnInitDialog();
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double cpuStart = ProcessCpuSeconds();
        QElapsedTimer clock;
        clock.start();
        RunEventLoopFor(kIntervalMs);
        cpu += ProcessCpuSeconds() - cpuStart;
        wall += static_cast<double>(clock.nsecsElapsed()) * 1e-9;
        state.SetIterationTime(kIntervalMs / 1000.0);
    }
    state.counters["cpu_us_per_s"] = wall > 0 ? cpu / wall * 1e6 : 0.0;
}

// From a device node appearing (range 0) or disappearing (range 1) in a watched
// tree to the list showing it.
void BM_PortListFollowsDevice(benchmark::State& state) {
    EnsureGuiApplication();
    const bool pull = state.range(0) == 1;
    QTemporaryDir root;
    const QString sys = root.filePath("sys"), dev = root.filePath("dev");
    QDir().mkpath(sys);
    QDir().mkpath(dev);
    sonalis::CSonalisApp app;
    auto link = std::make_shared<CLink>(app, QStringList{}, [s = sys.toStdString(), d = dev.toStdString()] {
        return sonalis::EnumerateComPorts(s, d);
    });
    link->WatchPortDirectories({dev, sys});
    CCommunication page(app, link);
    page.OnInitDialog();
    auto* ports = page.control<QComboBox>(CommId::PortList);
    const auto plug = [&] {
        QDir().mkpath(sys + "/ttyUSB0/device/driver");
        QFile node(dev + "/ttyUSB0");
        (void)node.open(QIODevice::WriteOnly);
    };
    const auto unplug = [&] {
        QDir(sys + "/ttyUSB0").removeRecursively();
        QFile::remove(dev + "/ttyUSB0");
    };
    // Waits for the list to have `count` entries; false after ten seconds.
    const auto waitFor = [&](int count) {
        QElapsedTimer limit;
        limit.start();
        while (ports->count() != count) {
            if (limit.elapsed() > 10000)
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        return true;
    };
    for (auto _ : state) {
        // Set up the other state and let its looks pass, untimed.
        pull ? plug() : unplug();
        if (!waitFor(pull ? 1 : 0)) {
            state.SkipWithError("the list did not follow");
            break;
        }
        RunEventLoopFor(1500);
        QElapsedTimer clock;
        clock.start();
        pull ? unplug() : plug();
        if (!waitFor(pull ? 0 : 1)) {
            state.SkipWithError("the list did not follow");
            break;
        }
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) * 1e-9);
    }
}

// One look at the machine's ports that finds them unchanged.
void BM_FollowPortsUnchanged(benchmark::State& state) {
    EnsureGuiApplication();
    sonalis::CSonalisApp app;
    CLink link(app, {}, [] { return sonalis::EnumerateComPorts(); });
    for (auto _ : state)
        link.FollowPorts();
}

} // namespace

BENCHMARK(BM_PortWatchIdleCpu)
    ->ArgName("watching")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PortListFollowsDevice)
    ->ArgName("pull")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FollowPortsUnchanged)->Unit(benchmark::kMicrosecond);
