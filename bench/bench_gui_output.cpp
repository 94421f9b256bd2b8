// One `moving` signal of a parametric filter's gain on the "Equalizing Output"
// page with two channels selected (and with all eight and their sum in the plot), end to end in the whole
// program on the offscreen platform: the page's handler, both filters' designs, the output response curve,
// the chart's data and the painted plot window.
#include "ScriptedPrompt.h"
#include "app/SonalisApp.h"
#include "controls/BitmapSlider.h"
#include "controls/SkinButton.h"
#include "pages/output/OutputEQ.h"
#include "pages/table/ProgramPages.h"
#include "ui/MainFrame.h"
#include "ui/MeasurementCurves.h"
#include "ui/PlotDlg.h"
#include "ui/Prompt.h"
#include "ui/SonalisView.h"
#include "ui/TabCtrl.h"

#include <QApplication>
#include <QCheckBox>

#include "GuiBenchApp.h"
#include "ProgramWithPlot.h"

#include <benchmark/benchmark.h>

namespace {

namespace id = OutputEQId;

// The whole program on the output EQ tab with the plot shown.
struct OutputTabProgram : ProgramWithPlot<COutputEQ> {
    bool Start(benchmark::State& state) { return ProgramWithPlot::Start(state, 2); }

    // Start with filter 3 of the shown channel switched on, its gain slider the one dragged.
    CBitmapSlider* StartWithFilterOn(benchmark::State& state) {
        if (!Start(state))
            return nullptr;
        page->control<QAbstractButton>(id::kFilters[2].enabled)->click();
        return page->control<CBitmapSlider>(id::kFilters[2].gain);
    }
    // The measured drag steps of `slider`.
    void Drag(benchmark::State& state, CBitmapSlider* slider) {
        RunSliderDragSteps(state, slider, page, plot, -150, 150, 7);
    }
};

void BM_FilterGainDragStepTwoChannels(benchmark::State& state) {
    EnsureGuiApplication();
    OutputTabProgram program;
    if (!program.Start(state))
        return;
    sonalis::CSonalisApp& app = program.app;
    COutputEQ* page = program.page;
    {
        // Multi-channel mode with "Ch 2" and "Ch 5" checked, filter 3 switched on.
        ScriptedPrompt prompt;
        prompt.answer(IPrompt::Answer::Ok);
        page->control<CxSkinButton>(id::AssignMultiple)->click();
        page->control<CxSkinButton>(id::kRows[3].check)->click();
        page->control<CxSkinButton>(id::kRows[1].check)->click();
        page->control<QAbstractButton>(id::kFilters[2].enabled)->click();
    }
    if (app.selectedChannels() != ((0x80u >> 3) | (0x80u >> 1))) {
        state.SkipWithError("the two channels are not selected");
        return;
    }
    CBitmapSlider* gain = page->control<CBitmapSlider>(id::kFilters[2].gain);
    program.Drag(state, gain);
    benchmark::DoNotOptimize(app.filterCoefficients(4, 2));
}
BENCHMARK(BM_FilterGainDragStepTwoChannels)->Unit(benchmark::kMillisecond);

// The same drag step with all eight channels ticked in the plot and their sum shown
// (magnitude view): every channel as played, the sum, the chart's nine curves painted.
void BM_FilterGainDragStepEightChannelsAndSum(benchmark::State& state) {
    EnsureGuiApplication();
    OutputTabProgram program;
    CBitmapSlider* gain = program.StartWithFilterOn(state);
    if (gain == nullptr)
        return;
    CPlotDlg* plot = program.plot;
    for (int box = PlotId::Channel1; box <= PlotId::Sum; ++box)
        if (auto* tick = plot->control<QCheckBox>(box))
            tick->setChecked(true);
    if (plot->xyChart().DataCount() != 9) {
        state.SkipWithError("the plot does not show eight channels and their sum");
        return;
    }
    program.Drag(state, gain);
    state.counters["curves"] = plot->xyChart().DataCount();
}
BENCHMARK(BM_FilterGainDragStepEightChannelsAndSum)->Unit(benchmark::kMillisecond);

// The same with a measured impulse response on every channel: besides the nine curves, each
// channel's acoustic response as it will play and their complex sum follow the drag
// (aim: 3 ms a step).
void BM_FilterGainDragStepEightAcousticChannelsAndSum(benchmark::State& state) {
    EnsureGuiApplication();
    OutputTabProgram program;
    CBitmapSlider* gain = program.StartWithFilterOn(state);
    if (gain == nullptr)
        return;
    CMeasurementCurves* measurements = program.view->measurementCurves();
    for (int r = 0; r < sonalis::kOutputCount; ++r) {
        sonalis::ImpulseResponse ir;
        ir.sampleRateHz = 48000.0;
        ir.samples.assign(9600, 0.0);
        ir.samples[480 + 10 * static_cast<std::size_t>(r)] = 0.5;
        ir.timeZero = 480.0;
        if (measurements == nullptr || !measurements->SetImpulse(r, "ir", ir).empty()) {
            state.SkipWithError("the program holds no impulse responses");
            return;
        }
    }
    CPlotDlg* plot = program.plot;
    for (int box = PlotId::Channel1; box <= PlotId::Sum; ++box)
        if (auto* tick = plot->control<QCheckBox>(box))
            tick->setChecked(true);
    if (plot->curves().Find(QString::fromUtf8(CMeasurementCurves::kAcousticSumKey)) == nullptr) {
        state.SkipWithError("the plot does not show the acoustic sum");
        return;
    }
    program.Drag(state, gain);
    state.counters["curves"] = plot->xyChart().DataCount();
}
BENCHMARK(BM_FilterGainDragStepEightAcousticChannelsAndSum)->Unit(benchmark::kMillisecond);

// One drag step of a filter's gain with the plot window at a given size (its
// default, full HD, 4K): the page's work, the curve and the window's repaint.
void BM_PlotWindowDragStep(benchmark::State& state) {
    EnsureGuiApplication();
    OutputTabProgram program;
    CBitmapSlider* gain = program.StartWithFilterOn(state);
    if (gain == nullptr)
        return;
    CPlotDlg* plot = program.plot;
    const QSize size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    plot->resize(size);
    QApplication::processEvents();
    if (plot->size() != size) {
        state.SkipWithError("the plot window cannot take the size");
        return;
    }
    program.Drag(state, gain);
    state.counters["pixels"] = static_cast<double>(plot->chartArea().width()) * plot->chartArea().height();
}
BENCHMARK(BM_PlotWindowDragStep)
    ->Args({630, 423})
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond);

} // namespace
