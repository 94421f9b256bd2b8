/*
 * Keeps a chart's data sets and axes, draws into a given rectangle and converts between screen
 * points and data values. Data sets fill the slots from 0 upward without gaps; a slot number can
 * change when another set is removed, while an id stays with its set. Drawing records the
 * rectangle in lastRect_, and both conversions rely on it, so they match the most recent drawing.
 * The chart owns its data and axes and hands out plain pointers to them.
 */
#include "chart/Chart.h"

#include "chart/AxisSettings.h"

#include <QPainter>

#include <cstdint>

CChart::CChart() {
    // -1 marks an unused slot, so DataId can answer for slots beyond the filled ones.
    dataIds_.fill(-1);
}

CChart::~CChart() = default;

int CChart::AddData(int extent1, int extent2, std::span<const int> values) {
    std::vector<double> converted(values.begin(), values.end());
    return AddData(extent1, extent2, std::span<const double>(converted));
}

int CChart::AddData(int extent1, int extent2, std::span<const double> values) {
    if (dataCount_ >= kMaxDataSets || extent1 < 0 || extent2 < 0)
        return -1;
    // Multiplied in 64 bits because two valid int extents can overflow an int: 50000 by 50000 is
    // 2500000000.
    const std::int64_t total = static_cast<std::int64_t>(extent1) * extent2;
    if (values.data() == nullptr || static_cast<std::int64_t>(values.size()) < total)
        return -1;
    const int slot = dataCount_;
    // Copies just the first `total` values; a longer span is accepted and its remainder ignored.
    data_[slot] = std::make_unique<CChartData>(
        extent1, extent2,
        std::vector<double>(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(total)));
    // RemoveData does not turn this counter back, so a removed set's id is not handed to the next
    // one added.
    dataIds_[slot] = nextId_++;
    dataTitles_[slot].clear();
    ++dataCount_;
    return dataIds_[slot];
}

// Swaps the values of a filled slot while its id and title stay. The size check has to come first,
// as Assign receives a bare pointer without a length.
bool CChart::ReplaceData(int slot, int extent1, int extent2, std::span<const double> values) {
    if (slot < 0 || slot >= dataCount_ || extent1 < 0 || extent2 < 0)
        return false;
    const std::int64_t total = static_cast<std::int64_t>(extent1) * extent2;
    if (values.data() == nullptr || static_cast<std::int64_t>(values.size()) < total)
        return false;
    data_[slot]->Assign(extent1, extent2, values.data());
    return true;
}

int CChart::DataId(int slot) const {
    return slot >= 0 && slot < kMaxDataSets ? dataIds_[slot] : -1;
}

// Searches only the filled slots, so asking for -1 does not find an unused one.
int CChart::SlotOfId(int id) const {
    for (int slot = 0; slot < dataCount_; ++slot)
        if (dataIds_[slot] == id)
            return slot;
    return -1;
}

const CChartData* CChart::Data(int slot) const {
    return slot >= 0 && slot < dataCount_ ? data_[slot].get() : nullptr;
}

QString CChart::DataTitle(int slot) const {
    return slot >= 0 && slot < kMaxDataSets ? dataTitles_[slot] : QString();
}

void CChart::SetDataTitle(int slot, const QString& text) {
    if (slot >= 0 && slot < dataCount_)
        dataTitles_[slot] = text;
}

bool CChart::RemoveData(int id) {
    const int slot = SlotOfId(id);
    if (slot < 0)
        return false;
    // Closes the gap by moving later sets down one slot. With ids 4, 5 and 6, removing 5 puts 6
    // into slot 1, so callers holding slot numbers must look them up again.
    for (int i = slot; i + 1 < dataCount_; ++i) {
        data_[i] = std::move(data_[i + 1]);
        dataIds_[i] = dataIds_[i + 1];
        dataTitles_[i] = dataTitles_[i + 1];
    }
    const int last = dataCount_ - 1;
    // When the last set is the one removed, the loop above does not run and this reset is what
    // frees it.
    data_[last].reset();
    dataIds_[last] = -1;
    dataTitles_[last].clear();
    --dataCount_;
    return true;
}

void CChart::ClearData() {
    // Each removal shifts the rest down, so slot 0 holds the next set until none is left.
    while (dataCount_ > 0)
        RemoveData(dataIds_[0]);
}

void CChart::ComputeRanges(int) {}

// Allows one axis per location. Asking for an occupied location resets that axis and returns the
// same pointer, discarding its settings.
CAxis* CChart::AddAxis(int location) {
    if (location < kAxisLeft || location > kAxisTop)
        return nullptr;
    if (CAxis* existing = AxisAt(location)) {
        existing->Reset();
        return existing;
    }
    if (axisCount_ >= kMaxAxes)
        return nullptr;
    axes_[axisCount_] = std::make_unique<CAxis>(location);
    return axes_[axisCount_++].get();
}

CAxis* CChart::Axis(int index) const {
    return index >= 0 && index < axisCount_ ? axes_[index].get() : nullptr;
}

CAxis* CChart::AxisAt(int location) const {
    for (int i = 0; i < axisCount_; ++i)
        if (axes_[i]->location == location)
            return axes_[i].get();
    return nullptr;
}

// The bottom axis takes precedence; the top one serves only when there is no bottom axis. YAxis
// prefers left over right in the same way.
CAxis* CChart::XAxis() const {
    CAxis* axis = AxisAt(kAxisBottom);
    return axis != nullptr ? axis : AxisAt(kAxisTop);
}

CAxis* CChart::YAxis() const {
    CAxis* axis = AxisAt(kAxisLeft);
    return axis != nullptr ? axis : AxisAt(kAxisRight);
}

void CChart::DrawChart(QPainter&, const CLogRect& drawRect, const CLogRect&) {
    // Normalized before it is kept, for the later conversions between points and values.
    lastRect_ = drawRect.normalized();
}

void CChart::OnDraw(QPainter& painter, const CLogRect& rect) {
    const CLogRect area = rect.normalized();
    if (area.isEmpty())
        return;
    // Straight into the target: a widget's painter already draws into Qt's
    // back buffer, so a second one would only add a copy of every pixel.
    // The area starts in the target's background colour, like a fresh window.
    painter.save();
    // Read before the reset below, since it is needed both to find the device rectangle and to
    // restore logical coordinates for DrawChart.
    const QTransform logical = painter.worldTransform();
    const QRect device = logical.mapRect(QRect(area.left, area.bottom, area.width(), area.height()));
    painter.resetTransform();
    // Intersecting keeps any clip the caller had set, so a partial repaint stays partial.
    painter.setClipRect(device, Qt::IntersectClip);
    // A fully transparent background is not painted, which leaves the target's existing pixels in
    // place.
    if (painter.background().color().alpha() != 0)
        painter.fillRect(device, painter.background().color());
    painter.setTransform(logical);
    DrawChart(painter, area, area);
    painter.restore();
}

CLogRect CChart::GetPlotRect(const CLogRect& drawRect) const {
    return drawRect.normalized();
}

namespace {

// Both axes of a conversion, when each has a range with width.
bool ConversionAxes(const CChart& chart, const CAxis*& xAxis, const CAxis*& yAxis) {
    // Both pointers are set even when the result is false. Equal range ends are refused because
    // such an axis cannot tell values apart; a new axis, with 0 to 0, is refused until it gets a
    // range.
    xAxis = chart.XAxis();
    yAxis = chart.YAxis();
    return xAxis != nullptr && yAxis != nullptr && xAxis->rangeMax != xAxis->rangeMin &&
           yAxis->rangeMax != yAxis->rangeMin;
}

} // namespace

// On failure x and y are left unchanged.
bool CChart::ScreenToData(QPoint point, double& x, double& y) const {
    const CAxis* xAxis = nullptr;
    const CAxis* yAxis = nullptr;
    if (!ConversionAxes(*this, xAxis, yAxis))
        return false;
    const CLogRect plot = GetPlotRect(lastRect_);
    x = xAxis->ValueAt(point.x(), plot);
    y = yAxis->ValueAt(point.y(), plot);
    return true;
}

bool CChart::DataToScreen(double x, double y, QPoint& point) const {
    const CAxis* xAxis = nullptr;
    const CAxis* yAxis = nullptr;
    if (!ConversionAxes(*this, xAxis, yAxis))
        return false;
    const CLogRect plot = GetPlotRect(lastRect_);
    // Position gives fractional logical units, which ToLogical turns into the whole coordinates a
    // QPoint needs.
    point = QPoint(chart::ToLogical(xAxis->Position(x, plot)), chart::ToLogical(yAxis->Position(y, plot)));
    return true;
}

int CChart::AxisSettings(int index, QWidget* parent) {
    if (index < 0 || index >= axisCount_)
        return 0;
    // Runs modally on the stack and holds a reference to this chart, so the chart must outlive the
    // exec call. The result is 1 only when the dialog was accepted.
    CAxisSettings dialog(*this, index, parent);
    return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

// Opens nothing and returns 0, the value AxisSettings gives for a dialog that was not accepted.
int CChart::DataSettings(int, QWidget*) {
    return 0;
}

int CChart::PlotSettings(QWidget*) {
    return 0;
}

int CChart::InteractiveMenu(QMenu*, QWidget*, QPoint) {
    return kUnchanged;
}

void CChart::BuildMenu(QMenu&) const {}

int CChart::MenuCommand(int, QWidget*) {
    return kUnchanged;
}
