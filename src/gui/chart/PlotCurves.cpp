/*
 * Keeps the curves in one vector and tells a single observer when they change. Put, Remove,
 * RemoveKind and Clear end in Changed(), which calls the observer at once, or only leaves
 * m_pending set while a Batch holds it back; Release() then makes the one postponed call. Edit()
 * merely sets the flag.
 */
#include "chart/PlotCurves.h"

#include <algorithm>

const std::vector<double>& ViewValues(const PlotCurve& curve, PlotView view) {
    static const std::vector<double> kNone;
    const std::vector<double>* values = &curve.magnitudeDb;
    if (view == PlotView::Phase)
        values = &curve.phaseDeg;
    else if (view == PlotView::GroupDelay)
        values = &curve.groupDelayMs;
    // Values whose count differs from the frequencies are treated as absent. kNone is static so
    // that the returned reference stays valid.
    return values->size() == curve.hz.size() && !values->empty() ? *values : kNone;
}

PlotCurve& CPlotCurves::Edit(const QString& key, CurveKind kind) {
    // Told when the caller is done: at the end of its batch, or its own Changed().
    m_pending = true;
    for (PlotCurve& curve : m_curves)
        if (curve.key == key)
            return curve;
    // Growing the vector can move its elements, so references from earlier Edit() calls must not
    // be used after a new key is added.
    PlotCurve& added = m_curves.emplace_back();
    added.key = key;
    added.kind = kind;
    return added;
}

void CPlotCurves::Put(const PlotCurve& curve) {
    Edit(curve.key, curve.kind) = curve;
    Changed();
}

bool CPlotCurves::Remove(const QString& key) {
    const auto found =
        std::find_if(m_curves.begin(), m_curves.end(), [&](const PlotCurve& c) { return c.key == key; });
    if (found == m_curves.end())
        return false;
    m_curves.erase(found);
    Changed();
    return true;
}

int CPlotCurves::RemoveKind(CurveKind kind) {
    const auto removed = std::erase_if(m_curves, [kind](const PlotCurve& c) { return c.kind == kind; });
    if (removed > 0)
        Changed();
    return static_cast<int>(removed);
}

void CPlotCurves::Clear() {
    if (m_curves.empty())
        return;
    m_curves.clear();
    Changed();
}

const PlotCurve* CPlotCurves::Find(const QString& key) const {
    for (const PlotCurve& curve : m_curves)
        if (curve.key == key)
            return &curve;
    return nullptr;
}

void CPlotCurves::Changed() {
    m_pending = true;
    if (m_holds > 0)
        return;
    // Lowered before the call, so a change the observer makes itself raises it afresh.
    m_pending = false;
    if (m_observer)
        m_observer();
}

void CPlotCurves::Release() {
    if (--m_holds > 0 || !m_pending)
        return;
    m_pending = false;
    if (m_observer)
        m_observer();
}
