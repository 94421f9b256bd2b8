/*
 * Ties the page's sliders, edit boxes, combos and check boxes to the equaliser, crossover, delay,
 * volume and limiter values of an output channel. The readers look at the record in shownRecord_,
 * while the writers call model setters that act on the channels selected there, so UpdateSelection
 * has to keep the two in step. The binding tables built in the constructor serve loading, editing,
 * resetting and copying. OnInitDialog must fill the combos and press the first radio button before
 * ShowSet loads the current set. Import, Auto EQ and the mute changes of a measurement come back
 * to the controls through RefreshChannel.
 */
#include "pages/output/OutputEQ.h"

#include "app/Defaults.h"
#include "app/FilterText.h"
#include "app/SettingsFile.h"
#include "controls/BitmapResource.h"
#include "controls/BitmapSlider.h"
#include "controls/EditNumber.h"
#include "controls/SkinButton.h"
#include "dsp/PlayedDesign.h"
#include "pages/output/AudioRouter.h"
#include "ui/FileChooser.h"
#include "ui/FileFilters.h"
#include "ui/LocalPath.h"
#include "ui/MeasurementCurves.h"
#include "ui/PlotDlg.h"
#include "ui/Prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

using sonalis::CSonalisApp;
using sonalis::kOutputCount;
using sonalis::Notify;
using sonalis::ParameterSet;
namespace b = binding;
namespace id = OutputEQId;

namespace {

constexpr const char* kDisableAllText = "Disable All Filters";
constexpr const char* kEnableAllText = "Enable All Filters";
constexpr const char* kLiveModeRefusal = "Please turn off Live Mode";
// Starts with a line break because it is appended to the question that names the channel.
constexpr const char* kChannelLost = "\r\nThe current channel settings will be lost!";
constexpr const char* kNoChannelSelected =
    "No channel is selected.\r\nCheck the channels to import the filters into.";
constexpr const char* kErrorOpeningFilterFile = "Error opening filter file!";
constexpr const char* kFilterFileTooLarge = "The file is too large for a filter file (more than 1 MiB).";
constexpr const char* kNothingImported = "No filters were imported:\r\n";
// Follows the importer's own error text in the same message, hence the leading line break.
constexpr const char* kKeepFirstEightQuestion =
    "\r\nImport the first eight filters and leave the others out?";
constexpr const char* kImportWarnings = "The filters were imported with these warnings:\r\n";

// "Ch 3": the record as the user knows it.
QString ChannelName(int record) {
    // The record indexes the table unchecked, so it has to lie between 0 and kOutputCount - 1;
    // RefreshChannel keeps shownRecord_ to that range.
    return QStringLiteral("Ch %1").arg(sonalis::recordToChannel[record]);
}

// An empty list gives an empty string, and there is no line break after the last line.
QString Lines(const std::vector<std::string>& lines) {
    QStringList out;
    for (const std::string& line : lines)
        out << QString::fromStdString(line);
    return out.join(QStringLiteral("\r\n"));
}

// Type combo items: "Low Shelf", "Peak", "High Shelf".
constexpr const char* kTypeItems[] = {"Low Shelf", "Peak", "High Shelf"};
// Runs parallel to kTypeItems: the position in the combo is the index here. Reordering or
// inserting an item in one table without the other would store the wrong filter kind.
constexpr std::uint8_t kKindOfItem[] = {sonalis::kLowShelf, sonalis::kPeak, sonalis::kHighShelf};
// An index into the two tables above, not a filter kind; it has to move along if the items are
// reordered.
constexpr int kPeakItem = 1;

// The item of a filter kind; -1 (combo left as it is) for a kind the combo does not offer.
int ItemOfKind(std::uint8_t kind) {
    // The bound is the length of kKindOfItem, so a fourth item needs a change here and in the
    // clamp of KindOfItem.
    for (int i = 0; i < 3; ++i)
        if (kKindOfItem[i] == kind)
            return i;
    return -1;
}

// The reverse of ItemOfKind for the three items. A combo without a selection reports -1, which the
// clamp turns into item 0, the low shelf, instead of reading before the table.
std::uint8_t KindOfItem(int item) {
    return kKindOfItem[std::clamp(item, 0, 2)];
}

// Rounds to a whole number and limits it before narrowing to 16 bits. Without the clamp 70000
// would wrap round to 4464; with it the result is 65535.
std::uint16_t Hz(double value) {
    return static_cast<std::uint16_t>(std::clamp(b::Whole(value), 0, 65535));
}

// A tooltip worked out when it is asked for, so it follows the set and the design method.
class ToolTipOnDemand : public QObject {
public:
    // The parent owns the filter object, so one instance can be installed on several controls
    // without any of them having to delete it.
    ToolTipOnDemand(QObject* parent, std::function<QString()> text)
        : QObject(parent), text_(std::move(text)) {}
    // Sets the text just before the widget handles the tooltip event itself. Returning false lets
    // the event go on to the widget, which then shows the fresh text; an empty text leaves it with
    // nothing to show.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ToolTip)
            if (auto* widget = qobject_cast<QWidget*>(watched))
                widget->setToolTip(text_());
        return false;
    }

private:
    std::function<QString()> text_;
};

} // namespace

COutputEQ::COutputEQ(CSonalisApp& app, QWidget* parent) : CBindingPage(app, OutputEQLayout(), parent) {
    std::vector<ValueBinding> rows;
    std::vector<ChoiceBinding> choices;
    // Looks up shownRecord_ at each call, not when the binding is built. One set of bindings
    // therefore serves whichever channel is shown, and ApplyPageToSelection can redirect the
    // readers by changing that one member.
    const auto channel = [this](const ParameterSet& s) -> const sonalis::OutputChannel& {
        return s.outputs[shownRecord_];
    };
    const auto limiter = [this](const ParameterSet& s) -> const sonalis::LimiterParams& {
        return s.limiters[shownRecord_];
    };
    // A drag of a channel value redesigns and redraws on every step; letting go commits at once.
    const auto channelRow = [](int sliderId, int editId, const sonalis::ValueRange& range, auto read,
                               auto write) {
        // The perChannel mark is what puts a row among those copied to newly ticked channels, see
        // ApplyPageToSelection. The limiter rows below do not set it.
        return ValueBinding{.sliderId = sliderId,
                            .editId = editId,
                            .range = range,
                            .read = std::move(read),
                            .write = std::move(write),
                            .release = b::Release::AtOnce,
                            .busy = b::Busy::Skipped,
                            .perChannel = true};
    };
    // Limiter values are stored in tenths or whole milliseconds; moving a slider only shows its value.
    const auto limiterRow = [limiter](int sliderId, int editId, const sonalis::ValueRange& range,
                                      std::int32_t sonalis::LimiterParams::*field, auto write) {
        // A range with decimals is stored in tenths, so a stored 15 is shown as 1.5. A range
        // without decimals is stored as it is shown, and 15 stays 15. The write functions must use
        // the matching conversion, Tenths or Whole.
        const double perUnit = range.Decimals() > 0 ? 10.0 : 1.0;
        return ValueBinding{
            .sliderId = sliderId,
            .editId = editId,
            .range = range,
            .read = [limiter, field, perUnit](const ParameterSet& s) { return limiter(s).*field / perUnit; },
            .write = std::move(write),
            .drag = b::Drag::Shows};
    };

    // Frequencies, gains, qualities of the eight filters: the order in which the page copies them.
    for (int f = 0; f < sonalis::kFiltersPerOutput; ++f)
        rows.push_back(channelRow(
            id::kFilters[f].frequency, id::kFilters[f].frequencyEdit, sonalis::kFilterFrequencyRange,
            [channel, f](const ParameterSet& s) {
                return static_cast<double>(channel(s).filters[f].frequency);
            },
            [this, f](double v, Notify notify) { app_.SetFilterFrequency(f, Hz(v), notify); }));
    for (int f = 0; f < sonalis::kFiltersPerOutput; ++f)
        rows.push_back(channelRow(
            id::kFilters[f].gain, id::kFilters[f].gainEdit, sonalis::kFilterGainRange,
            [channel, f](const ParameterSet& s) { return static_cast<double>(channel(s).filters[f].gain); },
            [this, f](double v, Notify notify) { app_.SetFilterGain(f, static_cast<float>(v), notify); }));
    for (int f = 0; f < sonalis::kFiltersPerOutput; ++f)
        rows.push_back(channelRow(
            id::kFilters[f].quality, id::kFilters[f].qualityEdit, sonalis::kFilterQualityRange,
            [channel, f](const ParameterSet& s) {
                return static_cast<double>(channel(s).filters[f].quality);
            },
            [this, f](double v, Notify notify) { app_.SetFilterQuality(f, static_cast<float>(v), notify); }));
    // The check box says enabled while the set stores bypass, so both directions invert: bypass 0
    // reads as ticked, and unticking stores bypass true.
    for (int f = 0; f < sonalis::kFiltersPerOutput; ++f) {
        choices.push_back(
            {.id = id::kFilters[f].enabled,
             .read = [channel,
                      f](const ParameterSet& s) { return channel(s).filters[f].bypass == 0 ? 1 : 0; },
             .write = [this, f](int checked) { app_.SetFilterBypass(f, checked == 0); },
             .perChannel = true});
        // The set stores the filter kind and the combo an item index, so the value is translated
        // on the way in and on the way out.
        choices.push_back(
            {.id = id::kFilters[f].type,
             .read = [channel, f](const ParameterSet& s) { return ItemOfKind(channel(s).filters[f].kind); },
             .write = [this, f](int item) { app_.SetFilterKind(f, KindOfItem(item)); },
             .perChannel = true});
    }

    rows.push_back(channelRow(
        id::Volume, id::VolumeEdit, sonalis::kVolumeRange,
        [channel](const ParameterSet& s) { return static_cast<double>(channel(s).volume); },
        [this](double v, Notify notify) { app_.SetVolume(static_cast<float>(v), notify); }));
    // Spelled out instead of going through channelRow because the delay does not take that
    // helper's release and busy settings. Its write also renews the read-out in centimetres, which
    // is derived from the slider and has no binding of its own here.
    rows.push_back(
        {.sliderId = id::Delay,
         .editId = id::DelayEdit,
         .range = sonalis::kChannelDelayRange,
         .read = [channel](const ParameterSet& s) { return static_cast<double>(channel(s).delay); },
         .write =
             [this](double v, Notify notify) {
                 app_.SetDelay(static_cast<float>(v), notify);
                 ShowDelayCentimetres();
             },
         .perChannel = true});
    // Limiter: gain, then activate before deactivate, so loading and resetting land on both levels.
    rows.push_back(limiterRow(id::LimiterGain, id::LimiterGainEdit, sonalis::kLimiterGainRange,
                              &sonalis::LimiterParams::gain,
                              [this](double v, Notify) { app_.SetLimiterGain(b::Tenths(v)); }));
    // Activate and deactivate go through member functions instead of straight to the model because
    // each limits or moves the other.
    rows.push_back(limiterRow(id::ActivateLevel, id::ActivateLevelEdit, sonalis::kLimiterLevelRange,
                              &sonalis::LimiterParams::activateLevel,
                              [this](double v, Notify) { WriteActivate(b::Tenths(v)); }));
    // WriteDeactivate caps its value at the activate slider, so this row depends on the one before
    // it. With an old activate level of 5.0 and new levels of 10.0 and 8.0, placing deactivate
    // first would cut 8.0 down to 5.0.
    rows.push_back(limiterRow(id::DeactivateLevel, id::DeactivateLevelEdit, sonalis::kLimiterLevelRange,
                              &sonalis::LimiterParams::deactivateLevel,
                              [this](double v, Notify) { WriteDeactivate(b::Tenths(v)); }));
    // Attack and release have an edit box but no slider, hence the id 0. Their times are stored
    // whole, so they are written with Whole and not Tenths.
    rows.push_back(limiterRow(0, id::AttackEdit, sonalis::kLimiterTimeRange,
                              &sonalis::LimiterParams::attackTime,
                              [this](double v, Notify) { app_.SetLimiterAttackTime(b::Whole(v)); }));
    rows.push_back(limiterRow(0, id::ReleaseEdit, sonalis::kLimiterTimeRange,
                              &sonalis::LimiterParams::releaseTime,
                              [this](double v, Notify) { app_.SetLimiterReleaseTime(b::Whole(v)); }));

    for (int x = 0; x < 2; ++x) {
        const id::CrossoverGroup& group = id::kCrossovers[x];
        rows.push_back(channelRow(
            group.frequency, group.frequencyEdit, sonalis::kCrossoverFrequencyRange,
            [channel, x](const ParameterSet& s) {
                return static_cast<double>(channel(s).crossovers[x].frequency);
            },
            [this, x, group](double v, Notify notify) {
                // Stores first and then renews the played read-out, because that one is computed
                // from the stored design frequency. The row for the played frequency does the same
                // in the other direction.
                app_.SetCrossoverFrequency(x, Hz(v), notify);
                ShowStored(*findValue(group.playedEdit));
            }));
        // The same frequency as played; typed, it stores the design frequency that plays nearest
        // to it, so the set (and the block) keep the design frequency as they always have.
        rows.push_back({.editId = group.playedEdit,
                        .range = sonalis::kCrossoverPlayedRange,
                        .read =
                            [channel, x](const ParameterSet& s) {
                                // The crossover is always worked out with the bilinear transform
                                // here, unlike the filter tooltips, which follow the transform
                                // chosen in the model.
                                return sonalis::PlayedWholeHz(
                                    static_cast<std::int16_t>(channel(s).crossovers[x].frequency),
                                    sonalis::Transform::Bilinear, sonalis::DesignUse::Crossover);
                            },
                        .write =
                            [this, x, group](double v, Notify notify) {
                                // The search stays within the range of the design frequency, so a
                                // typed value cannot store something the design slider's range
                                // does not hold.
                                app_.SetCrossoverFrequency(
                                    x,
                                    sonalis::StoredHzForPlayed(v, sonalis::Transform::Bilinear,
                                                               sonalis::DesignUse::Crossover,
                                                               sonalis::kCrossoverFrequencyRange.minimum,
                                                               sonalis::kCrossoverFrequencyRange.maximum),
                                    notify);
                                ShowStored(*findValue(group.frequency));
                            },
                        .release = b::Release::AtOnce,
                        .busy = b::Busy::Skipped});
        // The three controls of a crossover are stored together; copying one copies the crossover.
        choices.push_back(
            {.id = group.enabled,
             .read = [channel,
                      x](const ParameterSet& s) { return channel(s).crossovers[x].enabled != 0 ? 1 : 0; },
             .write = [this, x](int) { WriteCrossover(x); },
             .perChannel = true});
        // The combo works with item indexes: order 4 is item 1, and anything else shows as item 0,
        // order 2. WriteCrossover turns the index back into an order.
        choices.push_back(
            {.id = group.order,
             .read = [channel,
                      x](const ParameterSet& s) { return channel(s).crossovers[x].order == 4 ? 1 : 0; },
             .write =
                 [this, x](int) {
                     WriteCrossover(x);
                     // The curve is drawn again for the new order, whether or not the design moved.
                     app_.UpdateOutputEqGraph(app_.lastRecord());
                 }});
        choices.push_back(
            {.id = group.filter,
             .read = [channel,
                      x](const ParameterSet& s) { return channel(s).crossovers[x].passMode != 0 ? 1 : 0; },
             .write = [this, x](int) { WriteCrossover(x); }});
    }
    choices.push_back(
        {.id = id::InvertPhase,
         .read = [channel](const ParameterSet& s) { return channel(s).invertPhase == 1 ? 1 : 0; },
         .write = [this](int checked) { app_.SetInvertPhase(checked != 0); },
         .perChannel = true});
    // The box says disabled while the set stores enabled, so reading and writing both invert the
    // value. Like the limiter rows it carries no perChannel mark.
    choices.push_back({.id = id::LimiterDisabled,
                       .read = [limiter](const ParameterSet& s) { return limiter(s).enabled == 0 ? 1 : 0; },
                       .write = [this](int checked) { app_.SetLimiterEnabled(checked == 0); }});
    Bind(std::move(rows), std::move(choices));

    for (int f = 0; f < sonalis::kFiltersPerOutput; ++f) {
        // One object per filter serves both its slider and its edit box. It captures the filter
        // number and asks FilterPlayedText anew each time, so a change of channel needs no update
        // here.
        auto* played = new ToolTipOnDemand(this, [this, f] { return FilterPlayedText(f); });
        for (int controlId : {id::kFilters[f].frequency, id::kFilters[f].frequencyEdit})
            if (QWidget* w = control(controlId))
                w->installEventFilter(played);
    }

    // The handlers get the position in the list, not the record. The two are related by
    // channelMap, and ListEntryOf goes the other way.
    for (int k = 0; k < kOutputCount; ++k) {
        if (auto* radio = control<CxSkinButton>(id::kRows[k].radio))
            connect(radio, &QAbstractButton::clicked, this, [this, k] { OnRadio(k); });
        if (auto* box = control<CxSkinButton>(id::kRows[k].check))
            connect(box, &QAbstractButton::clicked, this, [this, k] { OnCheck(k); });
    }
    if (auto* button = control<CxSkinButton>(id::AssignMultiple))
        connect(button, &QAbstractButton::clicked, this, &COutputEQ::OnAssignMultiple);
    if (auto* button = control<CxSkinButton>(id::DisableAll))
        connect(button, &QAbstractButton::clicked, this, &COutputEQ::OnDisableAll);
    if (auto* button = control<CxSkinButton>(id::ResetChannel))
        connect(button, &QAbstractButton::clicked, this, &COutputEQ::OnReset);
    if (auto* button = control<CxSkinButton>(id::ImportFilters))
        connect(button, &QAbstractButton::clicked, this, &COutputEQ::OnImportFilters);
    if (auto* button = control<CxSkinButton>(id::ExportFilters))
        connect(button, &QAbstractButton::clicked, this, &COutputEQ::OnExportFilters);
    if (auto* button = control<CxSkinButton>(id::AutoEq))
        connect(button, &QAbstractButton::clicked, this, &COutputEQ::OnAutoEq);
    if (auto* button = control<CxSkinButton>(id::Measure))
        connect(button, &QAbstractButton::clicked, this, &COutputEQ::OnMeasure);
}

// The Assign Multiple button itself holds the mode; no separate flag has to be kept in step. If
// the button does not exist, the page works with a single channel.
bool COutputEQ::multiChannel() const {
    const auto* button = control<CxSkinButton>(id::AssignMultiple);
    return button != nullptr && button->GetCheck();
}

// ---- selection ------------------------------------------------------------------------

void COutputEQ::UpdateSelection() {
    // Chooses which column of buttons counts: the check boxes in multiple mode, otherwise the
    // radio buttons. The hidden column keeps its state but is not read.
    const bool multi = multiChannel();
    std::uint8_t mask = 0;
    for (int k = 0; k < kOutputCount; ++k) {
        const auto* button = control<CxSkinButton>(multi ? id::kRows[k].check : id::kRows[k].radio);
        const bool on = button != nullptr && button->GetCheck();
        // Shifts the earlier entries up by one bit each time, so with eight entries the first one
        // ends at 0x80 and the last at 0x01. Entries 0 and 2 ticked give 0xA0. The tests with
        // 0x80u >> k below rely on this order.
        mask = static_cast<std::uint8_t>(mask * 2 + (on ? 1 : 0));
        // Remembered only in single mode, so ticking boxes does not disturb the channel the radio
        // buttons stand for.
        if (on && !multi)
            currentChannel = static_cast<std::uint8_t>(k);
    }
    app_.SelectChannels(mask);
    if (!multi) {
        // Applies when something is ticked but the shown channel is not among it. With nothing
        // ticked the shown record stays, which is what lets the first tick copy from it.
        RefreshChannel(app_.channelMap(currentChannel));
    } else if (mask != 0 && (mask & (0x80u >> ListEntryOf(shownRecord_))) == 0) {
        // The read-outs show what an edit stores, so they show a channel that edits reach.
        for (int k = 0; k < kOutputCount; ++k)
            if (mask & (0x80u >> k)) {
                // Takes the first ticked entry from the top of the list and stops there. Only the
                // record changes here; the controls are not reloaded as they are by
                // RefreshChannel.
                shownRecord_ = app_.channelMap(k);
                break;
            }
    }
    // The curve follows the selection.
    app_.FollowSelection();
}

// Searches channelMap backwards, from record to position in the list. A record that no entry maps
// to gives entry 0, so the result can be used as an index without a check.
int COutputEQ::ListEntryOf(int record) const {
    for (int k = 0; k < kOutputCount; ++k)
        if (app_.channelMap(k) == record)
            return k;
    return 0;
}

void COutputEQ::OnRadio(int entry) {
    // The buttons are made exclusive by hand: the clicked one is pressed and the others released.
    // This has to come before UpdateSelection, which reads the radio buttons to build the mask.
    for (int k = 0; k < kOutputCount; ++k)
        if (auto* radio = control<CxSkinButton>(id::kRows[k].radio))
            radio->SetCheck(k == entry);
    UpdateSelection();
    OnCommitted(id::kRows[entry].radio);
}

void COutputEQ::OnCheck(int entry) {
    // The channel the controls show is the one copied, even when the new selection leaves it out.
    const int shown = shownRecord_;
    // May move shownRecord_ to another channel, which is why the record was saved first. Suppose
    // Ch 1 is shown and only the box of Ch 3 is ticked: the shown record becomes that of Ch 3, yet
    // the values to copy are still those of Ch 1.
    UpdateSelection();
    const auto* box = control<CxSkinButton>(id::kRows[entry].check);
    // Only ticking copies. Unticking takes the channel out of the selection and leaves the values
    // it has.
    if (box != nullptr && box->GetCheck())
        ApplyPageToSelection(shown);
    OnCommitted(id::kRows[entry].check);
}

void COutputEQ::OnAssignMultiple() {
    auto* button = control<CxSkinButton>(id::AssignMultiple);
    const bool multi = button != nullptr && button->GetCheck();
    // The click has already toggled the button, so its state is the mode being entered. The
    // question is asked only on the way in; returning to a single channel overwrites nothing.
    if (multi && Prompt().message(IPrompt::Icon::Question,
                                  QStringLiteral("Copy the settings of %1 to each channel you tick?")
                                          .arg(ChannelName(shownRecord_)) +
                                      QString::fromUtf8(kChannelLost),
                                  IPrompt::Buttons::AssignCancel) != IPrompt::Answer::Ok) {
        // Takes the toggle back and leaves before rows and selection are touched, so a cancelled
        // question changes neither the mode nor the set.
        button->SetCheck(false);
        return;
    }
    for (const id::ChannelRow& row : id::kRows) {
        if (auto* radio = control<CxSkinButton>(row.radio)) {
            radio->setVisible(!multi);
            radio->setEnabled(!multi);
        }
        if (auto* box = control<CxSkinButton>(row.check)) {
            box->setVisible(multi);
            box->setEnabled(multi);
            // Starts with nothing ticked, so no channel is overwritten merely by entering the
            // mode; each tick then copies through OnCheck.
            if (multi)
                box->SetCheck(false);
        }
    }
    // Runs after the rows have been switched over. Entering the mode gives an empty mask because
    // the boxes were just cleared; leaving it selects the channel whose radio button is still
    // pressed and loads that one.
    UpdateSelection();
    OnCommitted(id::AssignMultiple);
}

// ---- loading and copying ------------------------------------------------------------------

void COutputEQ::RefreshChannel(int record) {
    if (record < 0 || record >= kOutputCount)
        return;
    // Has to be set before ShowOnly, because the readers in the bindings take their channel from
    // it. The centimetres come last, since they are computed from the delay slider that ShowOnly
    // has just placed.
    shownRecord_ = record;
    ShowOnly(app_.current());
    ShowDelayCentimetres();
}

QString COutputEQ::FilterPlayedText(int filter) const {
    // An index out of range gives no text, and so no tooltip, like a filter that plays at exactly
    // its stored frequency.
    if (filter < 0 || filter >= sonalis::kFiltersPerOutput)
        return {};
    const auto stored =
        static_cast<std::int16_t>(app_.current().outputs[shownRecord_].filters[filter].frequency);
    // Uses the transform currently set in the model and the equaliser's design rule, so the same
    // stored frequency can give a different text after the transform is changed.
    const double played = sonalis::PlayedWholeHz(stored, app_.transform(), sonalis::DesignUse::Equaliser);
    if (played == static_cast<double>(stored))
        return {};
    return QStringLiteral("plays at %1 Hz").arg(played, 0, 'f', 0);
}

void COutputEQ::ShowDelayCentimetres() {
    // Reads the slider and not the set, so it shows the value on the page, and it must be called
    // after the slider has moved. The box shows one decimal.
    if (const auto* s = control<CBitmapSlider>(id::Delay))
        SetEditText(control<QLineEdit>(id::DelayCmEdit),
                    EditNumber::Format(static_cast<float>(s->GetValue()) * EditNumber::kCentimetresPerMs, 1));
}

void COutputEQ::ApplyPageToSelection(int record) {
    // Points the readers at the source record for the length of the copy, while the setters go on
    // writing to the model's selection. The exchange keeps the record picked by UpdateSelection so
    // that it can be put back afterwards.
    const int picked = std::exchange(shownRecord_, record);
    StorePerChannelRows();
    shownRecord_ = picked;
}

void COutputEQ::RefreshFromSet() {
    // Rebuilding goes on even when the lock cannot be had in time.
    auto setLock = app_.LockSetMutex(1000);
    // Every record as the set holds it; showing a set stores nothing (the callers build
    // the block from the set).
    app_.SelectChannels(0xFF);
    // Replaces the full selection made just above with the one the buttons show, and in single
    // mode loads the controls of that channel.
    UpdateSelection();
    // The sources the routing page chose, as the set holds them (that page may not be built).
    for (int record = 0; record < kOutputCount; ++record)
        SetRoutingLabel(record, RoutingSourceName(app_.current().routing[record]));
    // The plot shows this page's channels only while its tab is the one shown; behind another
    // tab, that tab's own showing draws the plot.
    if (IPageHost* host = Host(); host != nullptr && !isHidden())
        host->ReplotSelectedTab();
}

void COutputEQ::ShowSet(int set) {
    if (set < 0 || set >= sonalis::kSetCount)
        return;
    // The set has to be selected before the refresh, because the readers and the routing labels
    // take their values from the model's current set.
    app_.SelectSet(set);
    RefreshFromSet();
    if (autoEq_ != nullptr)
        autoEq_->SetShown();
}

// ---- controls of their own ---------------------------------------------------------------------

void COutputEQ::WriteCrossover(int x) {
    // Reads the three controls together and stores them in one call, whichever of them was
    // changed. The control that triggered the write must therefore already show its new state.
    const id::CrossoverGroup& group = id::kCrossovers[x];
    const auto* enabled = control<QAbstractButton>(group.enabled);
    const auto* order = control<QComboBox>(group.order);
    const auto* filter = control<QComboBox>(group.filter);
    // The order is (index + 1) * 2, so item 0 gives 2 and item 1 gives 4. A combo with no
    // selection counts as item 0, and a missing one falls back to order 2 and pass mode 0, the
    // high pass.
    app_.SetCrossover(x, static_cast<std::uint8_t>(filter ? std::max(0, filter->currentIndex()) : 0),
                      static_cast<std::uint8_t>((order ? std::max(0, order->currentIndex()) + 1 : 1) * 2),
                      enabled != nullptr && enabled->isChecked());
}

void COutputEQ::WriteActivate(std::int32_t v) {
    // Values arrive in tenths while the sliders work in whole units, so the slider is converted
    // before comparing. With the deactivate slider at 8.0, an activate value of 50 is below 80,
    // and both levels end at 5.0.
    const auto* deactivate = control<CBitmapSlider>(id::DeactivateLevel);
    // The activate level went below the deactivate level: it takes the deactivate level along.
    if (deactivate != nullptr && v < b::Tenths(deactivate->GetValue())) {
        // The deactivate level is shown and stored first, so the model is not handed an activate
        // level below its deactivate level in between.
        ShowValue(*findValue(id::DeactivateLevel), v / 10.0);
        app_.SetLimiterDeactivateLevel(v);
    }
    SetEditText(control<QLineEdit>(id::ActivateLevelEdit),
                ValueText(*findValue(id::ActivateLevel), v / 10.0));
    app_.SetLimiterActivateLevel(v);
}

void COutputEQ::WriteDeactivate(std::int32_t v) {
    // The limit comes from the activate slider as it stands. A value of 80 with that slider at 5.0
    // becomes 50, and the limited value is both shown and stored.
    const auto* activate = control<CBitmapSlider>(id::ActivateLevel);
    // Never above the activate level: the slider snaps back to it.
    if (activate != nullptr)
        v = std::min(v, b::Tenths(activate->GetValue()));
    ShowValue(*findValue(id::DeactivateLevel), v / 10.0);
    app_.SetLimiterDeactivateLevel(v);
}

void COutputEQ::OnDisableAll() {
    // The flag alone decides the direction, not the state of the boxes. A second click therefore
    // enables the whole row, including filters that had been switched off one by one before the
    // first click.
    allFiltersOff = !allFiltersOff;
    if (auto* button = control<CxSkinButton>(id::DisableAll))
        button->setText(QString::fromUtf8(allFiltersOff ? kEnableAllText : kDisableAllText));
    for (int f = 0; f < sonalis::kFiltersPerOutput; ++f) {
        if (auto* box = control<QAbstractButton>(id::kFilters[f].enabled))
            box->setChecked(!allFiltersOff);
        // The boxes show enabled and the model stores bypass, hence the opposite signs. The bypass
        // is stored even where a box does not exist.
        app_.SetFilterBypass(f, allFiltersOff);
    }
    OnCommitted(id::DisableAll);
}

void COutputEQ::OnReset() {
    if (app_.liveMode() == 1) {
        Prompt().message(IPrompt::Icon::Warning, QString::fromUtf8(kLiveModeRefusal));
        return;
    }
    if (Prompt().message(IPrompt::Icon::Question,
                         QStringLiteral("Reset all settings of %1?").arg(ChannelName(shownRecord_)) +
                             QString::fromUtf8(kChannelLost),
                         IPrompt::Buttons::ResetCancel) != IPrompt::Answer::Ok)
        return;
    // Reset is showing the channel defaults through the bindings, stored to the selection.
    ParameterSet defaults = app_.current();
    // Only the entries of the shown record are replaced in this copy of the set. That is enough,
    // because the readers PlaceAll goes through look at that record alone.
    sonalis::WriteOutputChannelDefaults(defaults.outputs[shownRecord_], defaults.limiters[shownRecord_]);
    PlaceAll(defaults);
    ShowDelayCentimetres();
    OnCommitted(id::ResetChannel);
}

void COutputEQ::OnImportFilters() {
    // Checked before the file is chosen, as the filters go to the selected channels. An empty
    // selection can occur only in multiple mode with no box ticked, which is what the message
    // refers to.
    if (app_.selectedChannels() == 0) {
        Prompt().message(IPrompt::Icon::Warning, QString::fromUtf8(kNoChannelSelected));
        return;
    }
    const QString path =
        ChooseOpenFile({QStringLiteral("Import Filters"), QString::fromUtf8(kFilterFileFilter),
                        QStringLiteral("txt"), false, QString()});
    if (path.isEmpty())
        return;
    const sonalis::FilterTextFile file = sonalis::ReadFilterTextFile(LocalPathBytes(path));
    if (file.status != sonalis::FilterTextFile::Ok) {
        // Too large and failed reading have messages of their own; any other status is reported as
        // a failure to open.
        const char* text = file.status == sonalis::FilterTextFile::TooLarge     ? kFilterFileTooLarge
                           : file.status == sonalis::FilterTextFile::ReadFailed ? sonalis::kErrorReadingFile
                                                                                : kErrorOpeningFilterFile;
        Prompt().message(IPrompt::Stop, QString::fromUtf8(text));
        return;
    }
    sonalis::FilterImportResult imported = sonalis::ImportFilterText(file.text);
    if (!imported.ok) {
        // Read on past the eighth filter: when that reads, the number of filters was the only fault;
        // otherwise its error is the fault that stops the file either way.
        sonalis::FilterImportResult firstEight = sonalis::ImportFilterText(file.text, true);
        if (!firstEight.ok) {
            Prompt().message(IPrompt::Stop,
                             QString::fromUtf8(kNothingImported) + QString::fromStdString(firstEight.error));
            return;
        }
        // Shows the error of the first, strict reading, since the second one succeeded and has
        // none. Nothing has been stored yet, so cancelling leaves the channels as they were.
        if (Prompt().message(IPrompt::Icon::Question,
                             QString::fromStdString(imported.error) +
                                 QString::fromUtf8(kKeepFirstEightQuestion),
                             IPrompt::Buttons::ImportCancel) != IPrompt::Answer::Ok)
            return;
        // From here on both ways are the same. The warnings reported at the end are then those of
        // the reading whose filters are stored.
        imported = std::move(firstEight);
    }
    app_.ImportOutputFilters(imported.filters);
    // The import went straight to the model, so the controls are loaded again from the set.
    RefreshChannel(shownRecord_);
    OnCommitted(id::ImportFilters);
    if (IPageHost* host = Host()) {
        // Goes through the channels by their user number, so the list comes out in that order. The
        // bits of selectedChannels are counted upwards by record here, unlike the mask in
        // UpdateSelection, which runs down from 0x80 by list entry.
        QStringList channels;
        for (int n = 1; n <= kOutputCount; ++n)
            if ((app_.selectedChannels() >> sonalis::channelToRecord[n - 1]) & 1u)
                channels << QStringLiteral("Ch %1").arg(n);
        host->ShowStatus(QStringLiteral("Imported the filters of %1 from %2")
                             .arg(channels.join(QStringLiteral(", ")), QFileInfo(path).absoluteFilePath()));
    }
    if (!imported.warnings.empty())
        Prompt().message(IPrompt::Icon::Warning,
                         QString::fromUtf8(kImportWarnings) + Lines(sonalis::WarningLines(imported)));
}

void COutputEQ::OnExportFilters() {
    // Exports the channel shown on the page, even when several are ticked. Its name also makes the
    // suggested file name, such as "Ch 3.txt" when there is no host to suggest one.
    const QString channel = ChannelName(shownRecord_);
    const QString path =
        ChooseSaveFile({QStringLiteral("Export Filters"), QString::fromUtf8(kFilterFileFilter),
                        QStringLiteral("txt"), true, QString()},
                       Host() != nullptr ? Host()->SuggestedFileName(channel, QStringLiteral("txt"))
                                         : channel + QStringLiteral(".txt"));
    if (path.isEmpty())
        return;
    // Windows line ends, as the measurement programs write them.
    const std::string text = sonalis::ExportFilterText(app_.current().outputs[shownRecord_].filters, "\r\n");
    const sonalis::FileResult written =
        sonalis::WriteWholeFile(LocalPathBytes(path), text.data(), text.size(), kErrorOpeningFilterFile);
    if (!written.ok()) {
        Prompt().message(IPrompt::Stop, QString::fromStdString(written.message));
        return;
    }
    if (IPageHost* host = Host())
        host->ShowStatus(QStringLiteral("Exported the filters of %1 to %2")
                             .arg(channel, QFileInfo(path).absoluteFilePath()));
}

void COutputEQ::OnAutoEq() {
    CMeasurementCurves* measurements = services() != nullptr ? services()->measurements : nullptr;
    if (measurements == nullptr)
        return;
    // A dialog that is already open is brought to the front and keeps the channel it was opened
    // for.
    if (autoEq_ != nullptr && autoEq_->isVisible()) {
        autoEq_->raise();
        autoEq_->activateWindow();
        return;
    }
    // Starts with the channel shown at this moment. Later changes of set reach the dialog through
    // SetShown in ShowSet.
    autoEq_ = new CAutoEqDialog(app_, *measurements, shownRecord_, this);
    autoEq_->setAttribute(Qt::WA_DeleteOnClose);
    // The record comes from the dialog and can differ from the one shown by now, so the controls
    // are loaded again only when they show that same record.
    autoEq_->onApply = [this](int record, const CAutoEqDialog::Filters& filters) {
        // The fit belongs to its channel alone, whatever else is selected.
        app_.ImportOutputFilters(record, filters);
        if (record == shownRecord_)
            RefreshChannel(shownRecord_);
        OnCommitted(id::AutoEq);
    };
    // Modeless: the filters stay at hand, and the prediction in the plot follows them;
    // the plot they are drawn in opens with it.
    autoEq_->show();
    if (IPageHost* host = Host())
        host->ShowPlotWindow();
}

void COutputEQ::OnMeasure() {
    PageServices* s = services();
    // Needs both the curves and a sound interface; without either the command does nothing. The
    // link is passed on as it is and is not checked here.
    if (s == nullptr || s->measurements == nullptr || s->audio == nullptr)
        return;
    // Keeps to one dialog, whether the call comes from the button or from the plot's menu, so that
    // two measurements are not started side by side from this page. Unlike Auto EQ, a hidden
    // dialog is shown again instead of being replaced.
    if (measure_ != nullptr) {
        measure_->show();
        measure_->raise();
        measure_->activateWindow();
        return;
    }
    measure_ = new CMeasureDialog(app_, *s->measurements, *s->audio, s->link, this);
    measure_->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog changes mutes through the model, which the controls do not notice by themselves.
    // The host's mute display is renewed first and then this page's channel.
    measure_->onMutesChanged = [this] {
        if (IPageHost* host = Host())
            host->ShowMutes();
        RefreshChannel(shownRecord_);
    };
    // Modeless: the plot shows each channel as its measurement comes in.
    measure_->show();
}

void COutputEQ::SetRoutingLabel(int record, const QString& source) {
    if (record < 0 || record >= kOutputCount)
        return;
    // The rows are ordered by list entry, not by record, so the record has to be translated before
    // its label is picked.
    if (auto* label = control<QLabel>(id::kRows[ListEntryOf(record)].source))
        label->setText(source);
}

// ---- initialisation -------------------------------------------------------------------------

void COutputEQ::OnInitDialog() {
    SetUpBoundControls();
    // The plot's context menu offers the same measurement.
    if (services() != nullptr && services()->measurements != nullptr)
        services()->measurements->plot().SetMeasureAction([page = QPointer<COutputEQ>(this)] {
            if (page)
                page->OnMeasure();
        });
    for (const id::ChannelRow& row : id::kRows) {
        for (int buttonId : {row.radio, row.check})
            if (auto* button = control<CxSkinButton>(buttonId)) {
                button->setText(QString());
                button->SetSkin(BitmapId::SmallButtonNormal, BitmapId::SmallButtonPressed,
                                BitmapId::SmallButtonPressed, BitmapId::SmallButtonMask);
            }
        // The page starts in single mode: radio buttons visible, check boxes hidden and disabled.
        // This has to match the Assign Multiple button, which multiChannel reads.
        if (auto* radio = control<CxSkinButton>(row.radio)) {
            radio->setVisible(true);
            radio->setEnabled(true);
        }
        if (auto* box = control<CxSkinButton>(row.check)) {
            box->setVisible(false);
            box->setEnabled(false);
        }
    }
    for (int buttonId : {id::AssignMultiple, id::ResetChannel, id::DisableAll, id::ImportFilters,
                         id::ExportFilters, id::AutoEq, id::Measure})
        if (auto* button = control<CxSkinButton>(buttonId))
            button->SetSkin(BitmapId::ButtonNormal, BitmapId::ButtonPressed, BitmapId::ButtonPressed,
                            BitmapId::ButtonMask);
    // Eight columns of read-outs side by side: where a face is too wide for the widest value
    // of a read-out, a smaller one keeps it whole (the program's own face fits as it is).
    for (const id::FilterColumn& column : id::kFilters)
        for (const auto& [editId, widest] :
             {std::pair{column.frequencyEdit, "20000"}, std::pair{column.gainEdit, "-18.0"},
              std::pair{column.qualityEdit, "20.0"}})
            if (auto* e = control<QLineEdit>(editId)) {
                // Without the margins the width available to the text is that of the box itself,
                // less the 4 pixels allowed for in the test below.
                e->setTextMargins(0, 0, 0, 0);
                QFont font = e->font();
                // Holds the font by reference, so each pass of the loop measures the size just
                // set. In a box 40 pixels wide, text of 36 pixels or more counts as too wide.
                const auto tooWide = [&, text = QString::fromLatin1(widest)] {
                    return QFontMetrics(font).horizontalAdvance(text) >= e->width() - 4;
                };
                // A face may be sized in pixels or in points; the other size then reads -1.
                while (tooWide() && (font.pixelSize() > 6 || font.pointSizeF() > 5.0)) {
                    // Shrinks in the unit the font was given in. The loop ends at 6 pixels or 5
                    // points at the latest, even if the widest value still does not fit, so it
                    // cannot run on for a very narrow box.
                    if (font.pixelSize() > 0)
                        font.setPixelSize(font.pixelSize() - 1);
                    else
                        font.setPointSizeF(font.pointSizeF() - 0.5);
                }
                e->setFont(font);
            }
    // The items have to exist before ShowSet below, which selects them by index.
    for (const id::FilterColumn& column : id::kFilters)
        if (auto* combo = control<QComboBox>(column.type)) {
            combo->clear();
            for (const char* item : kTypeItems)
                combo->addItem(QString::fromUtf8(item));
            combo->setCurrentIndex(kPeakItem);
        }
    for (int x = 0; x < 2; ++x) {
        if (auto* order = control<QComboBox>(id::kCrossovers[x].order)) {
            order->clear();
            // Item 0 is order 2 and item 1 is order 4; the reader in the constructor and the
            // formula in WriteCrossover depend on these positions.
            order->addItems({QStringLiteral("2"), QStringLiteral("4")});
        }
        if (auto* filter = control<QComboBox>(id::kCrossovers[x].filter)) {
            filter->clear();
            filter->addItems({QStringLiteral("HP"), QStringLiteral("LP")});
            // The first crossover starts as a high pass and the second as a low pass, until
            // ShowSet puts in what the set holds. The item index is also the stored pass mode: 0
            // for HP, 1 for LP.
            filter->setCurrentIndex(x);
        }
    }
    // UpdateSelection, reached through ShowSet, reads the radio buttons, so one has to be pressed
    // before the set is loaded.
    if (auto* radio = control<CxSkinButton>(id::kRows[0].radio))
        radio->SetCheck(true);
    currentChannel = 0;
    // The bit of list entry 0, the same mask UpdateSelection builds when only the first radio
    // button is pressed.
    app_.SelectChannels(0x80);
    // Flag and button text are set together, so the first click on the button disables the
    // filters, as its text says.
    allFiltersOff = false;
    if (auto* button = control<CxSkinButton>(id::DisableAll))
        button->setText(QString::fromUtf8(kDisableAllText));

    // The start-up sets are the model's; the page shows the current one.
    ShowSet(static_cast<int>(app_.currentSet()));
}
