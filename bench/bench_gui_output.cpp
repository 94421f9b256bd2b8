// One WM_SLIDER_MOVING of a parametric filter's gain on the "Equalizing Output"
// page with two channels selected, end to end in the whole program on the
// offscreen platform: the page's handler, both filters' designs, the output
// response curve, the chart's data and the painted plot window.
#include "app/SonalisApp.h"
#include "controls/BitmapSlider.h"
#include "controls/SkinButton.h"
#include "pages/output/OutputEQ.h"
#include "pages/table/ProgramPages.h"
#include "ui/MainFrame.h"
#include "ui/PlotDlg.h"
#include "ui/Prompt.h"
#include "ui/SonalisView.h"
#include "ui/TabCtrl.h"

#include <QApplication>

#include "GuiBenchApp.h"

#include <benchmark/benchmark.h>

namespace {

void BM_FilterGainDragStepTwoChannels(benchmark::State& state) {
    EnsureGuiApplication();
    sonalis::CSonalisApp app;
    CMainFrame frame(app, ProgramPages());
    frame.show();
    CSonalisView* view = frame.view();
    view->tabControl()->ShowPage(2);
    view->OnTabClicked();
    view->OnShowPlot();
    auto* plot = view->plotWindow();
    auto* page = qobject_cast<COutputEQ*>(view->page(2));
    if (plot == nullptr || page == nullptr || !plot->isVisible()) {
        state.SkipWithError("the program has no output EQ page or no plot window");
        return;
    }
    namespace id = OutputEQId;
    {
        // Multi-channel mode with "Ch 2" and "Ch 5" checked, filter 3 switched on.
        ScriptedPrompt prompt;
        prompt.answer(IPrompt::Answer::Ok);
        page->control<CxSkinButton>(id::AssignMultiple)->click();
        page->control<CxSkinButton>(id::kRows[3].check)->click();
        page->control<CxSkinButton>(id::kRows[1].check)->click();
        page->control<QAbstractButton>(id::kFilters[2].enabled)->click();
    }
    if (app.selectedChannels != ((0x80u >> 3) | (0x80u >> 1))) {
        state.SkipWithError("the two channels are not selected");
        return;
    }
    CBitmapSlider* gain = page->control<CBitmapSlider>(id::kFilters[2].gain);
    RunSliderDragSteps(state, gain, page, plot, -150, 150, 7);
    benchmark::DoNotOptimize(app.filterCoefficients[4][2]);
}
BENCHMARK(BM_FilterGainDragStepTwoChannels)->Unit(benchmark::kMillisecond);

} // namespace
