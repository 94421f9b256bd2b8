#pragma once
// The whole program as a GUI benchmark starts it: the main window shown on one
// tab, the plot window open beside it. Make the QApplication first
// (EnsureGuiApplication).
#include "app/SonalisApp.h"
#include "pages/table/ProgramPages.h"
#include "ui/MainFrame.h"
#include "ui/PlotDlg.h"
#include "ui/SonalisView.h"
#include "ui/TabCtrl.h"

#include <benchmark/benchmark.h>

template <typename Page> struct ProgramWithPlot {
    sonalis::CSonalisApp app;
    CMainFrame frame{app, ProgramPages()};
    CSonalisView* view = frame.view();
    CPlotDlg* plot = nullptr;
    Page* page = nullptr;

    // False, and the benchmark skipped, when tab `tab` holds no such page or the plot is not shown.
    bool Start(benchmark::State& state, int tab) {
        frame.show();
        if (view->tabControl()->current() != tab) {
            view->tabControl()->ShowPage(tab);
            view->OnTabClicked();
        }
        view->OnShowPlot();
        plot = view->plotWindow();
        page = qobject_cast<Page*>(view->page(tab));
        if (plot == nullptr || page == nullptr || !plot->isVisible()) {
            state.SkipWithError("the program has no such page or no plot window");
            return false;
        }
        return true;
    }
};
