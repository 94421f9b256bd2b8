/*
 * Keeps a chart's data sets and axes in fixed arrays filled from the front, with a count for each,
 * and converts between logical points and data values. A data set has a slot, which shifts when an
 * earlier set is removed, and an id, which does not, so callers that hold on to a set go through
 * SlotOfId. Drawing here only prepares the background and records the rectangle; the conversions
 * then work from that recorded rectangle and so describe the last drawing. Ranges, the menu and
 * the data and plot dialogs do nothing at this level.
 */
#include "chart/Chart.h"

#include "chart/AxisSettings.h"

#include <QPainter>

#include <cstdint>

CChart::CChart() {
    // DataId may be asked about unused slots too, so they must hold -1 rather than an
    // indeterminate int.
    m_dataIds.fill(-1);
}

CChart::~CChart() = default;

int CChart::AddData(int extent1, int extent2, std::span<const int> values) {
    std::vector<double> converted(values.begin(), values.end());
    return AddData(extent1, extent2, std::span<const double>(converted));
}

int CChart::AddData(int extent1, int extent2, std::span<const double> values) {
    if (m_dataCount >= kMaxDataSets || extent1 < 0 || extent2 < 0)
        return -1;
    // The product is taken in 64 bits: extents of 50000 x 50000 give 2500000000, which an int
    // cannot hold.
    const std::int64_t total = static_cast<std::int64_t>(extent1) * extent2;
    if (values.data() == nullptr || static_cast<std::int64_t>(values.size()) < total)
        return -1;
    const int slot = m_dataCount;
    // Only the first `total` values are copied: a 2 x 3 set given 8 numbers keeps 6. An extent of
    // 0 with a non-null pointer is accepted as an empty set.
    m_data[slot] = std::make_unique<CChartData>(
        extent1, extent2,
        std::vector<double>(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(total)));
    m_dataIds[slot] = m_nextId++;
    m_dataTitles[slot].clear();
    ++m_dataCount;
    return m_dataIds[slot];
}

bool CChart::ReplaceData(int slot, int extent1, int extent2, std::span<const double> values) {
    if (slot < 0 || slot >= m_dataCount || extent1 < 0 || extent2 < 0)
        return false;
    const std::int64_t total = static_cast<std::int64_t>(extent1) * extent2;
    if (values.data() == nullptr || static_cast<std::int64_t>(values.size()) < total)
        return false;
    // The CChartData object itself stays, so pointers obtained from Data() remain valid, while its
    // new revision tells users that the numbers changed.
    m_data[slot]->Assign(extent1, extent2, values.data());
    return true;
}

int CChart::DataId(int slot) const {
    return slot >= 0 && slot < kMaxDataSets ? m_dataIds[slot] : -1;
}

int CChart::SlotOfId(int id) const {
    for (int slot = 0; slot < m_dataCount; ++slot)
        if (m_dataIds[slot] == id)
            return slot;
    return -1;
}

const CChartData* CChart::Data(int slot) const {
    return slot >= 0 && slot < m_dataCount ? m_data[slot].get() : nullptr;
}

QString CChart::DataTitle(int slot) const {
    return slot >= 0 && slot < kMaxDataSets ? m_dataTitles[slot] : QString();
}

void CChart::SetDataTitle(int slot, const QString& text) {
    if (slot >= 0 && slot < m_dataCount)
        m_dataTitles[slot] = text;
}

bool CChart::RemoveData(int id) {
    const int slot = SlotOfId(id);
    if (slot < 0)
        return false;
    // The first move destroys the removed set; the others change slot but keep their objects.
    // Removing id 2 from ids 1, 2, 3 leaves 1, 3, -1.
    for (int i = slot; i + 1 < m_dataCount; ++i) {
        m_data[i] = std::move(m_data[i + 1]);
        m_dataIds[i] = m_dataIds[i + 1];
        m_dataTitles[i] = m_dataTitles[i + 1];
    }
    const int last = m_dataCount - 1;
    m_data[last].reset();
    m_dataIds[last] = -1;
    m_dataTitles[last].clear();
    --m_dataCount;
    return true;
}

// Goes through the virtual RemoveData, so an override sees each removal. Ids are not restarted
// afterwards.
void CChart::ClearData() {
    while (m_dataCount > 0)
        RemoveData(m_dataIds[0]);
}

void CChart::ComputeRanges(int) {}

CAxis* CChart::AddAxis(int location) {
    if (location < kAxisLeft || location > kAxisTop)
        return nullptr;
    // Looked up before the capacity check, so an existing axis can be set up again even when the
    // chart is full. Its pointer and index stay the same; an index follows the order of creation,
    // not the location.
    if (CAxis* existing = AxisAt(location)) {
        existing->Reset();
        return existing;
    }
    if (m_axisCount >= kMaxAxes)
        return nullptr;
    m_axes[m_axisCount] = std::make_unique<CAxis>(location);
    return m_axes[m_axisCount++].get();
}

CAxis* CChart::Axis(int index) const {
    return index >= 0 && index < m_axisCount ? m_axes[index].get() : nullptr;
}

CAxis* CChart::AxisAt(int location) const {
    for (int i = 0; i < m_axisCount; ++i)
        if (m_axes[i]->location == location)
            return m_axes[i].get();
    return nullptr;
}

CAxis* CChart::XAxis() const {
    CAxis* axis = AxisAt(kAxisBottom);
    return axis != nullptr ? axis : AxisAt(kAxisTop);
}

CAxis* CChart::YAxis() const {
    CAxis* axis = AxisAt(kAxisLeft);
    return axis != nullptr ? axis : AxisAt(kAxisRight);
}

void CChart::DrawChart(QPainter&, const CLogRect& drawRect, const CLogRect&) {
    // ScreenToData and DataToScreen read this rectangle, so an override that relies on them has to
    // record it as well.
    m_lastRect = drawRect.normalized();
}

void CChart::OnDraw(QPainter& painter, const CLogRect& rect) {
    const CLogRect area = rect.normalized();
    if (area.isEmpty())
        return;
    // Straight into the target: a widget's painter already draws into Qt's
    // back buffer, so a second one would only add a copy of every pixel.
    // The area starts in the target's background colour, like a fresh window.
    painter.save();
    const QTransform logical = painter.worldTransform();
    // The QRect starts at bottom because its height extends towards larger y; this relies on
    // normalized() making bottom the smaller one.
    const QRect device = logical.mapRect(QRect(area.left, area.bottom, area.width(), area.height()));
    // Clip and fill are given in device pixels, so the logical mapping is lifted for them and put
    // back before DrawChart. The clip only narrows one already set, and restore() undoes it.
    painter.resetTransform();
    painter.setClipRect(device, Qt::IntersectClip);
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
    xAxis = chart.XAxis();
    yAxis = chart.YAxis();
    // The null tests come first because the range tests dereference both pointers. A range without
    // width would put every value at one position, leaving nothing to convert back.
    return xAxis != nullptr && yAxis != nullptr && xAxis->rangeMax != xAxis->rangeMin &&
           yAxis->rangeMax != yAxis->rangeMin;
}

} // namespace

bool CChart::ScreenToData(QPoint point, double& x, double& y) const {
    const CAxis* xAxis = nullptr;
    const CAxis* yAxis = nullptr;
    if (!ConversionAxes(*this, xAxis, yAxis))
        return false;
    const CLogRect plot = GetPlotRect(m_lastRect);
    x = xAxis->ValueAt(point.x(), plot);
    y = yAxis->ValueAt(point.y(), plot);
    return true;
}

bool CChart::DataToScreen(double x, double y, QPoint& point) const {
    const CAxis* xAxis = nullptr;
    const CAxis* yAxis = nullptr;
    if (!ConversionAxes(*this, xAxis, yAxis))
        return false;
    const CLogRect plot = GetPlotRect(m_lastRect);
    point = QPoint(chart::ToLogical(xAxis->Position(x, plot)), chart::ToLogical(yAxis->Position(y, plot)));
    return true;
}

int CChart::AxisSettings(int index, QWidget* parent) {
    // A bad index gives the same 0 as Cancel, and no dialog is shown.
    if (index < 0 || index >= m_axisCount)
        return 0;
    CAxisSettings dialog(*this, index, parent);
    return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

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
