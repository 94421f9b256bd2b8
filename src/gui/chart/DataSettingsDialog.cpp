#include "chart/DataSettingsDialog.h"

#include "chart/ColorControl.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cstdlib>

namespace {

enum : int {
    kTitle = 11036,
    kColor = 11038,
    kMarkerSize = 11043,
    kEveryPoint = 11044,
    kEvery = 11045,
    kEveryCount = 11046,
    kTotal = 11047,
    kTotalCount = 11048,
    kMarkerShape = 11050,
    kChartType = 11051,
    kNext = 11052,
    kPrevious = 11053,
    kFrame = 11054,
    kLineSize = 11058,
    kFilled = 50000,
    kLineStyle = 50001,
};

// The shape combo box lists the shapes in its own order.
constexpr int kShapeOfItem[5] = {0, 2, 3, 1, 4};

int ItemOfShape(int shape) {
    const auto* found = std::find(std::begin(kShapeOfItem), std::end(kShapeOfItem), shape);
    return found != std::end(kShapeOfItem) ? static_cast<int>(found - std::begin(kShapeOfItem)) : 0;
}

constexpr int kMaxMarkerCount = 1000000;
constexpr int kMaxMarkerSizeMm = 1000;

} // namespace

CDataSettingsDialog::CDataSettingsDialog(CXYChart& chart, int index, QWidget* parent)
    : CChartDialog(QStringLiteral("Data Settings"), parent), m_chart(chart), m_count(chart.DataCount()),
      m_index(index) {
    for (int slot = 0; slot < m_count; ++slot) {
        m_titles.push_back(chart.DataTitle(slot));
        m_attributes.push_back(chart.Attributes(slot));
    }

    QGroupBox* frame = MakeGroup(kFrame);
    auto* grid = new QGridLayout(frame);
    grid->addWidget(new QLabel(QStringLiteral("Title"), this), 0, 0);
    grid->addWidget(MakeEdit(kTitle), 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Colour"), this), 1, 0);
    grid->addWidget(MakeSwatch(kColor), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Line size"), this), 2, 0);
    grid->addWidget(MakeEdit(kLineSize), 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Line style"), this), 3, 0);
    grid->addWidget(MakeCombo(kLineStyle, LineStyleItems()), 3, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Chart type"), this), 4, 0);
    grid->addWidget(MakeCombo(kChartType, {QStringLiteral("Scatter"), QStringLiteral("Connected"),
                                           QStringLiteral("Histogram")}),
                    4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Markers"), this), 5, 0);
    grid->addWidget(
        MakeCombo(kMarkerShape, {QStringLiteral("No markers"), QStringLiteral("Square"),
                                 QStringLiteral("Triangle"), QStringLiteral("Circle"), QStringLiteral("X")}),
        5, 1);
    grid->addWidget(new QLabel(QStringLiteral("Marker size (mm)"), this), 6, 0);
    grid->addWidget(MakeEdit(kMarkerSize), 6, 1);
    grid->addWidget(MakeCheck(kFilled, QStringLiteral("Filled")), 6, 2);
    grid->addWidget(MakeRadio(kEveryPoint, QStringLiteral("Every data point")), 7, 0, 1, 2);
    grid->addWidget(MakeRadio(kEvery, QStringLiteral("Every")), 8, 0);
    grid->addWidget(MakeEdit(kEveryCount), 8, 1);
    grid->addWidget(new QLabel(QStringLiteral("data points"), this), 8, 2);
    grid->addWidget(MakeRadio(kTotal, QStringLiteral("A total of")), 9, 0);
    grid->addWidget(MakeEdit(kTotalCount), 9, 1);
    grid->addWidget(new QLabel(QStringLiteral("markers"), this), 9, 2);

    auto* frequency = new QButtonGroup(this);
    for (int id : {kEveryPoint, kEvery, kTotal})
        frequency->addButton(Control<QRadioButton>(id));
    // Typing a count chooses the way of marking it belongs to.
    connect(Control<QLineEdit>(kEveryCount), &QLineEdit::textEdited, this,
            [this] { SetChecked(kEvery, true); });
    connect(Control<QLineEdit>(kTotalCount), &QLineEdit::textEdited, this,
            [this] { SetChecked(kTotal, true); });

    FinishSteppingLayout(frame, kPrevious, kNext,
                         [this](int delta) { StepThrough(m_index, m_count, delta); });
    Load();
}

void CDataSettingsDialog::Load() {
    if (m_count == 0) {
        Control(kFrame)->setEnabled(false);
        return;
    }
    m_index = std::clamp(m_index, 0, m_count - 1);
    const CDataAttributes& a = m_attributes[static_cast<std::size_t>(m_index)];
    Control<QGroupBox>(kFrame)->setTitle(QStringLiteral("Data set %1 of %2").arg(m_index + 1).arg(m_count));
    Control<QLineEdit>(kTitle)->setText(m_titles[static_cast<std::size_t>(m_index)]);
    Control<CColorControl>(kColor)->SetColor(a.color);
    SetInt(kLineSize, a.lineSize);
    Control<QComboBox>(kLineStyle)->setCurrentIndex(a.lineStyle);
    Control<QComboBox>(kChartType)->setCurrentIndex(a.chartType);
    Control<QComboBox>(kMarkerShape)->setCurrentIndex(ItemOfShape(a.markerShape));
    SetInt(kMarkerSize, a.markerSize / 10);
    SetChecked(kFilled, a.filledMarker);

    const int f = a.markerFrequency;
    SetInt(kEveryCount, f > 1 ? f : 10);
    SetInt(kTotalCount, f < 0 ? std::abs(f) : 10);
    SetChecked(f > 1 ? kEvery : f < 0 ? kTotal : kEveryPoint, true);
}

bool CDataSettingsDialog::Store() {
    if (m_count == 0)
        return true;
    const std::optional<int> lineSize = ReadInt(kLineSize, 0, 1000);
    if (!lineSize)
        return false;
    const std::optional<int> markerSize = ReadInt(kMarkerSize, 0, kMaxMarkerSizeMm);
    if (!markerSize)
        return false;
    const std::optional<int> every = ReadInt(kEveryCount, 0, kMaxMarkerCount);
    if (!every)
        return false;
    const std::optional<int> total = ReadInt(kTotalCount, 0, kMaxMarkerCount);
    if (!total)
        return false;

    CDataAttributes& a = m_attributes[static_cast<std::size_t>(m_index)];
    m_titles[static_cast<std::size_t>(m_index)] = Control<QLineEdit>(kTitle)->text();
    a.color = Control<CColorControl>(kColor)->GetColor();
    a.lineSize = *lineSize;
    a.lineStyle = Control<QComboBox>(kLineStyle)->currentIndex();
    a.chartType = Control<QComboBox>(kChartType)->currentIndex();
    a.markerShape = kShapeOfItem[std::clamp(Control<QComboBox>(kMarkerShape)->currentIndex(), 0, 4)];
    a.markerSize = *markerSize * 10;
    a.filledMarker = IsChecked(kFilled);
    if (IsChecked(kEveryPoint))
        a.markerFrequency = 1;
    else if (IsChecked(kEvery))
        a.markerFrequency = *every;
    else
        a.markerFrequency = -*total;
    return true;
}

void CDataSettingsDialog::WriteBack() {
    for (int slot = 0; slot < m_count && slot < m_chart.DataCount(); ++slot) {
        m_chart.SetDataTitle(slot, m_titles[static_cast<std::size_t>(slot)]);
        m_chart.Attributes(slot) = m_attributes[static_cast<std::size_t>(slot)];
    }
}
