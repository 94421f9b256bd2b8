#include "ui/MeasurementCurves.h"

#include "app/SonalisApp.h"
#include "tune/SectionResponse.h"
#include "ui/PlotDlg.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace {

const CurveStyle kMeasuredStyle{QColor(255, 200, 0), false, false};
const CurveStyle kTargetStyle{QColor(0, 200, 90), true, false};
const CurveStyle kPredictedStyle{QColor(255, 80, 200), false, true};
const CurveStyle kPositionStyle{QColor(150, 120, 40), false, false};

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
    std::vector<sonalis::ChannelMeasurement> positions;
    positions.push_back(
        sonalis::HoldMeasurement(app_.playingSections(record), std::move(fileName), std::move(measured)));
    Hold(record, std::move(positions));
}

bool CMeasurementCurves::AddPosition(int record, std::string fileName, sonalis::Measurement measured) {
    if (!ValidRecord(record) || positionCount(record) >= sonalis::kAutoEqMaxMeasurements)
        return false;
    // The positions held so far, as the channel would measure now, so that all
    // of them are tied to the same response.
    std::vector<sonalis::ChannelMeasurement> positions;
    const Held& held = held_[static_cast<std::size_t>(record)];
    const sonalis::ChannelSections playing = app_.playingSections(record);
    for (const sonalis::ChannelMeasurement& p : held.positions)
        positions.push_back(
            sonalis::HoldMeasurement(playing, p.fileName, sonalis::PredictedMeasurement(playing, p)));
    positions.push_back(sonalis::HoldMeasurement(playing, std::move(fileName), std::move(measured)));
    Hold(record, std::move(positions));
    return true;
}

std::size_t CMeasurementCurves::positionCount(int record) const {
    return ValidRecord(record) ? held_[static_cast<std::size_t>(record)].positions.size() : 0;
}

void CMeasurementCurves::Hold(int record, std::vector<sonalis::ChannelMeasurement> positions) {
    Held& held = held_[static_cast<std::size_t>(record)];
    held = Held{};
    // The plot's points that every position covers.
    double lo = 0.0, hi = std::numeric_limits<double>::infinity();
    std::vector<sonalis::Measurement> measured;
    for (const sonalis::ChannelMeasurement& p : positions) {
        lo = std::max(lo, p.measured.frequencyHz.front());
        hi = std::min(hi, p.measured.frequencyHz.back());
        measured.push_back(p.measured);
    }
    for (double hz : sonalis::CurveFrequencies())
        if (hz >= lo && hz <= hi)
            held.gridHz.push_back(hz);
    const sonalis::ChannelSections playing = app_.playingSections(record);
    held.loadOnGridDb = sonalis::SectionsResponseAt(playing.span(), held.gridHz);
    sonalis::Measurement average;
    if (positions.size() == 1) {
        average = positions.front().measured;
    } else {
        // Averaged at the positions' common points, as the fit averages on its grid.
        for (double hz : positions.front().measured.frequencyHz)
            if (hz >= lo && hz <= hi)
                average.frequencyHz.push_back(hz);
        average.levelDb = sonalis::PowerAverageAt(measured, average.frequencyHz);
    }
    held.phaseOnGrid = sonalis::PhasesAt(average, held.gridHz); // an average has no phase
    std::string name = positions.front().fileName;
    held.data = sonalis::HoldMeasurement(playing, std::move(name), std::move(average));
    held.positions = std::move(positions);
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

std::vector<sonalis::Measurement> CMeasurementCurves::PredictedPositions(int record) const {
    std::vector<sonalis::Measurement> out;
    if (measurement(record) == nullptr)
        return out;
    for (const sonalis::ChannelMeasurement& p : held_[static_cast<std::size_t>(record)].positions)
        out.push_back(sonalis::PredictedMeasurement(app_.playingSections(record), p));
    return out;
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
    held.positionsOnGrid.clear();
    if (held.positions.size() > 1)
        for (const sonalis::ChannelMeasurement& p : held.positions) {
            sonalis::Measurement one = p.measured;
            one.levelDb = sonalis::SmoothLevels(one.frequencyHz, one.levelDb,
                                                kSmoothingFractions[static_cast<std::size_t>(smoothing_)]);
            held.positionsOnGrid.push_back(sonalis::LevelsAt(one, held.gridHz));
        }
    held.smoothedWith = smoothing_;
}

void CMeasurementCurves::RemovePositionsFrom(std::size_t first) {
    for (std::size_t i = first; i < sonalis::kAutoEqMaxMeasurements; ++i)
        curves_.Remove(QString::fromUtf8(kPositionKeyPrefix) + QString::number(i + 1));
}

void CMeasurementCurves::RemoveOwn() {
    for (const char* key : {kMeasuredKey, kTargetKey, kPredictedKey})
        curves_.Remove(QString::fromUtf8(key));
    RemovePositionsFrom(0);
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
    measured.label = held.positions.size() > 1
                         ? QStringLiteral("Measured: average of %1 positions (%2 dB at 0)")
                               .arg(held.positions.size())
                               .arg(level, 0, 'f', 1)
                         : QStringLiteral("Measured: %1 (%2 dB at 0)").arg(name).arg(level, 0, 'f', 1);
    measured.style = kMeasuredStyle;
    measured.hz = held.gridHz;
    measured.magnitudeDb = held.measuredOnGrid;
    for (double& v : measured.magnitudeDb)
        v -= level;
    // Each position at the same offset, so that their spread around the average shows.
    for (std::size_t i = 0; i < held.positionsOnGrid.size(); ++i) {
        PlotCurve& position = curves_.Edit(QString::fromUtf8(kPositionKeyPrefix) + QString::number(i + 1),
                                           CurveKind::Measurement);
        position.label = QStringLiteral("Position %1: %2")
                             .arg(i + 1)
                             .arg(QFileInfo(QString::fromStdString(held.positions[i].fileName)).fileName());
        position.style = kPositionStyle;
        position.hz = held.gridHz;
        position.magnitudeDb = held.positionsOnGrid[i];
        for (double& v : position.magnitudeDb)
            v -= level;
    }
    RemovePositionsFrom(held.positionsOnGrid.size());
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
