/*
 * Keeps the curves in a vector in drawing order, finds them by key with a linear search, and tells
 * one observer about changes. Put, Remove, RemoveKind and Clear go through Changed(), which calls
 * the observer at once or, while a Batch holds the list, leaves pending_ set for Release() to act
 * on.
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
    // Values whose count differs from hz are treated as none. kNone is static so that the returned
    // reference outlives the call.
    return values->size() == curve.hz.size() && !values->empty() ? *values : kNone;
}

PlotCurve& CPlotCurves::Edit(const QString& key, CurveKind kind) {
    // Told when the caller is done: at the end of its batch, or its own Changed().
    pending_ = true;
    for (PlotCurve& curve : curves_)
        if (curve.key == key)
            return curve;
    // Growing the vector can move the curves, so a reference from an earlier Edit or Find must not
    // be used after this.
    PlotCurve& added = curves_.emplace_back();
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
        std::find_if(curves_.begin(), curves_.end(), [&](const PlotCurve& c) { return c.key == key; });
    if (found == curves_.end())
        return false;
    curves_.erase(found);
    Changed();
    return true;
}

int CPlotCurves::RemoveKind(CurveKind kind) {
    const auto removed = std::erase_if(curves_, [kind](const PlotCurve& c) { return c.kind == kind; });
    if (removed > 0)
        Changed();
    return static_cast<int>(removed);
}

void CPlotCurves::Clear() {
    if (curves_.empty())
        return;
    curves_.clear();
    Changed();
}

const PlotCurve* CPlotCurves::Find(const QString& key) const {
    for (const PlotCurve& curve : curves_)
        if (curve.key == key)
            return &curve;
    return nullptr;
}

void CPlotCurves::Changed() {
    pending_ = true;
    if (holds_ > 0)
        return;
    // Cleared before the call, so that a change made by the observer itself is not wiped out
    // afterwards.
    pending_ = false;
    if (observer_)
        observer_();
}

void CPlotCurves::Release() {
    if (--holds_ > 0 || !pending_)
        return;
    pending_ = false;
    if (observer_)
        observer_();
}
