// Start-up cost of the editor (model, every page, first painted main window on
// the offscreen platform) and the cost of repainting one fader.
#include "app/SonalisApp.h"
#include "controls/BitmapResource.h"
#include "controls/BitmapSlider.h"
#include "pages/table/ProgramPages.h"
#include "ui/MainFrame.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>

#include "GuiBenchApp.h"

#include <benchmark/benchmark.h>

namespace {

void EnsureApplication() {
    EnsureGuiApplication();
}

// From nothing to a main window whose every pixel has been painted once.
void BM_StartupToFirstPaint(benchmark::State& state) {
    EnsureApplication();
    for (auto _ : state) {
        // Each start decodes its images anew, as a fresh process would.
        QPixmapCache::clear();
        sonalis::CSonalisApp app;
        CMainFrame frame(app, ProgramPages());
        frame.show();
        QApplication::processEvents();
        QImage image = frame.grab().toImage();
        benchmark::DoNotOptimize(image.constBits());
        frame.hide();
    }
}
BENCHMARK(BM_StartupToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10);

// One position change of a skinned vertical fader, painted.
void BM_SliderRepaint(benchmark::State& state) {
    EnsureApplication();
    CBitmapSlider slider;
    slider.SetBitmapChannel(BitmapId::ChannelVertical);
    slider.SetBitmapThumb(BitmapId::ThumbVertical);
    slider.SetVertical(true);
    slider.SetRange(-200, 200);
    slider.resize(slider.sizeHint().expandedTo(QSize(30, 120)));
    QImage target(slider.size(), QImage::Format_ARGB32_Premultiplied);
    int pos = -200;
    for (auto _ : state) {
        slider.SetPos(pos);
        pos = pos >= 200 ? -200 : pos + 1;
        slider.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_SliderRepaint)->Unit(benchmark::kMicrosecond);

} // namespace
