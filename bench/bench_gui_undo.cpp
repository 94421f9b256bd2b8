// Undo of one step, end to end in the whole program on the offscreen platform:
// the set restored, the block rebuilt, every page showing it, the input curve
// recomputed and the plot window painted. Each iteration takes back the last
// edit of an equaliser band and brings it again, so both directions count.
#include "app/SonalisApp.h"
#include "controls/BitmapSlider.h"
#include "pages/input/InputEQ.h"
#include "pages/table/ProgramPages.h"
#include "ui/MainFrame.h"
#include "ui/PlotDlg.h"
#include "ui/SonalisView.h"
#include "ui/TabCtrl.h"

#include <QApplication>

#include "GuiBenchApp.h"
#include "ProgramWithPlot.h"

#include <benchmark/benchmark.h>

namespace {

// The program on the input tab with the plot shown, after one edit as the user
// makes it: a band released at a new position. Null (the benchmark skipped)
// when the program cannot start so.
CBitmapSlider* StartWithOneEdit(benchmark::State& state, ProgramWithPlot<CInputEQ>& program) {
    if (!program.Start(state, 0))
        return nullptr;
    QApplication::processEvents();
    CBitmapSlider* band = program.page->control<CBitmapSlider>(InputId::kBands[4].slider);
    band->SetPos(-90);
    emit band->moved(-90);
    QCoreApplication::sendPostedEvents(program.page);
    return band;
}

void BM_UndoOneStep(benchmark::State& state) {
    EnsureGuiApplication();
    ProgramWithPlot<CInputEQ> program;
    if (StartWithOneEdit(state, program) == nullptr)
        return;
    sonalis::CSonalisApp& app = program.app;
    CSonalisView* view = program.view;
    CInputEQ* page = program.page;
    if (!view->CanUndo()) {
        state.SkipWithError("the edit left no step to undo");
        return;
    }
    bool undo = true;
    for (auto _ : state) {
        const bool done = undo ? view->Undo() : view->Redo();
        QCoreApplication::sendPostedEvents(page);
        QApplication::processEvents(); // the plot window's repaint
        if (!done) {
            state.SkipWithError("undo or redo found no step");
            break;
        }
        undo = !undo;
    }
    benchmark::DoNotOptimize(app.block().input[0]);
}
BENCHMARK(BM_UndoOneStep)->Unit(benchmark::kMillisecond);

// A set switch end to end: the other set put into the block, every page built so
// far showing it, the curve recomputed and the windows painted. The two sets differ
// in one equaliser band, so the shown values really change each time. `everyPage`:
// every tab has been shown once before, so each switch reaches all six pages.
void RunSetSwitches(benchmark::State& state, bool everyPage) {
    EnsureGuiApplication();
    ProgramWithPlot<CInputEQ> program;
    CBitmapSlider* band = StartWithOneEdit(state, program);
    if (band == nullptr)
        return;
    sonalis::CSonalisApp& app = program.app;
    CSonalisView* view = program.view;
    CInputEQ* page = program.page;
    if (everyPage)
        view->tabControl()->BuildAllPages();
    view->OnSetSelected(1);
    QApplication::processEvents();
    if (band->GetPos() == -90) {
        state.SkipWithError("the second set shows the first set's band");
        return;
    }
    int set = 0;
    for (auto _ : state) {
        view->OnSetSelected(set);
        QCoreApplication::sendPostedEvents(page);
        QApplication::processEvents();
        set = 1 - set;
    }
    benchmark::DoNotOptimize(app.block().input[0]);
}

void BM_SetSwitch(benchmark::State& state) {
    RunSetSwitches(state, false);
}
BENCHMARK(BM_SetSwitch)->Unit(benchmark::kMillisecond);

void BM_SetSwitchEveryPageBuilt(benchmark::State& state) {
    RunSetSwitches(state, true);
}
BENCHMARK(BM_SetSwitchEveryPageBuilt)->Unit(benchmark::kMillisecond);

} // namespace
