// One `moving` signal of an equaliser band, handled end to end in the whole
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
#include "ProgramWithPlot.h"

#include <benchmark/benchmark.h>

namespace {

void EnsureApplication() {
    EnsureGuiApplication();
}

void BM_EqualizerBandDragStep(benchmark::State& state) {
    EnsureApplication();
    ProgramWithPlot<CInputEQ> program;
    if (!program.Start(state, 0))
        return;
    CBitmapSlider* band = program.page->control<CBitmapSlider>(InputId::kBands[4].slider);
    // As before the slider signals: the page's handling of `moving`, without the thumb's repaint.
    RunSliderDragSteps(state, band, program.page, program.plot, -150, 150, 7, false);
    benchmark::DoNotOptimize(program.app.inputCoefficients(4));
}
BENCHMARK(BM_EqualizerBandDragStep)->Unit(benchmark::kMillisecond);

} // namespace
