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
    CBitmapSlider* band = page->control<CBitmapSlider>(InputId::kBands[4].slider);
    // As before the slider signals: the page's handling of WM_SLIDER_MOVING, without the thumb's repaint.
    RunSliderDragSteps(state, band, page, plot, -150, 150, 7, false);
    benchmark::DoNotOptimize(app.inputCoefficients(4));
}
BENCHMARK(BM_EqualizerBandDragStep)->Unit(benchmark::kMillisecond);

} // namespace
