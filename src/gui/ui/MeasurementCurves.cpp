/*
 * Puts the measurements held for each output channel on the plot as measured, target, predicted,
 * position and acoustic curves. A new measurement goes through Hold, which stores it per record
 * together with the channel's response at that moment, and Draw later compares that stored
 * response with what the channel plays now. Draw shows the app's last record and runs after each
 * change of data, target, options or smoothing, and after each response passed on by ShowResponse.
 * The acoustic curves take another path: the plot calls DrawAcoustic through a hook, so a change
 * of impulse responses asks the app to update the channel graph. Block data is read under the
 * app's block lock.
 */
#include "ui/MeasurementCurves.h"

#include "app/BlockBuilder.h"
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

// Records index held_ and impulses_ after a cast to size_t, so a negative one has to be stopped
// here first.
bool ValidRecord(int record) {
    return record >= 0 && record < sonalis::kOutputCount;
}

} // namespace

// The hook captures this, so the object must live as long as the plot may call it. The sizes of
// oneH_ and sumH_ come from prediction_, which therefore has to be declared before them in the
// class.
CMeasurementCurves::CMeasurementCurves(sonalis::CSonalisApp& app, CPlotDlg& plot)
    : app_(app), plot_(plot), curves_(plot.curves()), next_(plot.curveSink()),
      prediction_(sonalis::CurveFrequencies()), oneH_(prediction_.size()), sumH_(prediction_.size()) {
    plot_.SetOutputCurvesHook([this] { DrawAcoustic(); });
}

// Takes the channel number counted from 1, not the record: channel 3 gives "acoustic/ch3".
QString CMeasurementCurves::AcousticKey(int channel) {
    return QStringLiteral("acoustic/ch%1").arg(channel);
}

// Returns an empty string on success and the error text otherwise. Both failures return before
// anything is stored, so the record then keeps what it held.
std::string CMeasurementCurves::SetImpulse(int record, std::string fileName,
                                           sonalis::ImpulseResponse response, bool throughChannel,
                                           const sonalis::TargetBlock* played) {
    if (!ValidRecord(record))
        return "no such channel";
    const sonalis::OutputChannel& channel = app_.current().outputs[record];
    const sonalis::DriverBand band = sonalis::PassBand(channel);
    sonalis::ImpulseAnalysisOptions options;
    options.window = sonalis::DefaultImpulseWindow(band.lowHz, band.highHz);
    options.bandLowHz = band.lowHz;
    options.bandHighHz = band.highHz;
    const auto& hz = sonalis::CurveFrequencies();
    options.gridHz.assign(hz.begin(), hz.end());
    sonalis::ImpulseAnalysis analysis = sonalis::AnalyseImpulse(response, options);
    if (!analysis.ok)
        return analysis.error;
    HeldImpulse held;
    held.fileName = fileName;
    held.delayAtImportMs = static_cast<double>(channel.delay) + channel.outputDelay;
    // The empty third member stands for a response taken without the channel playing; it is filled
    // below only when throughChannel is set.
    held.onGrid = {record, analysis.response, {}};
    if (throughChannel) {
        // PlayedResponse needs this second buffer, but its contents are dropped here.
        std::vector<sonalis::Complex> times(prediction_.size());
        held.onGrid.playedWhenMeasured.resize(prediction_.size());
        // Held while the block is read and released at the closing brace, before SetMeasurement
        // calls back into the app. A block given in `played` is used instead of the app's current
        // one.
        auto lock = app_.LockBlock();
        sonalis::PlayedResponse(prediction_.grid(), played != nullptr ? *played : app_.block(), record,
                                held.onGrid.playedWhenMeasured, times);
    }
    held.analysis = std::move(analysis);
    held.response = std::move(response);
    SetMeasurement(record, std::move(fileName), sonalis::MeasurementOf(held.analysis), throughChannel);
    // Stored only after SetMeasurement, which resets the record's impulse response; the other way
    // round the new one would be lost at once.
    impulses_[static_cast<std::size_t>(record)] = std::move(held);
    // The acoustic curves come with the channel curves.
    app_.UpdateOutputEqGraph(app_.lastRecord());
    return {};
}

// Null for an invalid record or one without an impulse response. The pointer goes into the held
// optional, so it must not be kept across SetImpulse, SetMeasurement or ClearMeasurement for that
// record.
const CMeasurementCurves::HeldImpulse* CMeasurementCurves::impulse(int record) const {
    if (!ValidRecord(record) || !impulses_[static_cast<std::size_t>(record)])
        return nullptr;
    return &*impulses_[static_cast<std::size_t>(record)];
}

// Passes the response on to the plot's own sink first and then redraws, with one batch around both
// steps.
void CMeasurementCurves::ShowResponse(Chain chain, const sonalis::CurveOnRequest& curve) {
    CPlotCurves::Batch batch(curves_);
    next_.ShowResponse(chain, curve);
    // The output tab also hears of the input chain (when its EQ is multiplied in); before any
    // tab is chosen the plot shows whatever chain comes.
    outputShown_ =
        plot_.shownTab() >= 0 ? plot_.shownKind() == PlotKind::OutputChannels : chain == Chain::Output;
    Draw();
}

// Null also stands for a valid record that holds no data, so callers need only this one test
// before they index held_.
const sonalis::ChannelMeasurement* CMeasurementCurves::measurement(int record) const {
    if (!ValidRecord(record) || held_[static_cast<std::size_t>(record)].data.empty())
        return nullptr;
    return &held_[static_cast<std::size_t>(record)].data;
}

void CMeasurementCurves::DrawAcoustic() {
    // Called inside the plot's batch of the channel curves, on the output tab only.
    auto measured = [this](const std::vector<int>& from) {
        // Keeps the order of the given channel numbers and drops those without an impulse
        // response. Channel n is looked up at index n - 1 because the numbers start at 1.
        std::vector<int> channels;
        for (int n : from)
            if (impulse(sonalis::channelToRecord[n - 1]) != nullptr)
                channels.push_back(n);
        return channels;
    };
    const std::vector<int> channels = measured(plot_.ShownChannels());
    // The sum of the ticked channels with a response, as the plot's own sum takes the ticked ones.
    const std::vector<int> summed = measured(plot_.SummedChannels());
    // Curves stay on the plot between calls, so those of channels that are no longer shown have to
    // be taken away by key.
    for (int n = 1; n <= sonalis::kOutputCount; ++n)
        if (std::find(channels.begin(), channels.end(), n) == channels.end())
            curves_.Remove(AcousticKey(n));
    // A sum of one channel would only repeat its curve. With channels 1 and 3 ticked and a
    // response held for 1 alone, no sum is drawn.
    const bool sum = summed.size() >= 2;
    if (!sum)
        curves_.Remove(QString::fromUtf8(kAcousticSumKey));
    if (channels.empty())
        return;
    // One level for all of them, so the channels keep their balance and the sum its size.
    double level = 0.0;
    // Each channel counts once, however many points it has: means of 80 and 90 dB give a level of
    // 85 dB, so the two are drawn around -5 and +5 dB.
    for (int n : channels) {
        const HeldImpulse& held = *impulse(sonalis::channelToRecord[n - 1]);
        double mean = 0.0;
        for (double v : held.analysis.levelDb)
            mean += v;
        level += mean / static_cast<double>(held.analysis.levelDb.size());
    }
    level /= static_cast<double>(channels.size());
    const std::span<const double> hz = prediction_.grid().hz();
    // Only the magnitude is shifted by the common level; the phase stays as computed. The group
    // delay is emptied because Edit may return a curve that already existed.
    auto fill = [&](PlotCurve& curve, const std::vector<sonalis::Complex>& h) {
        curve.hz.assign(hz.begin(), hz.end());
        curve.magnitudeDb.resize(hz.size());
        curve.phaseDeg.resize(hz.size());
        sonalis::MagnitudeDb(h, curve.magnitudeDb);
        for (double& v : curve.magnitudeDb)
            v -= level;
        sonalis::PhaseDeg(h, curve.phaseDeg);
        curve.groupDelayMs.clear();
    };
    // The sum buffer is a member reused by each call, so the previous total must be cleared before
    // adding.
    std::fill(sumH_.begin(), sumH_.end(), sonalis::Complex{});
    // Held to the end of the function, because `block` refers to the app's own data and is read
    // for each channel below.
    auto lock = app_.LockBlock();
    const sonalis::TargetBlock& block = app_.block();
    for (int n : channels) {
        prediction_.Channel(block, impulse(sonalis::channelToRecord[n - 1])->onGrid, oneH_);
        // Adds complex values rather than levels, so phase counts: 1 and 1 give 2, about 6 dB more
        // than either, while 1 and -1 cancel. oneH_ is overwritten by the next channel, so it has
        // to be added and drawn within this pass.
        if (std::find(summed.begin(), summed.end(), n) != summed.end())
            for (std::size_t k = 0; k < sumH_.size(); ++k)
                sumH_[k] += oneH_[k];
        PlotCurve& curve = curves_.Edit(AcousticKey(n), CurveKind::Predicted);
        curve.label = QStringLiteral("Ch %1 acoustic (%2 dB at 0)").arg(n).arg(level, 0, 'f', 1);
        curve.style = CurveStyle{CPlotDlg::ChannelColor(n), true, false};
        fill(curve, oneH_);
    }
    if (sum) {
        PlotCurve& curve = curves_.Edit(QString::fromUtf8(kAcousticSumKey), CurveKind::Predicted);
        curve.label = QStringLiteral("Acoustic sum");
        curve.style = CurveStyle{QColor(255, 255, 255), true, true};
        fill(curve, sumH_);
    }
}

// Replaces all that the record held, including its impulse response and any added positions, with
// a single position.
void CMeasurementCurves::SetMeasurement(int record, std::string fileName, sonalis::Measurement measured,
                                        bool throughChannel) {
    if (!ValidRecord(record))
        return;
    impulses_[static_cast<std::size_t>(record)].reset();
    std::vector<sonalis::ChannelMeasurement> positions;
    positions.push_back(
        sonalis::HoldMeasurement(app_.playingSections(record), std::move(fileName), std::move(measured)));
    // Hold assigns to this same element, so the reference shows the new contents after the call.
    Held& held = held_[static_cast<std::size_t>(record)];
    if (!throughChannel) {
        // Nothing of the channel played: all of its response now is added to the measurement.
        std::fill(positions.front().responseAtLoadDb.begin(), positions.front().responseAtLoadDb.end(), 0.0);
        Hold(record, std::move(positions));
        // Hold has just filled both from the sections playing now, so they are zeroed again and
        // the curves drawn anew. With zeros, a channel response of -3 dB takes a measured 80 dB to
        // a predicted 77 dB; with the load left at -3 dB it would stay at 80.
        std::fill(held.loadOnGridDb.begin(), held.loadOnGridDb.end(), 0.0);
        std::fill(held.data.responseAtLoadDb.begin(), held.data.responseAtLoadDb.end(), 0.0);
        CPlotCurves::Batch batch(curves_);
        Draw();
        return;
    }
    Hold(record, std::move(positions));
}

// Returns false and changes nothing for an invalid record or once the maximum number of positions
// is held. With nothing held yet, the new measurement becomes the first position.
bool CMeasurementCurves::AddPosition(int record, std::string fileName, sonalis::Measurement measured) {
    if (!ValidRecord(record) || positionCount(record) >= sonalis::kAutoEqMaxMeasurements)
        return false;
    // The positions held so far, as the channel would measure now, so that all
    // of them are tied to the same response.
    std::vector<sonalis::ChannelMeasurement> positions;
    const Held& held = held_[static_cast<std::size_t>(record)];
    const sonalis::ChannelSections playing = app_.playingSections(record);
    // A position measured at 80 dB while the channel gave 0 dB is stored as 82 dB tied to +2 dB if
    // the channel gives +2 dB now.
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

// Expects a valid record and at least one position, each with at least one point and its
// frequencies ascending, since the first and last points are taken as its range.
void CMeasurementCurves::Hold(int record, std::vector<sonalis::ChannelMeasurement> positions) {
    Held& held = held_[static_cast<std::size_t>(record)];
    // Starting from an empty Held also drops the levels Smooth had stored for the old grid.
    held = Held{};
    // The plot's points that every position covers.
    double lo = 0.0, hi = std::numeric_limits<double>::infinity();
    std::vector<sonalis::Measurement> measured;
    for (const sonalis::ChannelMeasurement& p : positions) {
        // Narrows to the common range: positions covering 20 to 20000 Hz and 50 to 16000 Hz leave
        // 50 to 16000 Hz.
        lo = std::max(lo, p.measured.frequencyHz.front());
        hi = std::min(hi, p.measured.frequencyHz.back());
        measured.push_back(p.measured);
    }
    // Ranges that do not overlap leave this grid empty, and Draw then removes the measurement's
    // curves instead of drawing them.
    for (double hz : sonalis::CurveFrequencies())
        if (hz >= lo && hz <= hi)
            held.gridHz.push_back(hz);
    const sonalis::ChannelSections playing = app_.playingSections(record);
    // The baseline for the prediction: Draw compares the channel's later response with this one at
    // the same points.
    held.loadOnGridDb = sonalis::SectionsResponseAt(playing.span(), held.gridHz);
    sonalis::Measurement average;
    if (positions.size() == 1) {
        average = positions.front().measured;
    } else {
        // Averaged at the positions' common points, as the fit averages on its grid.
        for (double hz : positions.front().measured.frequencyHz)
            if (hz >= lo && hz <= hi)
                average.frequencyHz.push_back(hz);
        // The points are those of the first position inside the common range: with points at 40,
        // 60 and 100 Hz and a range from 50 Hz, the average has 60 and 100 Hz.
        average.levelDb = sonalis::PowerAverageAt(measured, average.frequencyHz);
    }
    held.phaseOnGrid = sonalis::PhasesAt(average, held.gridHz); // an average has no phase
    // The name and the phases are taken before `average` and `positions` are moved away below. An
    // average carries the file name of its first position.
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
    // Noted before the reset, because Draw does not redraw the acoustic curves while the output
    // tab is shown; the app's graph update does, and it is needed only if a response was dropped.
    const bool hadImpulse = impulses_[static_cast<std::size_t>(record)].has_value();
    impulses_[static_cast<std::size_t>(record)].reset();
    CPlotCurves::Batch batch(curves_);
    Draw();
    if (hadImpulse)
        app_.UpdateOutputEqGraph(app_.lastRecord());
}

// Worked out from the sections playing at the time of the call, so the result follows later filter
// changes. Empty when the record holds nothing.
sonalis::Measurement CMeasurementCurves::Predicted(int record) const {
    const sonalis::ChannelMeasurement* held = measurement(record);
    return held != nullptr ? sonalis::PredictedMeasurement(app_.playingSections(record), *held)
                           : sonalis::Measurement{};
}

std::vector<sonalis::Measurement> CMeasurementCurves::PredictedPositions(int record) const {
    std::vector<sonalis::Measurement> out;
    // Also catches an invalid record before held_ is indexed.
    if (measurement(record) == nullptr)
        return out;
    for (const sonalis::ChannelMeasurement& p : held_[static_cast<std::size_t>(record)].positions)
        out.push_back(sonalis::PredictedMeasurement(app_.playingSections(record), p));
    return out;
}

// An index out of range is moved to the nearest end, so -1 becomes 0. Only the index is stored;
// each record is smoothed again when Draw next shows it.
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

// The band in the options sets both the 0 dB level and the placing of the target, so changing it
// can shift all the measurement's curves.
void CMeasurementCurves::SetOptions(const sonalis::AutoEqOptions& options) {
    options_ = options;
    CPlotCurves::Batch batch(curves_);
    Draw();
}

// Fills the grid levels only if the smoothing has changed since they were last made, which spares
// redraws caused by filter changes. The stored measurement itself stays unsmoothed, so each
// setting starts from the original levels.
void CMeasurementCurves::Smooth(Held& held) const {
    if (held.smoothedWith == smoothing_)
        return;
    const sonalis::Measurement& m = held.data.measured;
    sonalis::Measurement smoothed = m;
    // Smoothed at the measurement's own points first and only then read at the plot's grid.
    smoothed.levelDb = sonalis::SmoothLevels(m.frequencyHz, m.levelDb,
                                             kSmoothingFractions[static_cast<std::size_t>(smoothing_)]);
    held.measuredOnGrid = sonalis::LevelsAt(smoothed, held.gridHz);
    held.positionsOnGrid.clear();
    // A single position is the measured curve itself, so its list stays empty and Draw adds no
    // second copy.
    if (held.positions.size() > 1)
        for (const sonalis::ChannelMeasurement& p : held.positions) {
            sonalis::Measurement one = p.measured;
            one.levelDb = sonalis::SmoothLevels(one.frequencyHz, one.levelDb,
                                                kSmoothingFractions[static_cast<std::size_t>(smoothing_)]);
            held.positionsOnGrid.push_back(sonalis::LevelsAt(one, held.gridHz));
        }
    held.smoothedWith = smoothing_;
}

// `first` counts from 0 while the keys count from 1: with 2, the curves "1" and "2" stay and those
// from "3" up to the maximum go.
void CMeasurementCurves::RemovePositionsFrom(std::size_t first) {
    for (std::size_t i = first; i < sonalis::kAutoEqMaxMeasurements; ++i)
        curves_.Remove(QString::fromUtf8(kPositionKeyPrefix) + QString::number(i + 1));
}

void CMeasurementCurves::RemoveOwn() {
    for (const char* key : {kMeasuredKey, kTargetKey, kPredictedKey})
        curves_.Remove(QString::fromUtf8(key));
    RemovePositionsFrom(0);
}

void CMeasurementCurves::RemoveAcoustic() {
    for (int n = 1; n <= sonalis::kOutputCount; ++n)
        curves_.Remove(AcousticKey(n));
    curves_.Remove(QString::fromUtf8(kAcousticSumKey));
}

// Draws the app's last record, whichever record was just changed. Away from the output tab it
// removes the acoustic curves too, since their hook runs on that tab only.
void CMeasurementCurves::Draw() {
    if (!outputShown_)
        RemoveAcoustic();
    const int record = app_.lastRecord();
    if (!outputShown_ || measurement(record) == nullptr ||
        held_[static_cast<std::size_t>(record)].gridHz.empty()) {
        RemoveOwn();
        return;
    }
    Held& held = held_[static_cast<std::size_t>(record)];
    // Has to come before measuredOnGrid and positionsOnGrid are read, which may be empty or made
    // with another smoothing until then.
    Smooth(held);
    const QString name = QFileInfo(QString::fromStdString(held.data.fileName)).fileName();
    // Measured levels are sound pressure (80 dB and more); the plot's range is the
    // filters' gain. The measurement's mean over the band goes to 0 dB, so all
    // three curves sit on the response and a change of level still shows.
    const double from = std::max(options_.fromHz, held.gridHz.front()),
                 to = std::min(options_.toHz, held.gridHz.back());
    // The band is cut to the grid first: options of 20 to 20000 Hz on a grid of 50 to 16000 Hz
    // average over the latter. With a mean of 85 dB, a point at 88 dB is drawn at +3 dB.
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
    // The phase view shows the measured phase as the file gives it. Set before the
    // positions are added: adding curves may move this one.
    measured.phaseDeg = held.phaseOnGrid;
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
    // Clears what a previous drawing with more positions left behind; with a single measurement it
    // removes them all.
    RemovePositionsFrom(held.positionsOnGrid.size());

    // The target sits at the level of the measurement as the channel plays now.
    sonalis::Measurement now;
    now.frequencyHz = held.gridHz;
    // The level is already taken off here, so nothing is subtracted below. With a level of 85 dB,
    // a point measured at 88 dB under a response of +2 dB that is now +5 dB comes out at 88 + 5 -
    // 2 - 85 = 6 dB.
    now.levelDb = sonalis::PredictedLevels(
        held.measuredOnGrid, sonalis::SectionsResponseAt(app_.playingSections(record).span(), held.gridHz),
        held.loadOnGridDb, level);

    PlotCurve& target = curves_.Edit(QString::fromUtf8(kTargetKey), CurveKind::Target);
    target.label = QStringLiteral("Target");
    target.style = kTargetStyle;
    target.hz = held.gridHz;
    // Options of 20 to 200 Hz on a grid starting at 300 Hz give from 300 and to 200, so there is
    // no band to place the target in and its plain shape is drawn.
    target.magnitudeDb = from < to ? sonalis::PlacedTarget(target_, now, from, to, held.gridHz)
                                   : sonalis::TargetShape(target_, held.gridHz);

    PlotCurve& predicted = curves_.Edit(QString::fromUtf8(kPredictedKey), CurveKind::Predicted);
    predicted.label = QStringLiteral("Predicted");
    predicted.style = kPredictedStyle;
    predicted.hz = held.gridHz;
    // Moved out last, because placing the target above still reads these levels.
    predicted.magnitudeDb = std::move(now.levelDb);
    curves_.Changed();
}
