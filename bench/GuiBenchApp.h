#pragma once
// The one QApplication of a GUI benchmark program, on the offscreen platform
// unless the caller chose another.
#include "controls/BitmapSlider.h"

#include <QApplication>
#include <QEvent>

#include <benchmark/benchmark.h>

inline bool EnsureGuiApplication() {
    static int argc = 1;
    static char name[] = "sonalis-bench";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() != nullptr)
        return false;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
    return true;
}

// Counts the paints of a window, so a figure is known to include its drawing.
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

// Each iteration: one `moving` of `slider` as a drag reports it (queued to
// `page`), then the repaint of `plot`; positions run from `low` to `high` in `step`s.
// `moveThumb` false leaves the slider's own repaint out, so the figure is the page's work alone.
inline void RunSliderDragSteps(benchmark::State& state, CBitmapSlider* slider, QObject* page, QWidget* plot,
                               int low, int high, int step, bool moveThumb = true) {
    QApplication::processEvents();
    PaintCounter counter;
    plot->installEventFilter(&counter);
    int position = low;
    for (auto _ : state) {
        if (moveThumb)
            slider->SetPos(position);
        emit slider->moving(position);
        QCoreApplication::sendPostedEvents(page);
        QApplication::processEvents(); // the chart area's repaint
        position = position >= high ? low : position + step;
    }
    plot->removeEventFilter(&counter);
    state.counters["plot paints per step"] =
        benchmark::Counter(static_cast<double>(counter.paints) / static_cast<double>(state.iterations()));
}
