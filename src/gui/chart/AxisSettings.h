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

    int CurrentIndex() const { return m_index; }
    const CAxis& Copy(int index) const { return m_copies[static_cast<std::size_t>(index)]; }

private:
    void Load() override;
    bool Store() override;
    void WriteBack() override;

    CChart& m_chart;
    std::vector<CAxis> m_copies;
    int m_index = 0;
    QGroupBox* m_frame = nullptr;
};
