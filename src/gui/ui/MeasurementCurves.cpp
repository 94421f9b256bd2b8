#include "ui/MeasurementCurves.h"

#include "app/SonalisApp.h"
#include "tune/SectionResponse.h"
#include "ui/PlotDlg.h"

#include <QFileInfo>

#include <algorithm>

namespace {

const CurveStyle kMeasuredStyle{QColor(255, 200, 0), false, false};
const CurveStyle kTargetStyle{QColor(0, 200, 90), true, false};
const CurveStyle kPredictedStyle{QColor(255, 80, 200), false, true};

bool ValidRecord(int record) {
    return record >= 0 && record < sonalis::kOutputCount;
}

} // namespace

CMeasurementCurves::CMeasurementCurves(sonalis::CSonalisApp& app, CPlotDlg& plot)
    : app_(app), plot_(plot), curves_(plot.curves()), next_(plot.curveSink()) {}

void CMeasurementCurves::ShowResponse(Chain chain, const sonalis::CurveOnRequest& curve) {
    CPlotCurves::Batch batch(curves_);
    next_.ShowResponse(chain, curve);
    // The output tab also hears of the input chain (when its EQ is multiplied in); before any
    // tab is chosen the plot shows whatever chain comes.
    outputShown_ =
        plot_.shownTab() >= 0 ? plot_.shownKind() == PlotKind::OutputChannels : chain == Chain::Output;
    Draw();
}

const sonalis::ChannelMeasurement* CMeasurementCurves::measurement(int record) const {
    if (!ValidRecord(record) || held_[static_cast<std::size_t>(record)].data.empty())
        return nullptr;
    return &held_[static_cast<std::size_t>(record)].data;
}

void CMeasurementCurves::SetMeasurement(int record, std::string fileName, sonalis::Measurement measured) {
    if (!ValidRecord(record))
        return;
    Held& held = held_[static_cast<std::size_t>(record)];
    held = Held{};
    const auto& plotHz = sonalis::CurveFrequencies();
    for (double hz : plotHz)
        if (hz >= measured.frequencyHz.front() && hz <= measured.frequencyHz.back())
            held.gridHz.push_back(hz);
    const sonalis::ChannelSections playing = app_.playingSections(record);
    held.loadOnGridDb = sonalis::SectionsResponseAt(playing.span(), held.gridHz);
    held.phaseOnGrid = sonalis::PhasesAt(measured, held.gridHz);
    held.data = sonalis::HoldMeasurement(playing, std::move(fileName), std::move(measured));
    CPlotCurves::Batch batch(curves_);
    Draw();
}

void CMeasurementCurves::ClearMeasurement(int record) {
    if (!ValidRecord(record))
        return;
    held_[static_cast<std::size_t>(record)] = Held{};
    CPlotCurves::Batch batch(curves_);
    Draw();
}

sonalis::Measurement CMeasurementCurves::Predicted(int record) const {
    const sonalis::ChannelMeasurement* held = measurement(record);
    return held != nullptr ? sonalis::PredictedMeasurement(app_.playingSections(record), *held)
                           : sonalis::Measurement{};
}

void CMeasurementCurves::SetSmoothing(int index) {
    smoothing_ = std::clamp(index, 0, static_cast<int>(kSmoothingFractions.size()) - 1);
    CPlotCurves::Batch batch(curves_);
    Draw();
}

void CMeasurementCurves::SetTarget(const sonalis::TargetCurve& target) {
    target_ = target;
    CPlotCurves::Batch batch(curves_);
    Draw();
}

void CMeasurementCurves::SetOptions(const sonalis::AutoEqOptions& options) {
    options_ = options;
    CPlotCurves::Batch batch(curves_);
    Draw();
}

void CMeasurementCurves::Smooth(Held& held) const {
    if (held.smoothedWith == smoothing_)
        return;
    const sonalis::Measurement& m = held.data.measured;
    sonalis::Measurement smoothed = m;
    smoothed.levelDb = sonalis::SmoothLevels(m.frequencyHz, m.levelDb,
                                             kSmoothingFractions[static_cast<std::size_t>(smoothing_)]);
    held.measuredOnGrid = sonalis::LevelsAt(smoothed, held.gridHz);
    held.smoothedWith = smoothing_;
}

void CMeasurementCurves::RemoveOwn() {
    for (const char* key : {kMeasuredKey, kTargetKey, kPredictedKey})
        curves_.Remove(QString::fromUtf8(key));
}

void CMeasurementCurves::Draw() {
    const int record = app_.lastRecord();
    if (!outputShown_ || measurement(record) == nullptr ||
        held_[static_cast<std::size_t>(record)].gridHz.empty()) {
        RemoveOwn();
        return;
    }
    Held& held = held_[static_cast<std::size_t>(record)];
    Smooth(held);
    const QString name = QFileInfo(QString::fromStdString(held.data.fileName)).fileName();
    // Measured levels are sound pressure (80 dB and more); the plot's range is the
    // filters' gain. The measurement's mean over the band goes to 0 dB, so all
    // three curves sit on the response and a change of level still shows.
    const double from = std::max(options_.fromHz, held.gridHz.front()),
                 to = std::min(options_.toHz, held.gridHz.back());
    const double level = sonalis::MeanLevelDb(held.gridHz, held.measuredOnGrid, from, to);

    PlotCurve& measured = curves_.Edit(QString::fromUtf8(kMeasuredKey), CurveKind::Measurement);
    measured.label = QStringLiteral("Measured: %1 (%2 dB at 0)").arg(name).arg(level, 0, 'f', 1);
    measured.style = kMeasuredStyle;
    measured.hz = held.gridHz;
    measured.magnitudeDb = held.measuredOnGrid;
    for (double& v : measured.magnitudeDb)
        v -= level;
    // The phase view shows the measured phase as the file gives it.
    measured.phaseDeg = held.phaseOnGrid;

    // The target sits at the level of the measurement as the channel plays now.
    sonalis::Measurement now;
    now.frequencyHz = held.gridHz;
    now.levelDb = sonalis::PredictedLevels(
        held.measuredOnGrid, sonalis::SectionsResponseAt(app_.playingSections(record).span(), held.gridHz),
        held.loadOnGridDb, level);

    PlotCurve& target = curves_.Edit(QString::fromUtf8(kTargetKey), CurveKind::Target);
    target.label = QStringLiteral("Target");
    target.style = kTargetStyle;
    target.hz = held.gridHz;
    target.magnitudeDb = from < to ? sonalis::PlacedTarget(target_, now, from, to, held.gridHz)
                                   : sonalis::TargetShape(target_, held.gridHz);

    PlotCurve& predicted = curves_.Edit(QString::fromUtf8(kPredictedKey), CurveKind::Predicted);
    predicted.label = QStringLiteral("Predicted");
    predicted.style = kPredictedStyle;
    predicted.hz = held.gridHz;
    predicted.magnitudeDb = std::move(now.levelDb);
    curves_.Changed();
}
