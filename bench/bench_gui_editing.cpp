// Resident memory of the whole program over a long editing session, offscreen, with the
// plot window open: thousands of slider drags with the mouse (each a press, several moves
// and a release, so every drag is a commit and an undo step), spread over the input and
// output pages, channels, all five sets, with undo and redo in between and set switches.
// At a drag every few seconds that is far more than ten minutes of a user's editing, and it
// fills every set's undo history to its cap. The counters are VmRSS and VmHWM (MB) from
// /proc/self/status after start-up and at the end of each third of the session; the
// resident set is to stay flat once the histories are full.
#include "app/SetHistory.h"
#include "app/SonalisApp.h"
#include "controls/BitmapSlider.h"
#include "pages/input/InputEQ.h"
#include "pages/input/InputIds.h"
#include "pages/output/OutputEQ.h"
#include "pages/output/OutputEQIds.h"
#include "pages/table/ProgramPages.h"
#include "ui/MainFrame.h"
#include "ui/PlotDlg.h"
#include "ui/SonalisView.h"
#include "ui/TabCtrl.h"

#include <QAbstractButton>
#include <QApplication>

#include "GuiBenchApp.h"
#include "PageDriver.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Status {
    double rssMb = 0;
    double peakMb = 0;
};

// VmRSS and VmHWM of this process, in MB.
Status MemoryStatus() {
    Status s;
    std::ifstream file("/proc/self/status");
    std::string key;
    double kb = 0;
    while (file >> key) {
        if (key == "VmRSS:" && file >> kb)
            s.rssMb = kb / 1024.0;
        else if (key == "VmHWM:" && file >> kb)
            s.peakMb = kb / 1024.0;
    }
    return s;
}

// A fixed pseudo-random sequence, so every run makes the same edits.
class Sequence {
public:
    int next(int n) {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int>((state_ >> 33) % static_cast<std::uint64_t>(n));
    }

private:
    std::uint64_t state_ = 20261219;
};

constexpr int kInputTab = 0;
constexpr int kOutputTab = 2;

std::vector<int> InputSliders() {
    std::vector<int> ids;
    for (const auto& band : InputId::kBands)
        ids.push_back(band.slider);
    for (const auto& tone : InputId::kTone)
        ids.push_back(tone.slider);
    return ids;
}

std::vector<int> OutputSliders() {
    std::vector<int> ids{OutputEQId::Volume};
    for (const auto& filter : OutputEQId::kFilters)
        for (int id : {filter.frequency, filter.gain, filter.quality})
            ids.push_back(id);
    return ids;
}

void BM_ResidentMemoryOverAnEditingSession(benchmark::State& state) {
    EnsureGuiApplication();
    sonalis::CSonalisApp app;
    CMainFrame frame(app, ProgramPages());
    frame.show();
    CSonalisView* view = frame.view();
    view->OnShowPlot();
    view->tabControl()->ShowPage(kOutputTab);
    view->tabControl()->ShowPage(kInputTab);
    CTabDialog* pages[] = {view->page(kInputTab), view->page(kOutputTab)};
    if (qobject_cast<CInputEQ*>(pages[0]) == nullptr || qobject_cast<COutputEQ*>(pages[1]) == nullptr ||
        view->plotWindow() == nullptr || !view->plotWindow()->isVisible()) {
        state.SkipWithError("the program has no input or output page or no plot window");
        return;
    }
    const std::vector<int> sliders[] = {InputSliders(), OutputSliders()};
    const auto drags = static_cast<int>(state.range(0));

    for (auto _ : state) {
        for (int settle = 0; settle < 20; ++settle)
            QApplication::processEvents();
        const Status start = MemoryStatus();
        Status thirds[3];
        Sequence random;
        int shown = 0; // 0 input, 1 output
        int set = 0;
        int lastSlider = 0;
        std::int64_t undos = 0, redos = 0, switches = 0, moves = 0;
        for (int drag = 0; drag < drags; ++drag) {
            if (drag % 40 == 39) {
                // The other page, as a user turns from the input to the outputs and back.
                shown = 1 - shown;
                view->tabControl()->ShowPage(shown == 0 ? kInputTab : kOutputTab);
                QApplication::processEvents();
            }
            if (shown == 1 && drag % 10 == 0) {
                // Another channel on the output page.
                const auto& row = OutputEQId::kRows[random.next(8)];
                if (auto* radio = pages[1]->control<QAbstractButton>(row.radio))
                    radio->click();
                QCoreApplication::sendPostedEvents(pages[1]);
            }
            if (drag % 150 == 149) {
                set = (set + 1 + random.next(sonalis::kSetCount - 1)) % sonalis::kSetCount;
                view->OnSetSelected(set);
                QApplication::processEvents();
                ++switches;
            }
            PageDriver driver(app, pages[shown]);
            const std::vector<int>& ids = sliders[shown];
            const int count = static_cast<int>(ids.size());
            int pick = random.next(count);
            if (ids[static_cast<std::size_t>(pick)] ==
                lastSlider) // the same control again joins the last step
                pick = (pick + 1 + random.next(count - 1)) % count;
            const int id = ids[static_cast<std::size_t>(pick)];
            lastSlider = id;
            CBitmapSlider* slider = driver.slider(id);
            if (slider == nullptr) {
                state.SkipWithError("a slider of the page is missing");
                return;
            }
            const int low = slider->PositionToPixel(slider->GetRangeMin());
            const int high = slider->PositionToPixel(slider->GetRangeMax());
            const int span = std::max(1, std::abs(high - low));
            const int from = std::min(low, high);
            driver.dragTo(id, from + random.next(span + 1));
            for (int move = 0; move < 5; ++move) {
                driver.moveTo(id, from + random.next(span + 1));
                QApplication::processEvents(); // the plot's repaint
                ++moves;
            }
            driver.releaseAt(id, from + random.next(span + 1));
            QApplication::processEvents();
            if (drag % 7 == 6) {
                for (int step = 0; step < 3; ++step)
                    undos += view->Undo() ? 1 : 0;
                QApplication::processEvents();
                for (int step = 0; step < 2; ++step)
                    redos += view->Redo() ? 1 : 0;
                QApplication::processEvents();
            }
            if ((drag + 1) % (drags / 3) == 0 && (drag + 1) / (drags / 3) <= 3)
                thirds[(drag + 1) / (drags / 3) - 1] = MemoryStatus();
        }
        const Status end = MemoryStatus();
        state.counters["start_VmRSS_MB"] = start.rssMb;
        state.counters["start_VmHWM_MB"] = start.peakMb;
        state.counters["third1_VmRSS_MB"] = thirds[0].rssMb;
        state.counters["third2_VmRSS_MB"] = thirds[1].rssMb;
        state.counters["end_VmRSS_MB"] = end.rssMb;
        state.counters["end_VmHWM_MB"] = end.peakMb;
        state.counters["growth_MB"] = end.rssMb - start.rssMb;
        state.counters["drags"] = drags;
        state.counters["moves"] = static_cast<double>(moves);
        state.counters["undos"] = static_cast<double>(undos);
        state.counters["redos"] = static_cast<double>(redos);
        state.counters["set_switches"] = static_cast<double>(switches);
    }
    benchmark::DoNotOptimize(app.block().input[0]);
}
// 6000 drags: more than the five sets' histories hold (1000 steps each, spread over the sets).
BENCHMARK(BM_ResidentMemoryOverAnEditingSession)
    ->ArgName("drags")
    ->Arg(6000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
