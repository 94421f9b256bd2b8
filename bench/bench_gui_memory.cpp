// Resident memory of the whole program over a long session against the
// emulated amplifier: after start-up, after 10000 slider commits (live mode on,
// so the worker sends and logs as in real use) and after a 512 KiB software
// image (or several). The figures are the resident set in MB and its growth; they are to
// stay within a few MB of the start.
#include "AurivoxSim.h"
#include "ScriptedPrompt.h"
#include "app/SonalisApp.h"
#include "controls/BitmapSlider.h"
#include "controls/ReadOnlyEdit.h"
#include "pages/input/InputEQ.h"
#include "pages/link/Communication.h"
#include "pages/table/ProgramPages.h"
#include "ui/MainFrame.h"
#include "ui/Prompt.h"
#include "ui/SonalisView.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTemporaryDir>

#include "GuiBenchApp.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <vector>

#include <unistd.h>

namespace {

double ResidentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Runs the event loop until `done` or `ms` have passed.
template <typename Done> bool Pump(Done done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void BM_ResidentMemoryOverASession(benchmark::State& state) {
    EnsureGuiApplication();
    ScriptedPrompt prompt; // no box waits for a click
    sonalis::sim::CAurivoxSim sim;
    std::string error;
    if (!sim.Start(&error)) {
        state.SkipWithError(("the emulated amplifier did not start: " + error).c_str());
        return;
    }
    const QString port = QString::fromStdString(sim.PortPath());
    sonalis::CSonalisApp app;
    CMainFrame frame(app, ProgramPages(), {port});
    frame.show();
    CSonalisView* view = frame.view();
    auto* input = qobject_cast<CInputEQ*>(view->page(0));
    auto* comm = qobject_cast<CCommunication*>(view->page(5));
    if (input == nullptr || comm == nullptr) {
        state.SkipWithError("the program has no input or communication page");
        return;
    }
    auto* ports = comm->control<QComboBox>(CommId::PortList);
    ports->setCurrentIndex(ports->findText(port));
    // The protocol's pauses are for a real amplifier; the emulated one needs none.
    sonalis::TransferTimings quick;
    quick.afterFrameSleepMs = 0;
    quick.afterAnswerSleepMs = 0;
    comm->link().SetTimings(quick);
    auto* log = comm->control<QListWidget>(CommId::Log);

    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("image.bin"));
    {
        std::vector<char> bytes(512 * 1024);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 31);
        std::ofstream(image.toStdString(), std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    for (auto _ : state) {
        Pump([] { return false; }, 300); // start-up settles
        const double start = ResidentMb();

        view->OnSwitchMode(); // live mode on
        CBitmapSlider* band = input->control<CBitmapSlider>(InputId::kBands[4].slider);
        for (int commit = 0; commit < 10000; ++commit) {
            // As the slider reports it when its thumb is released (queued to the page).
            emit band->moved(-(commit % 240) + 120);
            QCoreApplication::sendPostedEvents(input);
            if (commit % 50 == 0)
                QApplication::processEvents();
        }
        Pump([&] { return app.blockChanged() == 0; }, 10000);
        Pump([] { return false; }, 1500); // the last round's receipt
        view->OnSwitchMode();             // off again: a flash does not mix with live updates
        const double afterCommits = ResidentMb();

        comm->control<CReadOnlyEdit>(CommId::ImagePath)->setText(image);
        for (std::int64_t flash = 0; flash < state.range(0); ++flash) {
            prompt.answer(IPrompt::Answer::Ok); // "Flash ... to the amplifier?"
            comm->OnFlashFile();
            if (!Pump([&] { return !comm->OperationRunning(); }, 120000)) {
                state.SkipWithError("the flash did not finish");
                return;
            }
        }
        Pump([] { return false; }, 300);
        const double afterFlash = ResidentMb();

        state.counters["start_MB"] = start;
        state.counters["after_commits_MB"] = afterCommits;
        state.counters["after_flash_MB"] = afterFlash;
        state.counters["growth_MB"] = afterFlash - start;
        state.counters["log_lines"] = log->count();
        state.counters["live_sets"] = sim.Counters().liveSetsReceived;
    }
}
// One flash, and four: the log then holds more than it keeps.
BENCHMARK(BM_ResidentMemoryOverASession)
    ->ArgName("flashes")
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
