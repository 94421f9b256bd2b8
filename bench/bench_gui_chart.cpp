// Drawing the response chart: one 1000-point curve into a 1000 x 500 image,
// as the plot window redraws it for every slider message; and a whole slider
// step of the model with the plot window's redraw.
#include "app/Defaults.h"
#include "app/SonalisApp.h"
#include "chart/XYChart.h"
#include "ui/PlotDlg.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "GuiBenchApp.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

void EnsureApplication() {
    EnsureGuiApplication();
}

// The plot window's chart: level axis -40..25 dB, log frequency axis 20 Hz..20 kHz, grids and title.
void SetUp(CXYChart& chart) {
    chart.title = QStringLiteral("OutputEQ Graph");
    chart.titleFont.size = 14;
    chart.majorHorizontalGrids = chart.majorVerticalGrids = chart.minorVerticalGrids = true;
    CAxis* level = chart.AddAxis(kAxisLeft);
    level->rangeMin = -40;
    level->rangeMax = 25;
    level->userRange = true;
    level->majorTicks = 3;
    level->title = QStringLiteral("dB");
    level->titleFont.size = 10;
    CAxis* frequency = chart.AddAxis(kAxisBottom);
    frequency->rangeMin = 20;
    frequency->rangeMax = 20000;
    frequency->userRange = true;
    frequency->majorTicks = 9;
    frequency->title = QStringLiteral("Frequency (Hz)");
    frequency->titleFont.size = 12;
    frequency->SetLogarithmic(true);
}

std::vector<double> Curve(double phase) {
    std::vector<double> values(2000);
    for (int k = 0; k < 1000; ++k) {
        values[k] = 20.0 * std::pow(1000.0, k / 999.0);
        values[1000 + k] = 12.0 * std::sin(k / 90.0 + phase);
    }
    return values;
}

void ShowCurve(CXYChart& chart, const std::vector<double>& values) {
    chart.ClearData();
    const int id = chart.AddData(2, 1000, values);
    chart.ComputeRanges(-1);
    const int slot = chart.SlotOfId(id);
    chart.SetDataDefaults(slot);
    chart.Attributes(slot).color = QColor(28, 134, 238);
    chart.Attributes(slot).lineSize = 3;
}

void Draw(CXYChart& chart, QImage& image) {
    QPainter painter(&image);
    painter.setBackground(QColor(40, 40, 40));
    painter.setTransform(chart::LogicalTransform());
    chart.OnDraw(painter, CLogRect::ForPixels(image.size()));
}

// A redraw of the same curve: the steady state while nothing changes but the window asks to paint.
void BM_ChartRedraw(benchmark::State& state) {
    EnsureApplication();
    CXYChart chart;
    SetUp(chart);
    ShowCurve(chart, Curve(0));
    QImage image(1000, 500, QImage::Format_RGB32);
    for (auto _ : state) {
        Draw(chart, image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ChartRedraw)->Unit(benchmark::kMillisecond);

// A new curve each time, as during a slider drag: replace the data set, then draw.
void BM_ChartNewCurveAndDraw(benchmark::State& state) {
    EnsureApplication();
    CXYChart chart;
    SetUp(chart);
    const std::vector<double> curves[2] = {Curve(0), Curve(1)};
    QImage image(1000, 500, QImage::Format_RGB32);
    int i = 0;
    for (auto _ : state) {
        ShowCurve(chart, curves[i++ & 1]);
        Draw(chart, image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ChartNewCurveAndDraw)->Unit(benchmark::kMillisecond);

// The worst case: the look changes every time (as while the window is resized),
// so the axes and grid are drawn again too.
void BM_ChartDrawEverythingAnew(benchmark::State& state) {
    EnsureApplication();
    CXYChart chart;
    SetUp(chart);
    ShowCurve(chart, Curve(0));
    QImage image(1000, 500, QImage::Format_RGB32);
    int i = 0;
    for (auto _ : state) {
        chart.frameColor = (i++ & 1) != 0 ? QColor(255, 255, 255) : QColor(250, 250, 250);
        Draw(chart, image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ChartDrawEverythingAnew)->Unit(benchmark::kMillisecond);

// One step of a slider drag on the input page: the model redesigns a band,
// computes the 13-section response and hands it to the plot window, which
// draws its chart area (1000 x 500 pixels).
void BM_PlotWindowSliderStep(benchmark::State& state) {
    EnsureApplication();
    sonalis::CSonalisApp app;
    sonalis::ParameterSet defaults = app.current();
    sonalis::WriteInputDefaults(defaults);
    app.ReplaceSet(app.currentSet(), defaults);
    for (int band = 0; band < sonalis::kInputFilterCount; ++band)
        app.SetInputFilterGain(band, 0.0f, sonalis::Notify::Quiet);
    CPlotDlg plot;
    app.SetCurveSink(&plot.curveSink());
    plot.ShowForTab(0);
    plot.resize(plot.width() - plot.chartArea().width() + 1000, 500);
    QImage image(plot.size(), QImage::Format_RGB32);
    const QRegion chartArea(plot.chartArea());
    int step = 0;
    for (auto _ : state) {
        app.SetInputFilterGain(4, static_cast<float>(step++ % 24 - 12), sonalis::Notify::Quiet);
        QPainter painter(&image);
        plot.render(&painter, QPoint(), chartArea, QWidget::DrawWindowBackground);
        benchmark::DoNotOptimize(image.constBits());
    }
    if (plot.chart().DataCount() != 1)
        state.SkipWithError("the model's curve did not reach the plot window");
    app.SetCurveSink(nullptr);
}
BENCHMARK(BM_PlotWindowSliderStep)->Unit(benchmark::kMillisecond);

} // namespace
