/*
 * Builds and runs the dialog that loads a channel's measurement, sets a target and limits, and
 * fits the channel's filters to them. The measurements, target, options and smoothing live in the
 * shared CMeasurementCurves; the widgets start from it, and TakeChoices writes target and options
 * back on each change. The loaders replace what is held for record_ and then refresh the name
 * line, which also decides whether Fit and Remove can be pressed. Fit reads the controls once
 * more, asks FitAutoEq for filters and hands an improved set to onApply, so the dialog itself
 * writes nothing to the channel.
 */
#include "AutoEqDialog.h"

#include "app/SonalisApp.h"
#include "tune/AutoEq.h"
#include "ui/FileChooser.h"
#include "ui/FileFilters.h"
#include "ui/MeasurementCurves.h"
#include "ui/Prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr const char* kNoMeasurement = "No measurement";
// The order must match TargetCurve::Kind: the combo index is cast to the enum in TakeChoices and
// the enum back to an index in the constructor. A new kind also needs the upper bound of the clamp
// in TakeChoices raised.
constexpr const char* kTargetKinds[] = {"Flat", "House curve", "Target file"};

// 1-based channel label of a record.
int ChannelOf(int record) {
    // Searches channelToRecord backwards: the table gives the record of channel n at index n - 1,
    // and here the record is known and the channel wanted. If the table held record 4 at index 2,
    // the result would be 3.
    for (int n = 1; n <= sonalis::kOutputCount; ++n)
        if (sonalis::channelToRecord[n - 1] == record)
            return n;
    // No output channel uses this record; 0 cannot be mistaken for a label, since labels start at
    // 1.
    return 0;
}

// The range and decimals are set before the value, because QDoubleSpinBox rounds and clamps a
// value to whatever limits it has at that moment. With its default maximum of 99.99, a corner of
// 200 Hz would be cut if the value came first.
QDoubleSpinBox* Spin(double lo, double hi, double step, int decimals, double value, const char* suffix) {
    auto* spin = new QDoubleSpinBox;
    spin->setRange(lo, hi);
    spin->setSingleStep(step);
    spin->setDecimals(decimals);
    spin->setValue(value);
    spin->setSuffix(QString::fromUtf8(suffix));
    // Without keyboard tracking valueChanged comes when the entry is finished and not for each
    // digit. Typing 200 would otherwise push 2 and 20 through TakeChoices first, each clamped or
    // rejected on the way.
    spin->setKeyboardTracking(false);
    return spin;
}

} // namespace

CAutoEqDialog::CAutoEqDialog(sonalis::CSonalisApp& app, CMeasurementCurves& measurements, int record,
                             QWidget* parent)
    : QDialog(parent), app_(app), measurements_(measurements), record_(record) {
    setWindowTitle(QStringLiteral("Auto EQ - Channel %1").arg(ChannelOf(record)));
    // Both references point into the shared object, so the controls below open with the choices
    // last stored there, not with defaults of the dialog.
    const sonalis::AutoEqOptions& o = measurements.options();
    const sonalis::TargetCurve& t = measurements.target();

    auto* measurementBox = new QGroupBox(QStringLiteral("Measurement"));
    auto* measurementRow = new QHBoxLayout;
    name_ = new QLabel;
    load_ = new QPushButton(QStringLiteral("Load Measurement..."));
    remove_ = new QPushButton(QStringLiteral("Remove"));
    loadImpulse_ = new QPushButton(QStringLiteral("Load Impulse Response..."));
    timeZero_ = new QLineEdit;
    // Empty: the export's own time zero, or no time reference for a WAV.
    timeZero_->setPlaceholderText(QStringLiteral("from the file"));
    timeZero_->setAccessibleName(QStringLiteral("Time zero at sample"));
    auto* measurementColumn = new QVBoxLayout(measurementBox);
    measurementColumn->addLayout(measurementRow);
    auto* impulseRow = new QHBoxLayout;
    impulseRow->addWidget(new QLabel(QStringLiteral("t = 0 at sample")));
    impulseRow->addWidget(timeZero_);
    impulseRow->addWidget(loadImpulse_);
    measurementColumn->addLayout(impulseRow);
    // Unticked, the response is of the driver alone: all of the channel as set is added to it.
    throughChannel_ = new QCheckBox(QStringLiteral("Measured through this channel as it is set now"));
    measurementColumn->addWidget(throughChannel_);
    measurementRow->addWidget(name_, 1);
    measurementRow->addWidget(load_);
    measurementRow->addWidget(remove_);

    auto* targetBox = new QGroupBox(QStringLiteral("Target"));
    auto* targetForm = new QFormLayout(targetBox);
    targetKind_ = new QComboBox;
    for (const char* kind : kTargetKinds)
        targetKind_->addItem(QString::fromUtf8(kind));
    // This runs before any signal is connected, so showing the stored kind does not write it back.
    targetKind_->setCurrentIndex(static_cast<int>(t.kind));
    // Rise and tilt take either sign within the same magnitude, so the bass can be lowered and the
    // treble raised as well as the usual other way round.
    lowRise_ = Spin(-sonalis::kHouseMaxAbsRiseDb, sonalis::kHouseMaxAbsRiseDb, 0.5, 1, t.lowRiseDb, " dB");
    lowCorner_ = Spin(20, 20000, 5, 0, t.lowCornerHz, " Hz");
    highTilt_ = Spin(-sonalis::kHouseMaxAbsTiltDbPerDecade, sonalis::kHouseMaxAbsTiltDbPerDecade, 0.5, 1,
                     t.highTiltDbPerDecade, " dB/decade");
    highCorner_ = Spin(20, 20000, 50, 0, t.highCornerHz, " Hz");
    auto* fileRow = new QHBoxLayout;
    targetFile_ = new QPushButton(QStringLiteral("Target File..."));
    // Only the points of the target are looked at here, so a target file taken earlier is reported
    // as loaded. The file's name appears once ChooseTargetFile has run in this dialog.
    targetName_ = new QLabel(t.file.empty() ? QStringLiteral("none") : QStringLiteral("loaded"));
    fileRow->addWidget(targetFile_);
    fileRow->addWidget(targetName_, 1);
    targetForm->addRow(QStringLiteral("Kind"), targetKind_);
    targetForm->addRow(QStringLiteral("Low-frequency rise"), lowRise_);
    targetForm->addRow(QStringLiteral("below"), lowCorner_);
    targetForm->addRow(QStringLiteral("High-frequency tilt"), highTilt_);
    targetForm->addRow(QStringLiteral("above"), highCorner_);
    targetForm->addRow(QStringLiteral("File"), fileRow);

    smoothing_ = new QComboBox;
    for (const char* name : CMeasurementCurves::kSmoothingNames)
        smoothing_->addItem(QString::fromUtf8(name));
    // The index refers to kSmoothingNames, the list the items were just filled from, and goes back
    // unchanged through SetSmoothing.
    smoothing_->setCurrentIndex(measurements.smoothing());

    auto* fitBox = new QGroupBox(QStringLiteral("Fit"));
    auto* fitForm = new QFormLayout(fitBox);
    from_ = Spin(sonalis::kAutoEqMinHz, sonalis::kAutoEqMaxHz, 10, 0, o.fromHz, " Hz");
    to_ = Spin(sonalis::kAutoEqMinHz, sonalis::kAutoEqMaxHz, 10, 0, o.toHz, " Hz");
    filters_ = new QSpinBox;
    // At least one filter must be allowed, and at most as many as an output has, since the fit
    // fills the filters of one output.
    filters_->setRange(1, sonalis::kFiltersPerOutput);
    filters_->setValue(o.filters);
    filters_->setKeyboardTracking(false);
    boost_ = Spin(0, sonalis::kAutoEqMaxBoostLimitDb, 0.5, 1, o.maxBoostDb, " dB");
    // The cut is held as a negative number of dB, so its limit is the lower end of the range and
    // 0, meaning no cut, the upper one. Boost runs the other way, from 0 up.
    cut_ = Spin(sonalis::kAutoEqMaxCutLimitDb, 0, 0.5, 1, o.maxCutDb, " dB");
    q_ = Spin(sonalis::kAutoEqMinQ, sonalis::kAutoEqMaxQLimit, 0.5, 1, o.maxQ, "");
    shelves_ = new QCheckBox(QStringLiteral("A shelf at each end"));
    shelves_->setChecked(o.shelves);
    fitForm->addRow(QStringLiteral("From"), from_);
    fitForm->addRow(QStringLiteral("To"), to_);
    fitForm->addRow(QStringLiteral("Filters"), filters_);
    fitForm->addRow(QStringLiteral("Maximum boost"), boost_);
    fitForm->addRow(QStringLiteral("Maximum cut"), cut_);
    fitForm->addRow(QStringLiteral("Maximum Q"), q_);
    fitForm->addRow(QStringLiteral("Kinds"), shelves_);

    result_ = new QLabel;
    result_->setWordWrap(true);
    // Room for the whole report from the start: the dialog does not jump when it appears.
    result_->setMinimumHeight(3 * result_->fontMetrics().lineSpacing());
    fit_ = new QPushButton(QStringLiteral("Fit"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // ActionRole keeps the dialog open after a fit, so limits can be changed and the fit repeated.
    // The Close button has the reject role and arrives through the rejected signal.
    buttons->addButton(fit_, QDialogButtonBox::ActionRole);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(measurementBox);
    layout->addWidget(targetBox);
    auto* smoothingRow = new QFormLayout;
    smoothingRow->addRow(QStringLiteral("Smoothing (display)"), smoothing_);
    layout->addLayout(smoothingRow);
    layout->addWidget(fitBox);
    layout->addWidget(result_);
    layout->addWidget(buttons);

    // The connections come after all controls exist and hold their values. TakeChoices reads every
    // target and fit control, so a signal fired during construction would reach pointers that are
    // still null and overwrite stored choices with half-filled ones.
    connect(load_, &QPushButton::clicked, this, &CAutoEqDialog::LoadMeasurement);
    connect(loadImpulse_, &QPushButton::clicked, this, &CAutoEqDialog::LoadImpulse);
    connect(remove_, &QPushButton::clicked, this, &CAutoEqDialog::RemoveMeasurement);
    connect(targetFile_, &QPushButton::clicked, this, &CAutoEqDialog::ChooseTargetFile);
    connect(fit_, &QPushButton::clicked, this, &CAutoEqDialog::Fit);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Smoothing bypasses TakeChoices because it belongs to neither the target nor the fit options.
    connect(smoothing_, &QComboBox::currentIndexChanged, this,
            [this](int index) { measurements_.SetSmoothing(index); });
    connect(targetKind_, &QComboBox::currentIndexChanged, this, &CAutoEqDialog::TakeChoices);
    for (QDoubleSpinBox* spin : {lowRise_, lowCorner_, highTilt_, highCorner_, from_, to_, boost_, cut_, q_})
        connect(spin, &QDoubleSpinBox::valueChanged, this, &CAutoEqDialog::TakeChoices);
    connect(filters_, &QSpinBox::valueChanged, this, &CAutoEqDialog::TakeChoices);
    connect(shelves_, &QCheckBox::toggled, this, &CAutoEqDialog::TakeChoices);
    ShowMeasurementName();
}

// Called after each change of the held measurement, since it sets both the text and the buttons. A
// null measurement shows the placeholder and disables Remove and Fit, so Fit cannot be pressed
// with nothing to fit to.
void CAutoEqDialog::ShowMeasurementName() {
    const sonalis::ChannelMeasurement* held = measurements_.measurement(record_);
    QString name = held != nullptr ? QFileInfo(QString::fromStdString(held->fileName)).fileName()
                                   : QString::fromUtf8(kNoMeasurement);
    // A measurement that came from a magnitude file has no impulse and keeps the bare name. With
    // one, the line might read "left.wav: arrives 2.917 ms (no time reference), polarity +". The
    // numbers are filled into their own text before it is appended, so a percent sign in the file
    // name is left alone.
    if (const CMeasurementCurves::HeldImpulse* ir = measurements_.impulse(record_)) {
        const sonalis::ImpulseAnalysis& a = ir->analysis;
        name += QStringLiteral(": arrives %1 ms%2, polarity %3")
                    .arg(a.peakMs, 0, 'f', 3)
                    .arg(a.absoluteTime ? QString() : QStringLiteral(" (no time reference)"))
                    .arg(a.polarity > 0 ? QStringLiteral("+") : QStringLiteral("-"));
    }
    name_->setText(name);
    remove_->setEnabled(held != nullptr);
    fit_->setEnabled(held != nullptr);
}

// An empty style sheet returns the label to its normal colour, so a good result after a fault does
// not stay red.
void CAutoEqDialog::ShowResult(const QString& text, bool fault) {
    result_->setText(text);
    result_->setStyleSheet(fault ? QStringLiteral("color: #c00000") : QString());
}

// A measurement-format file the user picks: its path and points, or nothing
// (cancelled, or refused with the reason in a message; nothing changes then).
std::optional<std::pair<QString, sonalis::Measurement>> CAutoEqDialog::AskForFile(const QString& title,
                                                                                  const QString& refusal) {
    const QString path = ChooseOpenFile(
        {title, QString::fromUtf8(kMeasurementFilter), QStringLiteral("txt"), false, QString()});
    if (path.isEmpty())
        return std::nullopt;
    // encodeName turns the path into the platform's file name encoding for the reader. The QString
    // itself is returned to the caller, which uses it for display and for the stored name.
    sonalis::MeasurementImport imported = sonalis::ReadMeasurementFile(QFile::encodeName(path).toStdString());
    if (!imported.ok) {
        Prompt().message(IPrompt::Stop,
                         refusal + QStringLiteral(":\r\n") + QString::fromStdString(imported.error));
        return std::nullopt;
    }
    // A warning does not stop the import. Only the first one is shown, so a file with many odd
    // lines gives one message.
    if (!imported.warnings.empty())
        Prompt().message(IPrompt::Icon::Warning, QString::fromStdString(imported.warnings.front()));
    return std::pair{path, std::move(imported.measurement)};
}

void CAutoEqDialog::LoadMeasurement() {
    auto file =
        AskForFile(QStringLiteral("Load Measurement"), QStringLiteral("The measurement was not loaded"));
    if (!file)
        return;
    measurements_.SetMeasurement(record_, file->first.toStdString(), std::move(file->second));
    ShowMeasurementName();
    // The report of an earlier fit described the replaced measurement, so it is cleared.
    ShowResult(QString(), false);
}

void CAutoEqDialog::LoadImpulse() {
    const QString refusal = QStringLiteral("The impulse response was not loaded");
    // The stated time zero is read first: a typing slip costs no file dialog.
    std::optional<double> t0;
    const QString typed = timeZero_->text().trimmed();
    // An empty field leaves t0 unset, which is different from a typed 0: the first keeps the
    // file's own time zero, the second states that time starts at sample 0. Fractions such as
    // 128.5 are accepted.
    if (!typed.isEmpty()) {
        bool ok = false;
        t0 = typed.toDouble(&ok);
        if (!ok) {
            Prompt().message(IPrompt::Stop, refusal + QStringLiteral(":\r\n\"") + typed +
                                                QStringLiteral("\" is not a sample index"));
            return;
        }
    }
    const QString path =
        ChooseOpenFile({QStringLiteral("Load Impulse Response"), QString::fromUtf8(kImpulseFilter),
                        QStringLiteral("txt"), false, QString()});
    if (path.isEmpty())
        return;
    sonalis::ImpulseImport imported = sonalis::ReadImpulseFile(QFile::encodeName(path).toStdString());
    std::string error = imported.error;
    // One error text runs through three steps: reading, stating the time zero and storing. A
    // refused time zero clears ok, so SetImpulse is not reached and the measurement held before
    // stays. When SetImpulse does run, its answer replaces the text, and an empty one means the
    // response was taken.
    if (imported.ok && t0 && !sonalis::StateTimeZero(imported.response, t0, error))
        imported.ok = false;
    if (imported.ok)
        error = measurements_.SetImpulse(record_, path.toStdString(), std::move(imported.response),
                                         throughChannel_->isChecked());
    if (!error.empty()) {
        Prompt().message(IPrompt::Stop, refusal + QStringLiteral(":\r\n") + QString::fromStdString(error));
        return;
    }
    // Warnings wait until the response has been stored, so a refused file gives its reason alone.
    if (!imported.warnings.empty())
        Prompt().message(IPrompt::Icon::Warning, QString::fromStdString(imported.warnings.front()));
    ShowMeasurementName();
    ShowResult(QString(), false);
}

void CAutoEqDialog::RemoveMeasurement() {
    measurements_.ClearMeasurement(record_);
    ShowMeasurementName();
}

void CAutoEqDialog::ChooseTargetFile() {
    auto file = AskForFile(QStringLiteral("Target File"), QStringLiteral("The target was not loaded"));
    if (!file)
        return;
    // The current target is copied and only file and kind are changed, so the house curve settings
    // survive a change to a file and back.
    sonalis::TargetCurve target = measurements_.target();
    target.file = std::move(file->second);
    target.kind = sonalis::TargetCurve::Kind::File;
    targetName_->setText(QFileInfo(file->first).fileName());
    measurements_.SetTarget(target);
    // The target is already stored, so the combo only has to follow it. Unblocked, the index
    // change would run TakeChoices and store target and options a second time.
    const QSignalBlocker block(targetKind_);
    targetKind_->setCurrentIndex(static_cast<int>(target.kind));
}

void CAutoEqDialog::TakeChoices() {
    sonalis::TargetCurve target = measurements_.target();
    // The clamp turns the combo's -1 for "no selection" into 0, Flat, before the cast, so no value
    // outside the enum is made.
    target.kind = static_cast<sonalis::TargetCurve::Kind>(std::clamp(targetKind_->currentIndex(), 0, 2));
    if (target.kind == sonalis::TargetCurve::Kind::File && target.file.empty())
        target.kind = sonalis::TargetCurve::Kind::Flat; // until a file is chosen
    target.lowRiseDb = lowRise_->value();
    target.lowCornerHz = lowCorner_->value();
    target.highTiltDbPerDecade = highTilt_->value();
    target.highCornerHz = highCorner_->value();
    // The options start from their defaults and not from the stored set, so a field of
    // AutoEqOptions without a control here goes back to its default at each change.
    sonalis::AutoEqOptions o;
    o.fromHz = from_->value();
    o.toHz = to_->value();
    o.filters = filters_->value();
    o.maxBoostDb = boost_->value();
    o.maxCutDb = cut_->value();
    o.maxQ = q_->value();
    o.shelves = shelves_->isChecked();
    measurements_.SetOptions(o);
    measurements_.SetTarget(target);
}

void CAutoEqDialog::Fit() {
    // Stores the controls first, so the target and options read back below are the ones on show.
    TakeChoices();
    // The fit works on the predicted response of the channel as it plays now, and it also gets the
    // filters in place, so it can tell what they already contribute and whether new ones are
    // better.
    const sonalis::Measurement now = measurements_.Predicted(record_);
    const sonalis::AutoEqResult r =
        sonalis::FitAutoEq(now, measurements_.target(), app_.current().outputs[record_].filters,
                           app_.transform(), measurements_.options());
    if (!r.ok) {
        ShowResult(QString::fromStdString(r.error), true);
        return;
    }
    QString text = QStringLiteral("RMS deviation %1 dB -> %2 dB with %3 filters")
                       .arg(r.rmsBeforeDb, 0, 'f', 2)
                       .arg(r.rmsAfterDb, 0, 'f', 2)
                       .arg(r.used);
    // An unchanged result returns before onApply, so a fit that brings nothing does not create an
    // undo step.
    if (r.unchanged) {
        ShowResult(text + QStringLiteral(
                              "\nNo fit within the limits improves on the filters in place: they are kept."),
                   false);
        return;
    }
    // The text shows one decimal, so anything under 0.05 dB would print as "0.0 dB louder". Such a
    // change counts as none: 0.04 gives "stays the same", while -1.26 gives "1.3 dB quieter", the
    // sign being carried by the word.
    const double change = std::fabs(r.levelChangeDb) < 0.05 ? 0.0 : r.levelChangeDb;
    text += change == 0.0 ? QStringLiteral("\nThe channel's level stays the same.")
                          : QStringLiteral("\nThe channel gets %1 dB %2.")
                                .arg(std::fabs(change), 0, 'f', 1)
                                .arg(change < 0 ? QStringLiteral("quieter") : QStringLiteral("louder"));
    // Without a handler the report still appears but no filters are written.
    if (onApply)
        onApply(record_, r.filters);
    ShowResult(text, false);
}
