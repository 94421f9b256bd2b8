// One WM_SLIDER_MOVING of an equaliser band, handled end to end in the whole
// program on the offscreen platform: the page's handler, the band's design,
// the input response curve, the chart's data and the painted plot window.
#include "app/SonalisApp.h"
#include "controls/BitmapSlider.h"
#include "pages/input/InputEQ.h"
#include "pages/table/ProgramPages.h"
#include "ui/MainFrame.h"
#include "ui/PlotDlg.h"
#include "ui/SonalisView.h"

#include <QApplication>

#include "GuiBenchApp.h"

#include <benchmark/benchmark.h>

namespace {

void EnsureApplication() {
    EnsureGuiApplication();
}

// Counts the paints of the plot window, so the figure is known to include the chart drawing.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void BM_EqualizerBandDragStep(benchmark::State& state) {
    EnsureApplication();
    sonalis::CSonalisApp app;
    CMainFrame frame(app, ProgramPages());
    frame.show();
    CSonalisView* view = frame.view();
    view->OnShowPlot();
    auto* plot = qobject_cast<CPlotDlg*>(view->plotWindow());
    auto* page = qobject_cast<CInputEQ*>(view->page(0));
    if (plot == nullptr || page == nullptr || !plot->isVisible()) {
        state.SkipWithError("the program has no input page or no plot window");
        return;
    }
    QApplication::processEvents();
    PaintCounter counter;
    plot->installEventFilter(&counter);

    CBitmapSlider* band = page->control<CBitmapSlider>(InputId::kBands[4].slider);
    int position = -150;
    for (auto _ : state) {
        // As the slider reports it while its thumb is dragged (queued to the page); the
        // slider's own repaint is left out, as before, so the figure is the page's work.
        emit band->moving(position);
        QCoreApplication::sendPostedEvents(page);
        QApplication::processEvents(); // the chart area's repaint
        position = position >= 150 ? -150 : position + 7;
    }
    plot->removeEventFilter(&counter);
    state.counters["plot paints per step"] =
        benchmark::Counter(static_cast<double>(counter.paints) / static_cast<double>(state.iterations()));
    benchmark::DoNotOptimize(app.inputCoefficients[4]);
}
BENCHMARK(BM_EqualizerBandDragStep)->Unit(benchmark::kMillisecond);

} // namespace
