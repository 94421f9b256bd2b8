// The main window's frame while a sweep plays: one full repaint of the window
// with the events of the moment handled, with the "Measure" dialog open and no
// sweep (0), and during a sweep (1), whose meters and progress update about 30
// times a second from the measurement's thread.
#include "SimulatedSoundCard.h"

#include "app/SonalisApp.h"
#include "controls/SkinButton.h"
#include "pages/output/MeasureDialog.h"
#include "pages/output/OutputEQ.h"
#include "pages/table/ProgramPages.h"
#include "ui/MainFrame.h"
#include "ui/SonalisView.h"
#include "ui/TabCtrl.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>

#include "GuiBenchApp.h"

#include <benchmark/benchmark.h>

namespace {

void BM_MainWindowFrameDuringSweep(benchmark::State& state) {
    EnsureGuiApplication();
    sonalis::CSonalisApp app;
    CMainFrame frame(app, ProgramPages());
    frame.show();
    sonalis::test::SimulatedSoundCard card;
    card.holdUntilCancelled = true;
    CSonalisView* view = frame.view();
    view->tabControl()->services().audio = &card;
    view->tabControl()->ShowPage(2);
    auto* page = qobject_cast<COutputEQ*>(view->page(2));
    page->control<CxSkinButton>(OutputEQId::Measure)->click();
    CMeasureDialog* dialog = page->measureDialog();
    const bool sweeping = state.range(0) == 1;
    if (sweeping) {
        dialog->measureAll()->click();
        while (!card.playing.load())
            QApplication::processEvents();
    }
    for (auto _ : state) {
        QApplication::processEvents();
        QImage image = frame.grab().toImage();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["sweeping"] = sweeping ? 1 : 0;
    dialog->Cancel();
    while (dialog->running())
        QApplication::processEvents();
    frame.hide();
}
BENCHMARK(BM_MainWindowFrameDuringSweep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
