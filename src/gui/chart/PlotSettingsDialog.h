#pragma once
// "XY Plot Settings": title, colours, grids and the plotted ranges of a chart.
// Nothing reaches the chart before OK.
#include "chart/ChartDialog.h"

class CXYChart;

class CPlotSettingsDialog : public CChartDialog {
    Q_OBJECT

public:
    CPlotSettingsDialog(CXYChart& chart, QWidget* parent = nullptr);

private:
    void Load() override;
    bool Store() override;

    CXYChart& chart_;
    CFontDescription titleFont_;
};
