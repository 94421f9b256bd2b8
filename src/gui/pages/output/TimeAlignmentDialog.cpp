/*
 * Works out a group delay per output channel from typed speaker distances or from measured arrival
 * times, and hands the delays out through callbacks instead of writing the set itself. The inputs
 * lead to Recompute, which fills result_ and the read-outs; Apply sends that stored result on
 * without computing again. A second path handles a pair of measured channels: FindBestJunction
 * leaves its answer in offer_, ApplyJunction passes it on, and a Recompute in between discards it.
 * Load and Save keep the distances, ticks, unit and temperature under a key made from the settings
 * file's name.
 */
#include "pages/output/TimeAlignmentDialog.h"

#include "app/SonalisApp.h"
#include "app/ValueRanges.h"
#include "dsp/ResponseCurve.h"
#include "pages/output/AudioRouterIds.h"
#include "ui/RecentFiles.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QUrl>
#include <QVBoxLayout>

using namespace sonalis;

namespace {

constexpr const char* kSettingsGroup = "TimeAlignment";
// The same start for each speaker: equal distances mean equal travel times, so the distances ask
// for no delay until one is changed.
constexpr double kDefaultDistanceCm = 100.0;

// Keeps trailing zeros, so 2 with one decimal reads "2.0". QString::number ignores the locale: the
// decimal mark is a point.
QString Fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

// ToUnit and ToCentimetres are inverses: 254 cm is 100 in and back. Centimetres pass through both
// unchanged.
double ToUnit(double cm, DistanceUnit unit) {
    return unit == DistanceUnit::Inches ? cm / kCentimetresPerInch : cm;
}
double ToCentimetres(double value, DistanceUnit unit) {
    return unit == DistanceUnit::Inches ? value * kCentimetresPerInch : value;
}

// Inches get a second decimal, so switching the unit back and forth leaves a distance as typed.
void ShowIn(QDoubleSpinBox& box, DistanceUnit unit) {
    // For example, 100 cm shows as 39.37 in, which converts back to 99.9998 and rounds to 100.0;
    // with one decimal it would be 39.4 in and return as 100.1. The decimals are set before the
    // range so that the upper limit is rounded at the new precision. Both calls can round or cut
    // the value in the box, so a caller that converts it must read it first.
    box.setDecimals(unit == DistanceUnit::Inches ? 2 : 1);
    box.setRange(0.0, ToUnit(kAlignmentMaxDistanceCm, unit));
}

} // namespace

CTimeAlignmentDialog::CTimeAlignmentDialog(const CSonalisApp& app, const QString& fileName, QWidget* parent)
    : QDialog(parent), app_(app), fileName_(fileName) {
    setWindowTitle(QStringLiteral("Time Alignment"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Distance of each speaker from the listening position. What "
                                                "plays is the channel delay (\"Equalizing Output\", kept) "
                                                "plus the group delay set here: the speaker whose sound "
                                                "arrives last gets no group delay."),
                                 this));

    auto* options = new QHBoxLayout;
    centimetres_ = new QRadioButton(QStringLiteral("cm"), this);
    inches_ = new QRadioButton(QStringLiteral("inches"), this);
    // All four radio buttons of the dialog have the same parent, and Qt makes such buttons exclude
    // each other by default. The two button groups keep the unit and the source as separate
    // choices; without them, picking a source would clear the unit.
    auto* units = new QButtonGroup(this);
    units->addButton(centimetres_);
    units->addButton(inches_);
    centimetres_->setChecked(true);
    options->addWidget(new QLabel(QStringLiteral("Unit:"), this));
    options->addWidget(centimetres_);
    options->addWidget(inches_);
    options->addSpacing(24);
    options->addWidget(new QLabel(QStringLiteral("Temperature [°C]:"), this));
    temperature_ = new QDoubleSpinBox(this);
    temperature_->setRange(kAlignmentMinCelsius, kAlignmentMaxCelsius);
    temperature_->setDecimals(1);
    temperature_->setValue(kAlignmentDefaultCelsius);
    options->addWidget(temperature_);
    speed_ = new QLabel(this);
    options->addWidget(speed_);
    options->addStretch();
    layout->addLayout(options);
    fromMeasurements_ = new QRadioButton(QStringLiteral("From measurements"), this);
    fromDistances_ = new QRadioButton(QStringLiteral("From distances"), this);
    QRadioButton* fromDistances = fromDistances_;
    auto* sources = new QButtonGroup(this);
    sources->addButton(fromDistances);
    sources->addButton(fromMeasurements_);
    fromDistances->setChecked(true);
    fromMeasurements_->setEnabled(false); // until a channel has an impulse response
    auto* sourceRow = new QHBoxLayout;
    sourceRow->addWidget(fromDistances);
    sourceRow->addWidget(fromMeasurements_);
    sourceRow->addStretch();
    bestJunction_ = new QPushButton(QStringLiteral("Best delay and polarity"), this);
    applyJunction_ = new QPushButton(QStringLiteral("Apply Best"), this);
    sourceRow->addWidget(new QLabel(QStringLiteral("Band [Hz]:"), this));
    // Zero is the minimum, so the box shows "auto" in its place, and FindBestJunction passes the
    // plain 0 on. The signal is connected last because Recompute reads the channel rows, which do
    // not exist yet.
    for (QDoubleSpinBox** box : {&junctionFrom_, &junctionTo_}) {
        *box = new QDoubleSpinBox(this);
        (*box)->setRange(0.0, 20000.0);
        (*box)->setDecimals(0);
        (*box)->setSpecialValueText(QStringLiteral("auto"));
        sourceRow->addWidget(*box);
        connect(*box, &QDoubleSpinBox::valueChanged, this, &CTimeAlignmentDialog::Recompute);
    }
    junctionFrom_->setAccessibleName(QStringLiteral("Junction band from"));
    junctionTo_->setAccessibleName(QStringLiteral("Junction band to"));
    for (QPushButton* b : {bestJunction_, applyJunction_}) {
        // Push buttons in a dialog are auto-default: with the focus on one of these, Return would
        // press it instead of "Apply".
        b->setAutoDefault(false);
        b->setEnabled(false);
        sourceRow->addWidget(b);
    }
    connect(bestJunction_, &QPushButton::clicked, this, &CTimeAlignmentDialog::FindBestJunction);
    connect(applyJunction_, &QPushButton::clicked, this, &CTimeAlignmentDialog::ApplyJunction);
    layout->addLayout(sourceRow);

    auto* grid = new QGridLayout;
    const char* headings[] = {"Channel",    "Source",  "Aligned",      "", "Channel Delay [ms]",
                              "Delay [ms]", "Samples", "Residual [mm]"};
    for (int c = 0; c < 8; ++c)
        grid->addWidget(new QLabel(QString::fromUtf8(headings[c]), this), 0, c);
    // Takes the place of the empty heading in column 3. Recompute writes its text, since that
    // depends on the unit.
    distanceHeading_ = new QLabel(this);
    grid->addWidget(distanceHeading_, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Arrival [ms]"), this), 0, 8);
    grid->addWidget(new QLabel(QStringLiteral("Delay when measured [ms]"), this), 0, 9);
    const ParameterSet& set = app_.current();
    for (int ch = 0; ch < kOutputCount; ++ch) {
        Row& row = rows_[static_cast<std::size_t>(ch)];
        // The set's arrays are indexed by record, while the dialog's arrays and the callbacks use
        // the channel number. Grid rows are ch + 1 because row 0 holds the headings.
        const int record = channelToRecord[ch];
        const int routed = set.routing[record];
        grid->addWidget(new QLabel(QString::fromStdString(ChannelName(ch)), this), ch + 1, 0);
        // A routing value past the end of the name table gives an empty source name instead of
        // reading outside it.
        row.source = new QLabel(
            routed < RouterId::kSourceCount ? QString::fromUtf8(RouterId::kSources[routed]) : QString(),
            this);
        row.takesPart = new QCheckBox(this);
        row.takesPart->setAccessibleName(QString::fromStdString(ChannelName(ch)) +
                                         QStringLiteral(" aligned"));
        // A muted or silenced channel has no speaker to align until the user says otherwise.
        row.takesPart->setChecked(set.outputs[record].mute == 0 && routed != 0);
        row.distance = new QDoubleSpinBox(this);
        ShowIn(*row.distance, DistanceUnit::Centimetres);
        row.distance->setValue(kDefaultDistanceCm);
        row.distance->setAccessibleName(QString::fromStdString(ChannelName(ch)) +
                                        QStringLiteral(" distance"));
        // The delay the channel plays besides the group delay: counted, never changed here.
        row.otherDelay = new QLabel(this);
        row.otherDelay->setToolTip(
            QStringLiteral("The channel's delay on \"Equalizing Output\": it plays with "
                           "the group delay and is kept"));
        row.delay = new QLabel(this);
        row.samples = new QLabel(this);
        row.residual = new QLabel(this);
        for (QLabel* readOut : {row.otherDelay, row.delay, row.samples, row.residual})
            readOut->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(row.source, ch + 1, 1);
        grid->addWidget(row.takesPart, ch + 1, 2, Qt::AlignCenter);
        grid->addWidget(row.distance, ch + 1, 3);
        grid->addWidget(row.otherDelay, ch + 1, 4);
        grid->addWidget(row.delay, ch + 1, 5);
        grid->addWidget(row.samples, ch + 1, 6);
        grid->addWidget(row.residual, ch + 1, 7);
        MeasuredRow& measured = measuredRows_[static_cast<std::size_t>(ch)];
        measured.arrival = new QLabel(QStringLiteral("-"), this);
        measured.arrival->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        measured.delay = new QDoubleSpinBox(this);
        measured.delay->setRange(0.0, kAlignmentMaxMeasuredDelayMs);
        // Two decimals: a delay between the page's steps, from a file, is taken as it is.
        measured.delay->setDecimals(2);
        measured.delay->setSingleStep(kOutputDelayRange.step);
        measured.delay->setEnabled(false);
        measured.delay->setAccessibleName(QString::fromStdString(ChannelName(ch)) +
                                          QStringLiteral(" delay when measured"));
        grid->addWidget(measured.arrival, ch + 1, 8);
        grid->addWidget(measured.delay, ch + 1, 9);
        // The signals are connected after the row has its starting values. A change that fired
        // earlier would run Recompute over all rows, including those this loop has not created.
        connect(measured.delay, &QDoubleSpinBox::valueChanged, this, &CTimeAlignmentDialog::Recompute);
        connect(row.takesPart, &QCheckBox::toggled, this, &CTimeAlignmentDialog::Recompute);
        connect(row.distance, &QDoubleSpinBox::valueChanged, this, &CTimeAlignmentDialog::Recompute);
    }
    layout->addLayout(grid);

    message_ = new QLabel(this);
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room for a refusal or a few group notes without the dialog changing its size.
    message_->setMinimumHeight(message_->fontMetrics().lineSpacing() * 4);
    layout->addWidget(message_);

    auto* buttons = new QDialogButtonBox(this);
    apply_ = buttons->addButton(QStringLiteral("Apply"), QDialogButtonBox::ApplyRole);
    // Return after typing a distance applies; it never closes the dialog behind the user's back.
    apply_->setDefault(true);
    buttons->addButton(QDialogButtonBox::Close)->setAutoDefault(false);
    connect(apply_, &QPushButton::clicked, this, &CTimeAlignmentDialog::Apply);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Must come after the message label and the Apply button exist: the channel rows are connected
    // already, so a loaded distance or tick can run Recompute, which uses both. Temperature, unit
    // and source are connected afterwards and stay quiet while loading. The closing Recompute is
    // still needed, because Load may change nothing and because a run during loading sees only
    // some of the rows filled.
    Load();
    connect(temperature_, &QDoubleSpinBox::valueChanged, this, &CTimeAlignmentDialog::Recompute);
    // One button of each pair is enough: the group is exclusive, so choosing either button toggles
    // this one, and the slot runs once per change.
    connect(inches_, &QRadioButton::toggled, this, &CTimeAlignmentDialog::SwitchUnit);
    connect(fromMeasurements_, &QRadioButton::toggled, this, &CTimeAlignmentDialog::Recompute);
    Recompute();
}

// Replaces all arrivals at once; a channel without one shows "-" and a measured delay of 0. Delays
// typed into the measured column are overwritten.
void CTimeAlignmentDialog::SetMeasuredArrivals(const MeasuredArrivals& arrivals) {
    arrivals_ = arrivals;
    bool any = false;
    for (int ch = 0; ch < kOutputCount; ++ch) {
        const auto& a = arrivals_[static_cast<std::size_t>(ch)];
        const MeasuredRow& row = measuredRows_[static_cast<std::size_t>(ch)];
        any = any || a.has_value();
        row.arrival->setText(!a ? QStringLiteral("-")
                                : Fixed(a->arrivalMs, 3) +
                                      (a->hasTimeReference ? QString() : QStringLiteral(" (relative)")));
        // Without the blocker each setValue could run Recompute while the new arrivals are still
        // paired with delays belonging to the old ones. The single call at the end covers all
        // rows.
        const QSignalBlocker quiet(row.delay);
        row.delay->setValue(a ? a->delayAtImportMs : 0.0);
    }
    fromMeasurements_->setEnabled(any);
    // Disabling a radio button does not uncheck it, and Recompute goes by the check alone, so it
    // would stay on the measured source with no arrivals. Checking the other button clears this
    // one through their group.
    if (!any && fromMeasurements_->isChecked()) {
        const QSignalBlocker quiet(fromDistances_);
        fromDistances_->setChecked(true); // nothing to take from: the distances are the source again
    }
    Recompute();
}

// Second half of Recompute when the source is "From measurements": it replaces the result_
// computed from distances and reverses which boxes can be edited. A channel counts only if it is
// ticked and has an arrival; the others stay unset in the request.
void CTimeAlignmentDialog::ComputeFromMeasurements() {
    ArrivalAlignmentRequest request;
    request.celsius = temperature_->value();
    request.otherDelayMs = OtherDelays(app_.current());
    std::array<std::optional<bool>, kOutputCount> timeReference{};
    for (int ch = 0; ch < kOutputCount; ++ch) {
        const auto c = static_cast<std::size_t>(ch);
        const bool part = rows_[c].takesPart->isChecked() && arrivals_[c].has_value();
        rows_[c].distance->setEnabled(false);
        // Recompute has disabled all these boxes beforehand, so only channels that count here end
        // up editable.
        measuredRows_[c].delay->setEnabled(part);
        if (!part)
            continue;
        request.arrivalMs[c] = arrivals_[c]->arrivalMs;
        request.measuredDelayMs[c] = measuredRows_[c].delay->value();
        timeReference[c] = arrivals_[c]->hasTimeReference;
    }
    // Arrivals with a time reference and those without one are checked for mixing before anything
    // is computed. A non-empty answer is the text for the user: it goes into a fresh result_, so
    // no delays from the distance calculation remain, and Recompute shows it as the reason for the
    // refusal.
    const std::string mixed = MixedTimeReferences(timeReference);
    if (!mixed.empty()) {
        result_ = AlignmentResult{};
        result_.status = AlignmentStatus::BadDistance;
        result_.message = mixed;
        return;
    }
    result_ = ComputeAlignmentFromArrivals(request);
}

// A file named "/a/b" gives "TimeAlignment/%2Fa%2Fb": one group, not nested ones. Sets without a
// file name share the "untitled" entry. Load and Save both build their group here, so a change to
// the format leaves stored distances unreachable.
QString CTimeAlignmentDialog::SettingsKey(const QString& fileName) {
    // One key per file; the path is encoded so its slashes do not open sub-groups.
    const QString name = fileName.isEmpty() ? QStringLiteral("untitled") : fileName;
    return QString::fromUtf8(kSettingsGroup) + QLatin1Char('/') +
           QString::fromLatin1(QUrl::toPercentEncoding(name));
}

// The unit chosen by the radio buttons. shownUnit_ is the unit the numbers in the distance boxes
// are in; the two differ from the moment of a click until SwitchUnit has converted the boxes.
DistanceUnit CTimeAlignmentDialog::Unit() const {
    return inches_->isChecked() ? DistanceUnit::Inches : DistanceUnit::Centimetres;
}

void CTimeAlignmentDialog::SwitchUnit() {
    // The same distances in the other unit: the speakers have not moved.
    const DistanceUnit unit = Unit();
    if (unit == shownUnit_)
        return;
    for (Row& row : rows_) {
        // Read before ShowIn, which may round or cut the box's value to the new unit's decimals
        // and range. The old number has to be interpreted with shownUnit_, since Unit() already
        // gives the new choice.
        const double cm = ToCentimetres(row.distance->value(), shownUnit_);
        // Keeps Recompute from running while some rows are converted and others are not; it runs
        // once after shownUnit_ has caught up.
        const QSignalBlocker quiet(row.distance);
        ShowIn(*row.distance, unit);
        row.distance->setValue(ToUnit(cm, unit));
    }
    shownUnit_ = unit;
    Recompute();
}

// Rebuilds result_ and every read-out from the widgets and the current set. Apply relies on
// result_ matching what is on screen, so a new input has to be connected to this slot too. The set
// is read afresh on each run, which is why the callbacks' callers run it again after the set has
// changed.
void CTimeAlignmentDialog::Recompute() {
    const bool measured = fromMeasurements_->isChecked();
    for (const MeasuredRow& row : measuredRows_)
        row.delay->setEnabled(false);
    AlignmentRequest request;
    request.unit = Unit();
    request.celsius = temperature_->value();
    request.otherDelayMs = OtherDelays(app_.current());
    for (int ch = 0; ch < kOutputCount; ++ch) {
        const Row& row = rows_[static_cast<std::size_t>(ch)];
        // An unticked channel keeps its distance in a disabled box, but the request gets no
        // distance for it.
        row.distance->setEnabled(row.takesPart->isChecked());
        if (row.takesPart->isChecked())
            request.distance[static_cast<std::size_t>(ch)] = row.distance->value();
    }
    result_ = ComputeAlignment(request);
    // Has to follow the loop and ComputeAlignment, because it overwrites both result_ and the
    // enabled state of the distance boxes.
    if (measured)
        ComputeFromMeasurements();
    distanceHeading_->setText(request.unit == DistanceUnit::Inches ? QStringLiteral("Distance [in]")
                                                                   : QStringLiteral("Distance [cm]"));
    speed_->setText(QStringLiteral("speed of sound ") + Fixed(SpeedOfSound(request.celsius), 1) +
                    QStringLiteral(" m/s"));
    for (int ch = 0; ch < kOutputCount; ++ch) {
        const Row& row = rows_[static_cast<std::size_t>(ch)];
        const ChannelAlignment& c = result_.channels[static_cast<std::size_t>(ch)];
        // After a refusal all channels show "-", and so do channels that take no part in a valid
        // result. The channel's own delay is shown in either case, as it comes from the set and
        // not from the result.
        const bool shown = result_.ok() && c.takesPart;
        row.otherDelay->setText(Fixed(request.otherDelayMs[static_cast<std::size_t>(ch)], 1));
        row.delay->setText(shown ? Fixed(c.delayMs, 1) : QStringLiteral("-"));
        row.samples->setText(shown ? QString::number(c.samples) : QStringLiteral("-"));
        row.residual->setText(shown ? QString::fromStdString(ResidualText(c.residualMm))
                                    : QStringLiteral("-"));
    }
    QStringList notes;
    if (!result_.ok()) {
        notes << QString::fromStdString(result_.message);
    } else {
        // Notes about delay groups are information only: Apply stays enabled, and the page sets
        // each channel without moving its group.
        for (const DelayGroupSplit& split : SplitDelayGroups(app_.current(), result_))
            notes << QString::fromStdString(DescribeSplit(split)) +
                         QStringLiteral(
                             ": each channel is set on its own; the group then moves them together.");
    }
    message_->setText(notes.join(QLatin1Char('\n')));
    apply_->setEnabled(result_.ok());
    // Any change makes an earlier offer stale.
    offer_.reset();
    applyJunction_->setEnabled(false);
    // The junction search compares exactly two channels, so a third ticked channel with an arrival
    // disables the button just as a single one does.
    bestJunction_->setEnabled(measured && MeasuredChannels().size() == 2);
}

// Channels come out in ascending order, and FindBestJunction depends on it: the first is the
// reference and the second gets the new delay and polarity. With indices 2 and 5 ticked and
// measured, the offer is for 5. Being listed here also guarantees that the channel's arrival can
// be dereferenced.
std::vector<int> CTimeAlignmentDialog::MeasuredChannels() const {
    std::vector<int> channels;
    for (int ch = 0; ch < kOutputCount; ++ch)
        if (rows_[static_cast<std::size_t>(ch)].takesPart->isChecked() &&
            arrivals_[static_cast<std::size_t>(ch)])
            channels.push_back(ch);
    return channels;
}

void CTimeAlignmentDialog::FindBestJunction() {
    const std::vector<int> channels = MeasuredChannels();
    if (channels.size() != 2)
        return;
    const MeasuredArrival& first = *arrivals_[static_cast<std::size_t>(channels[0])];
    const MeasuredArrival& second = *arrivals_[static_cast<std::size_t>(channels[1])];
    // The block is copied under the lock and the lock ends with the inner scope, so the search
    // works on its own copy without holding it.
    TargetBlock block;
    {
        auto lock = app_.LockBlock();
        block = app_.block();
    }
    const auto& hz = CurveFrequencies();
    JunctionRequest request;
    request.fromHz = junctionFrom_->value();
    request.toHz = junctionTo_->value();
    const JunctionResult r =
        BestDelayAndPolarity(app_.current(), block, first.impulse, second.impulse, hz, request);
    // A failed search reports its error in the message line and makes no offer.
    if (!r.ok) {
        message_->setText(QString::fromStdString(r.error));
        return;
    }
    offer_ = JunctionOffer{channels[1], r.outputDelayMs, r.inverted};
    // The band comes from the result, not from the boxes, so the user sees which frequencies were
    // used when the boxes say "auto". All eight texts go into one arg call, which fills the places
    // in a single pass; a "%1" inside a channel name is therefore not replaced.
    message_->setText(QStringLiteral("%1 against %2, %3 to %4 Hz: output delay %5 ms, %6 polarity; the sum "
                                     "varies by %7 dB (now %8 dB)")
                          .arg(QString::fromStdString(ChannelName(channels[1])),
                               QString::fromStdString(ChannelName(channels[0])), Fixed(r.fromHz, 0),
                               Fixed(r.toHz, 0), Fixed(r.outputDelayMs, 1),
                               r.inverted ? QStringLiteral("inverted") : QStringLiteral("normal"),
                               Fixed(r.spreadDb, 1), Fixed(r.presentSpreadDb, 1)));
    applyJunction_->setEnabled(true);
}

void CTimeAlignmentDialog::ApplyJunction() {
    if (!offer_)
        return;
    // A copy, because Recompute resets offer_: the values passed on do not depend on what the
    // callback sets off.
    const JunctionOffer offer = *offer_;
    if (onApplyJunction)
        onApplyJunction(offer.channel, offer.outputDelayMs, offer.inverted);
    // Reads the set again after the callback and clears the used offer, so another "Apply Best"
    // needs a new search.
    Recompute();
}

// Channels that take no part stay empty in the delays, and the page leaves those columns alone.
// The delay is passed on as computed, not as the rounded text of the read-out; the page picks the
// nearest step of its own range.
void CTimeAlignmentDialog::Apply() {
    if (!result_.ok())
        return;
    Delays delays{};
    for (int ch = 0; ch < kOutputCount; ++ch) {
        const ChannelAlignment& c = result_.channels[static_cast<std::size_t>(ch)];
        if (c.takesPart)
            delays[static_cast<std::size_t>(ch)] = c.delayMs;
    }
    Save();
    if (onApply)
        onApply(delays);
    // The set now holds the new delays; the group notes speak of it.
    Recompute();
}

// QDialog's reject, used by the Close button and Escape, ends up here, so distances that were
// typed but not applied are kept as well. Saving comes first, while the dialog is still open and
// its widgets hold the values.
void CTimeAlignmentDialog::done(int result) {
    Save();
    QDialog::done(result);
}

void CTimeAlignmentDialog::Load() {
    QSettings profile(QString::fromUtf8(kProfileOrganization), QString::fromUtf8(kProfileApplication));
    profile.beginGroup(SettingsKey(fileName_));
    // The distances mark a stored entry: without them nothing is read, and the constructor's
    // defaults and ticks stay.
    if (!profile.contains(QStringLiteral("distancesCm")))
        return;
    const QStringList distances = profile.value(QStringLiteral("distancesCm")).toStringList();
    const QString aligned = profile.value(QStringLiteral("aligned")).toString();
    const bool inches = profile.value(QStringLiteral("unit")).toString() == QStringLiteral("in");
    bool ok = false;
    const double celsius = profile.value(QStringLiteral("celsius")).toDouble(&ok);
    if (ok)
        temperature_->setValue(celsius);
    // Kept in centimetres; shown in the unit last used.
    const DistanceUnit unit = inches ? DistanceUnit::Inches : DistanceUnit::Centimetres;
    // shownUnit_ is set by hand because SwitchUnit does not run here. It must match the boxes
    // filled below, or the next unit change and Save would convert them from the wrong unit.
    if (inches) {
        const QSignalBlocker quiet(inches_);
        inches_->setChecked(true);
        shownUnit_ = unit;
    }
    for (int ch = 0; ch < kOutputCount; ++ch) {
        Row& row = rows_[static_cast<std::size_t>(ch)];
        ShowIn(*row.distance, unit);
        // A missing or unreadable distance sets no value. ok is also used for the temperature
        // above, so it says something about this entry only when the index is within the list;
        // hence the size is tested again.
        const double cm = ch < distances.size() ? distances[ch].toDouble(&ok) : 0.0;
        if (ch < distances.size() && ok)
            row.distance->setValue(ToUnit(cm, unit));
        // One character per channel: a text starting with "110" ticks the first two channels and
        // unticks the third. Channels beyond its end keep the tick chosen from mute and routing.
        if (ch < aligned.size())
            row.takesPart->setChecked(aligned[ch] == QLatin1Char('1'));
    }
}

void CTimeAlignmentDialog::Save() const {
    QSettings profile(QString::fromUtf8(kProfileOrganization), QString::fromUtf8(kProfileApplication));
    profile.beginGroup(SettingsKey(fileName_));
    QStringList distances;
    QString aligned;
    for (const Row& row : rows_) {
        // Converted from shownUnit_, the unit the boxes really hold. Ten significant digits keep
        // an inch value intact: 39.37 in is stored as 99.9998 and comes back as 39.37.
        distances << QString::number(ToCentimetres(row.distance->value(), shownUnit_), 'g', 10);
        aligned += row.takesPart->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
    }
    profile.setValue(QStringLiteral("distancesCm"), distances);
    profile.setValue(QStringLiteral("aligned"), aligned);
    profile.setValue(QStringLiteral("unit"),
                     shownUnit_ == DistanceUnit::Inches ? QStringLiteral("in") : QStringLiteral("cm"));
    profile.setValue(QStringLiteral("celsius"), temperature_->value());
}
