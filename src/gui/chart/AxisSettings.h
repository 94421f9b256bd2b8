#pragma once
// "Axis Settings": one axis at a time, on copies of all the chart's axes that
// only OK writes back.
#include "chart/Axis.h"
#include "chart/ChartDialog.h"

#include <vector>

class CChart;
class QGroupBox;

class CAxisSettings : public CChartDialog {
    Q_OBJECT

public:
    CAxisSettings(CChart& chart, int index, QWidget* parent = nullptr);

    int CurrentIndex() const { return index_; }
    const CAxis& Copy(int index) const { return copies_[static_cast<std::size_t>(index)]; }

private:
    void Load() override;
    bool Store() override;
    void WriteBack() override;

    CChart& chart_;
    std::vector<CAxis> copies_;
    int index_ = 0;
    QGroupBox* frame_ = nullptr;
};
