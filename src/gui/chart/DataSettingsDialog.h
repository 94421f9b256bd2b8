#pragma once
// "Data Settings": the title and look of one data set at a time, on copies of
// every data set's title and attributes that only OK writes back.
#include "chart/ChartDialog.h"
#include "chart/XYChart.h"

#include <vector>

class CDataSettingsDialog : public CChartDialog {
    Q_OBJECT

public:
    CDataSettingsDialog(CXYChart& chart, int index, QWidget* parent = nullptr);

    int CurrentIndex() const { return index_; }

private:
    void Load() override;
    bool Store() override;
    void WriteBack() override;

    CXYChart& chart_;
    int count_ = 0;
    std::vector<QString> titles_;
    std::vector<CDataAttributes> attributes_;
    int index_ = 0;
};
