/*
 * Edits the title and look of one data set at a time, working on copies. The constructor copies
 * each set's title and attributes and builds the controls, then Load fills the controls from the
 * copy at index_. Store goes the other way: it checks the numbers first, then moves the controls'
 * values into that same copy, and WriteBack carries the copies over to the chart. Stepping goes
 * through StepThrough with index_ and count_, so index_ says which copy the controls stand for.
 */
#include "chart/DataSettingsDialog.h"

#include "chart/ColorControl.h"
#include "chart/DataSettingsIds.h"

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

namespace Id = DataSettingsId;

// The shape combo box lists the shapes in its own order.
constexpr int kShapeOfItem[5] = {0, 2, 3, 1, 4};

// Inverse of kShapeOfItem: shape 1 is found at position 3, so the combo box shows "Circle". A
// shape that is not in the table falls back to item 0, "No markers".
int ItemOfShape(int shape) {
    const auto* found = std::find(std::begin(kShapeOfItem), std::end(kShapeOfItem), shape);
    return found != std::end(kShapeOfItem) ? static_cast<int>(found - std::begin(kShapeOfItem)) : 0;
}

// Upper bound of both count fields. Store negates the total, which at this size stays well inside
// an int.
constexpr int kMaxMarkerCount = 1000000;
constexpr int kMaxMarkerSizeMm = 1000;

} // namespace

CDataSettingsDialog::CDataSettingsDialog(CXYChart& chart, int index, QWidget* parent)
    : CChartDialog(QStringLiteral("Data Settings"), parent), chart_(chart), count_(chart.DataCount()),
      index_(index) {
    // Both lists grow together, so one slot number indexes the title and the attributes of the
    // same set.
    for (int slot = 0; slot < count_; ++slot) {
        titles_.push_back(chart.DataTitle(slot));
        attributes_.push_back(chart.Attributes(slot));
    }

    QGroupBox* frame = MakeGroup(Id::Frame);
    auto* grid = new QGridLayout(frame);
    grid->addWidget(new QLabel(QStringLiteral("Title"), this), 0, 0);
    grid->addWidget(MakeEdit(Id::Title), 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Colour"), this), 1, 0);
    grid->addWidget(MakeSwatch(Id::Color), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Line size"), this), 2, 0);
    grid->addWidget(MakeEdit(Id::LineSize), 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Line style"), this), 3, 0);
    grid->addWidget(MakeCombo(Id::LineStyle, LineStyleItems()), 3, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Chart type"), this), 4, 0);
    grid->addWidget(MakeCombo(Id::ChartType, {QStringLiteral("Scatter"), QStringLiteral("Connected"),
                                              QStringLiteral("Histogram")}),
                    4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Markers"), this), 5, 0);
    grid->addWidget(MakeCombo(Id::MarkerShape,
                              {QStringLiteral("No markers"), QStringLiteral("Square"),
                               QStringLiteral("Triangle"), QStringLiteral("Circle"), QStringLiteral("X")}),
                    5, 1);
    grid->addWidget(new QLabel(QStringLiteral("Marker size (mm)"), this), 6, 0);
    grid->addWidget(MakeEdit(Id::MarkerSize), 6, 1);
    grid->addWidget(MakeCheck(Id::Filled, QStringLiteral("Filled")), 6, 2);
    grid->addWidget(MakeRadio(Id::EveryPoint, QStringLiteral("Every data point")), 7, 0, 1, 2);
    grid->addWidget(MakeRadio(Id::Every, QStringLiteral("Every")), 8, 0);
    grid->addWidget(MakeEdit(Id::EveryCount), 8, 1);
    grid->addWidget(new QLabel(QStringLiteral("data points"), this), 8, 2);
    grid->addWidget(MakeRadio(Id::Total, QStringLiteral("A total of")), 9, 0);
    grid->addWidget(MakeEdit(Id::TotalCount), 9, 1);
    grid->addWidget(new QLabel(QStringLiteral("markers"), this), 9, 2);

    // A button group is exclusive by default: checking one of the three clears the others, so Load
    // and Store can treat them as one choice.
    auto* frequency = new QButtonGroup(this);
    for (int id : {Id::EveryPoint, Id::Every, Id::Total})
        frequency->addButton(Control<QRadioButton>(id));
    // Typing a count chooses the way of marking it belongs to.
    connect(Control<QLineEdit>(Id::EveryCount), &QLineEdit::textEdited, this,
            [this] { SetChecked(Id::Every, true); });
    connect(Control<QLineEdit>(Id::TotalCount), &QLineEdit::textEdited, this,
            [this] { SetChecked(Id::Total, true); });

    FinishSteppingLayout(frame, Id::Previous, Id::Next,
                         [this](int delta) { StepThrough(index_, count_, delta); });
    // Load looks the controls up by id, so it has to come after the last of them has been made.
    Load();
}

void CDataSettingsDialog::Load() {
    // With no sets the group is disabled. Returning here also keeps std::clamp below from getting
    // an upper bound of -1, which is under its lower bound.
    if (count_ == 0) {
        Control(Id::Frame)->setEnabled(false);
        return;
    }
    // An index given out of range ends up on the nearest set, so the subscripts that follow are
    // valid.
    index_ = std::clamp(index_, 0, count_ - 1);
    const CDataAttributes& a = attributes_[static_cast<std::size_t>(index_)];
    Control<QGroupBox>(Id::Frame)->setTitle(QStringLiteral("Data set %1 of %2").arg(index_ + 1).arg(count_));
    Control<QLineEdit>(Id::Title)->setText(titles_[static_cast<std::size_t>(index_)]);
    Control<CColorControl>(Id::Color)->SetColor(a.color);
    SetInt(Id::LineSize, a.lineSize);
    Control<QComboBox>(Id::LineStyle)->setCurrentIndex(a.lineStyle);
    Control<QComboBox>(Id::ChartType)->setCurrentIndex(a.chartType);
    Control<QComboBox>(Id::MarkerShape)->setCurrentIndex(ItemOfShape(a.markerShape));
    // The field shows millimetres, the attribute holds tenths: 40 is shown as 4, and Store
    // multiplies by ten again.
    SetInt(Id::MarkerSize, a.markerSize / 10);
    SetChecked(Id::Filled, a.filledMarker);

    const int f = a.markerFrequency;
    // One signed number holds the way of marking: above 1 it means every f-th point, below 0 a
    // total of -f markers. With f = -25 the total field shows 25, the other field offers 10, and
    // "A total of" is chosen.
    SetInt(Id::EveryCount, f > 1 ? f : 10);
    SetInt(Id::TotalCount, f < 0 ? std::abs(f) : 10);
    SetChecked(f > 1 ? Id::Every : f < 0 ? Id::Total : Id::EveryPoint, true);
}

bool CDataSettingsDialog::Store() {
    if (count_ == 0)
        return true;
    // All four numbers are read before anything is stored, so a refused one leaves the copy as it
    // was. Both counts are checked, including the one whose button is off.
    const std::optional<int> lineSize = ReadInt(Id::LineSize, 0, 1000);
    if (!lineSize)
        return false;
    const std::optional<int> markerSize = ReadInt(Id::MarkerSize, 0, kMaxMarkerSizeMm);
    if (!markerSize)
        return false;
    const std::optional<int> every = ReadInt(Id::EveryCount, 0, kMaxMarkerCount);
    if (!every)
        return false;
    const std::optional<int> total = ReadInt(Id::TotalCount, 0, kMaxMarkerCount);
    if (!total)
        return false;

    CDataAttributes& a = attributes_[static_cast<std::size_t>(index_)];
    titles_[static_cast<std::size_t>(index_)] = Control<QLineEdit>(Id::Title)->text();
    a.color = Control<CColorControl>(Id::Color)->GetColor();
    a.lineSize = *lineSize;
    a.lineStyle = Control<QComboBox>(Id::LineStyle)->currentIndex();
    a.chartType = Control<QComboBox>(Id::ChartType)->currentIndex();
    // currentIndex() is -1 when a combo box has no selection; the clamp keeps the subscript inside
    // the five shapes.
    a.markerShape = kShapeOfItem[std::clamp(Control<QComboBox>(Id::MarkerShape)->currentIndex(), 0, 4)];
    a.markerSize = *markerSize * 10;
    a.filledMarker = IsChecked(Id::Filled);
    if (IsChecked(Id::EveryPoint))
        a.markerFrequency = 1;
    else if (IsChecked(Id::Every))
        a.markerFrequency = *every;
    else
        a.markerFrequency = -*total;
    return true;
}

void CDataSettingsDialog::WriteBack() {
    // Should the chart hold fewer sets now than when the copies were taken, the second test stops
    // before the slots that are gone.
    for (int slot = 0; slot < count_ && slot < chart_.DataCount(); ++slot) {
        chart_.SetDataTitle(slot, titles_[static_cast<std::size_t>(slot)]);
        chart_.Attributes(slot) = attributes_[static_cast<std::size_t>(slot)];
    }
}
