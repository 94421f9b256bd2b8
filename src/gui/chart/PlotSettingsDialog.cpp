#include "chart/PlotSettingsDialog.h"

#include "chart/ColorControl.h"
#include "chart/XYChart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace {

enum : int {
    kXMin = 11001,
    kXMax = 11002,
    kYMin = 11003,
    kYMax = 11004,
    kXAuto = 11005,
    kYAuto = 11006,
    kMajorHorizontal = 11007,
    kMinorHorizontal = 11008,
    kMajorVertical = 11009,
    kMinorVertical = 11010,
    kMajorColor = 11011,
    kMinorColor = 11013,
    kTitleColor = 11015,
    kTitle = 11016,
    kTitleFontText = 11017,
    kTitleFontButton = 11018,
    kBackground = 11019,
    kBorder = 11020,
    kMajorSize = 11057,
    kMinorSize = 11058,
    kMajorStyle = 50002,
    kMinorStyle = 50003,
};

} // namespace

CPlotSettingsDialog::CPlotSettingsDialog(CXYChart& chart, QWidget* parent)
    : CChartDialog(QStringLiteral("XY Plot Settings"), parent), m_chart(chart) {
    auto* gridBox = new QGroupBox(QStringLiteral("Grids"), this);
    auto* grids = new QGridLayout(gridBox);
    grids->addWidget(MakeCheck(kMajorHorizontal, QStringLiteral("Major horizontal")), 0, 0);
    grids->addWidget(MakeCheck(kMajorVertical, QStringLiteral("Major vertical")), 1, 0);
    grids->addWidget(MakeCheck(kMinorHorizontal, QStringLiteral("Minor horizontal")), 0, 1);
    grids->addWidget(MakeCheck(kMinorVertical, QStringLiteral("Minor vertical")), 1, 1);
    grids->addWidget(new QLabel(QStringLiteral("Major colour"), this), 2, 0);
    grids->addWidget(MakeSwatch(kMajorColor), 2, 1);
    grids->addWidget(new QLabel(QStringLiteral("Minor colour"), this), 3, 0);
    grids->addWidget(MakeSwatch(kMinorColor), 3, 1);
    grids->addWidget(new QLabel(QStringLiteral("Major size"), this), 4, 0);
    grids->addWidget(MakeEdit(kMajorSize), 4, 1);
    grids->addWidget(new QLabel(QStringLiteral("Minor size"), this), 5, 0);
    grids->addWidget(MakeEdit(kMinorSize), 5, 1);
    grids->addWidget(new QLabel(QStringLiteral("Major style"), this), 6, 0);
    grids->addWidget(MakeCombo(kMajorStyle, LineStyleItems()), 6, 1);
    grids->addWidget(new QLabel(QStringLiteral("Minor style"), this), 7, 0);
    grids->addWidget(MakeCombo(kMinorStyle, LineStyleItems()), 7, 1);

    auto* titleBox = new QGroupBox(QStringLiteral("Title and colours"), this);
    auto* titles = new QGridLayout(titleBox);
    titles->addWidget(new QLabel(QStringLiteral("Title"), this), 0, 0);
    titles->addWidget(MakeEdit(kTitle), 0, 1, 1, 2);
    AddFontChooser(titles, 1, QStringLiteral("Title font"), kTitleFontText, kTitleFontButton,
                   [this]() -> CFontDescription& { return m_titleFont; });
    titles->addWidget(new QLabel(QStringLiteral("Title colour"), this), 2, 0);
    titles->addWidget(MakeSwatch(kTitleColor), 2, 1);
    titles->addWidget(new QLabel(QStringLiteral("Background"), this), 3, 0);
    titles->addWidget(MakeSwatch(kBackground), 3, 1);
    titles->addWidget(new QLabel(QStringLiteral("Border"), this), 4, 0);
    titles->addWidget(MakeSwatch(kBorder), 4, 1);

    auto* rangeBox = new QGroupBox(QStringLiteral("Ranges"), this);
    auto* ranges = new QGridLayout(rangeBox);
    ranges->addWidget(new QLabel(QStringLiteral("Minimum"), this), 0, 1);
    ranges->addWidget(new QLabel(QStringLiteral("Maximum"), this), 0, 2);
    ranges->addWidget(new QLabel(QStringLiteral("X"), this), 1, 0);
    ranges->addWidget(MakeEdit(kXMin), 1, 1);
    ranges->addWidget(MakeEdit(kXMax), 1, 2);
    ranges->addWidget(MakeCheck(kXAuto, QStringLiteral("Auto")), 1, 3);
    ranges->addWidget(new QLabel(QStringLiteral("Y"), this), 2, 0);
    ranges->addWidget(MakeEdit(kYMin), 2, 1);
    ranges->addWidget(MakeEdit(kYMax), 2, 2);
    ranges->addWidget(MakeCheck(kYAuto, QStringLiteral("Auto")), 2, 3);
    // Typing a range means the range is no longer automatic.
    for (int id : {kXMin, kXMax})
        connect(Control<QLineEdit>(id), &QLineEdit::textEdited, this, [this] { SetChecked(kXAuto, false); });
    for (int id : {kYMin, kYMax})
        connect(Control<QLineEdit>(id), &QLineEdit::textEdited, this, [this] { SetChecked(kYAuto, false); });

    auto* content = new QGridLayout;
    content->addWidget(gridBox, 0, 0, 2, 1);
    content->addWidget(titleBox, 0, 1);
    content->addWidget(rangeBox, 1, 1);
    FinishLayout(content);
    Load();
}

void CPlotSettingsDialog::Load() {
    const CXYChart& c = m_chart;
    SetChecked(kMajorHorizontal, c.majorHorizontalGrids);
    SetChecked(kMajorVertical, c.majorVerticalGrids);
    SetChecked(kMinorHorizontal, c.minorHorizontalGrids);
    SetChecked(kMinorVertical, c.minorVerticalGrids);
    Control<CColorControl>(kMajorColor)->SetColor(c.majorGridColor);
    Control<CColorControl>(kMinorColor)->SetColor(c.minorGridColor);
    SetInt(kMajorSize, c.majorGridWidth);
    SetInt(kMinorSize, c.minorGridWidth);
    Control<QComboBox>(kMajorStyle)->setCurrentIndex(c.majorGridStyle);
    Control<QComboBox>(kMinorStyle)->setCurrentIndex(c.minorGridStyle);
    Control<QLineEdit>(kTitle)->setText(c.title);
    m_titleFont = c.titleFont;
    RefreshFontText(kTitleFontText, m_titleFont);
    Control<CColorControl>(kTitleColor)->SetColor(c.titleColor);
    Control<CColorControl>(kBackground)->SetColor(c.plotBackgroundColor);
    Control<CColorControl>(kBorder)->SetColor(c.frameColor);

    // The ranges the chart would plot now.
    m_chart.SetupRanges();
    auto range = [this](const CAxis* axis, int minId, int maxId, int autoId) {
        for (int id : {minId, maxId, autoId})
            Control(id)->setEnabled(axis != nullptr);
        if (axis == nullptr)
            return;
        SetFloat(minId, axis->rangeMin);
        SetFloat(maxId, axis->rangeMax);
        SetChecked(autoId, !axis->userRange);
    };
    range(c.XAxis(), kXMin, kXMax, kXAuto);
    range(c.YAxis(), kYMin, kYMax, kYAuto);
}

bool CPlotSettingsDialog::Store() {
    const std::optional<int> majorSize = ReadInt(kMajorSize, 0, 1000);
    if (!majorSize)
        return false;
    const std::optional<int> minorSize = ReadInt(kMinorSize, 0, 1000);
    if (!minorSize)
        return false;
    std::optional<float> values[4];
    const int rangeIds[4] = {kXMin, kXMax, kYMin, kYMax};
    CAxis* axes[2] = {m_chart.XAxis(), m_chart.YAxis()};
    for (int i = 0; i < 4; ++i) {
        if (axes[i / 2] == nullptr)
            continue;
        values[i] = ReadFloat(rangeIds[i]);
        if (!values[i])
            return false;
    }

    CXYChart& c = m_chart;
    c.majorHorizontalGrids = IsChecked(kMajorHorizontal);
    c.majorVerticalGrids = IsChecked(kMajorVertical);
    c.minorHorizontalGrids = IsChecked(kMinorHorizontal);
    c.minorVerticalGrids = IsChecked(kMinorVertical);
    c.majorGridColor = Control<CColorControl>(kMajorColor)->GetColor();
    c.minorGridColor = Control<CColorControl>(kMinorColor)->GetColor();
    c.majorGridWidth = *majorSize;
    c.minorGridWidth = *minorSize;
    c.majorGridStyle = Control<QComboBox>(kMajorStyle)->currentIndex();
    c.minorGridStyle = Control<QComboBox>(kMinorStyle)->currentIndex();
    c.title = Control<QLineEdit>(kTitle)->text();
    c.titleFont = m_titleFont;
    c.titleColor = Control<CColorControl>(kTitleColor)->GetColor();
    c.plotBackgroundColor = Control<CColorControl>(kBackground)->GetColor();
    c.frameColor = Control<CColorControl>(kBorder)->GetColor();
    const int autoIds[2] = {kXAuto, kYAuto};
    for (int i = 0; i < 2; ++i) {
        CAxis* axis = axes[i];
        if (axis == nullptr)
            continue;
        if (IsChecked(autoIds[i])) {
            axis->userRange = false;
        } else {
            axis->SetUserRange(*values[2 * i], *values[2 * i + 1]);
        }
    }
    return true;
}
