/*
 * Measures the ticked output channels with sweeps through a sound card and stores the responses as
 * the channels' measurements. StartAll takes a snapshot of the settings and makes a list of steps;
 * NextStep solos a channel, WaitForAmplifier holds the sweep until the mutes are in force,
 * RunSweep plays it on a worker thread, and OnSweepDone files the result and calls NextStep again
 * until StoreResults ends the run. The worker touches no widget: progress and results are queued
 * to the GUI thread. One worker exists at a time and must be joined before the next starts. Finish
 * and Cancel both give the mutes back.
 */
#include "MeasureDialog.h"

#include "app/SonalisApp.h"
#include "app/ValueRanges.h"
#include "link/Link.h"
#include "tune/ImpulseAnalysis.h"
#include "tune/PositionAverage.h"
#include "ui/FileChooser.h"
#include "ui/FileFilters.h"
#include "ui/MeasurementCurves.h"
#include "ui/Prompt.h"
#include "ui/RecentFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace sonalis;

namespace {

// The settings group that Restore reads and Remember writes; the two must use the same keys.
constexpr const char* kGroup = "Measure";
// The meters show -60 .. 0 dBFS.
constexpr int kMeterFloorDb = -60;
// The status text in ToggleTone names 1 kHz in words and has to follow a change here.
constexpr double kToneHz = 1000.0;
constexpr double kToneSeconds = 3.0;
// How long the amplifier may take to confirm the mutes before a sweep.
constexpr auto kAmplifierTimeout = std::chrono::seconds(10);

// Turns a linear peak into whole dBFS for a meter. A peak of 0.5 gives 20 * log10(0.5) = -6.02,
// shown as -6; 0.0005 gives about -66 and is held at -60. Zero takes the floor directly, because
// its logarithm is minus infinity, and peaks above 1.0 stop at 0.
int MeterValue(float peak) {
    const double db = peak > 0.0f ? 20.0 * std::log10(double(peak)) : kMeterFloorDb;
    return int(std::lround(std::clamp(db, double(kMeterFloorDb), 0.0)));
}

// QSettings cannot be copied or moved; returning it by value works because the object is built
// directly in the caller's variable.
QSettings Profile() {
    return QSettings(QString::fromUtf8(kProfileOrganization), QString::fromUtf8(kProfileApplication));
}

} // namespace

CMeasureDialog::CMeasureDialog(CSonalisApp& app, CMeasurementCurves& measurements, IAudioIo& audio,
                               std::shared_ptr<CLink> link, QWidget* parent)
    : QDialog(parent), app_(app), measurements_(measurements), audio_(audio), link_(std::move(link)) {
    setWindowTitle(QStringLiteral("Measure"));
    auto* layout = new QVBoxLayout(this);

    auto* card = new QGroupBox(QStringLiteral("Sound card"), this);
    auto* cardForm = new QFormLayout(card);
    // Filled by FillDevices at the end of the constructor, together with micDevice_.
    device_ = new QComboBox(card);
    auto* deviceRow = new QHBoxLayout;
    refresh_ = new QPushButton(QStringLiteral("Refresh"), card);
    deviceRow->addWidget(device_, 1);
    deviceRow->addWidget(refresh_);
    cardForm->addRow(QStringLiteral("Device"), deviceRow);
    micDevice_ = new QComboBox(card);
    cardForm->addRow(QStringLiteral("Microphone on"), micDevice_);
    auto makeChannel = [card](int value) {
        auto* box = new QSpinBox(card);
        // Channel numbers count from 1, as OnProgress expects when it looks up a peak at channel -
        // 1. The range is not tied to the chosen device.
        box->setRange(1, 64);
        box->setValue(value);
        return box;
    };
    play_ = makeChannel(1);
    mic_ = makeChannel(1);
    loopback_ = makeChannel(2);
    cardForm->addRow(QStringLiteral("Output to the amplifier"), play_);
    cardForm->addRow(QStringLiteral("Microphone input"), mic_);
    cardForm->addRow(QStringLiteral("Loopback (output and input)"), loopback_);
    rate_ = new QComboBox(card);
    // Each entry carries its rate as a double in the item data; Setup and Restore work with that
    // data and not with the text.
    for (double hz : kSweepRatesHz)
        rate_->addItem(QStringLiteral("%1 Hz").arg(int(hz)), hz);
    rate_->setCurrentIndex(1);
    cardForm->addRow(QStringLiteral("Sample rate"), rate_);
    layout->addWidget(card);

    auto* sweep = new QGroupBox(QStringLiteral("Sweep"), this);
    auto* sweepForm = new QFormLayout(sweep);
    length_ = new QComboBox(sweep);
    // The range holds exponents, so the list offers powers of two: an exponent of 16 gives "65536
    // samples". The sample count itself is the item data, which is what gets saved and looked up
    // again.
    for (int e = int(kSweepLengthExponentRange.minimum); e <= int(kSweepLengthExponentRange.maximum); ++e)
        length_->addItem(QStringLiteral("%1 samples").arg(1 << e), 1 << e);
    length_->setCurrentIndex(length_->findData(int(kSweepDefaultLength)));
    sweepForm->addRow(QStringLiteral("Length"), length_);
    level_ = new QDoubleSpinBox(sweep);
    level_->setRange(kSweepLevelRange.minimum, kSweepLevelRange.maximum);
    level_->setSingleStep(kSweepLevelRange.step);
    level_->setDecimals(kSweepLevelRange.Decimals());
    level_->setSuffix(QStringLiteral(" dBFS"));
    level_->setValue(kSweepDefaultLevelDbfs);
    sweepForm->addRow(QStringLiteral("Level"), level_);
    repeats_ = new QSpinBox(sweep);
    repeats_->setRange(int(kSweepRepeatsRange.minimum), int(kSweepRepeatsRange.maximum));
    sweepForm->addRow(QStringLiteral("Repeats averaged"), repeats_);
    auto* calRow = new QHBoxLayout;
    calibration_ = new QLineEdit(sweep);
    calibration_->setPlaceholderText(QStringLiteral("none"));
    auto* browse = new QPushButton(QStringLiteral("..."), sweep);
    calRow->addWidget(calibration_);
    calRow->addWidget(browse);
    sweepForm->addRow(QStringLiteral("Microphone calibration"), calRow);
    layout->addWidget(sweep);

    auto* which = new QGroupBox(QStringLiteral("Channels to measure"), this);
    auto* grid = new QGridLayout(which);
    for (int n = 1; n <= kOutputCount; ++n) {
        auto* box = new QCheckBox(QString::number(n), which);
        box->setChecked(true);
        // channels_ is indexed by channel number minus one, not by record; StartAll translates
        // through channelToRecord.
        channels_[std::size_t(n - 1)] = box;
        grid->addWidget(box, 0, n - 1);
    }
    positions_ = new QSpinBox(which);
    positions_->setRange(1, 16);
    grid->addWidget(new QLabel(QStringLiteral("Positions"), which), 1, 0, 1, 3);
    grid->addWidget(positions_, 1, 3, 1, 2);
    layout->addWidget(which);

    auto* meters = new QGroupBox(QStringLiteral("Input level"), this);
    auto* meterForm = new QFormLayout(meters);
    auto makeMeter = [meters] {
        auto* bar = new QProgressBar(meters);
        bar->setRange(kMeterFloorDb, 0);
        bar->setValue(kMeterFloorDb);
        bar->setFormat(QStringLiteral("%v dBFS"));
        return bar;
    };
    micMeter_ = makeMeter();
    loopMeter_ = makeMeter();
    meterForm->addRow(QStringLiteral("Microphone"), micMeter_);
    meterForm->addRow(QStringLiteral("Loopback"), loopMeter_);
    tone_ = new QPushButton(QStringLiteral("Test Tone"), meters);
    meterForm->addRow(QString(), tone_);
    layout->addWidget(meters);

    progress_ = new QProgressBar(this);
    // Thousandths of the whole run, over all channels and positions.
    progress_->setRange(0, 1000);
    progress_->setValue(0);
    layout->addWidget(progress_);
    status_ = new QLabel(this);
    status_->setWordWrap(true);
    layout->addWidget(status_);
    auto* buttons = new QHBoxLayout;
    measure_ = new QPushButton(QStringLiteral("Measure All"), this);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    cancel_->setEnabled(false);
    buttons->addWidget(measure_);
    buttons->addWidget(cancel_);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // Polls the amplifier every 50 ms while a mute change is on its way. An active timer therefore
    // means a run is between NextStep and RunSweep, with no worker yet, which StartAll and Cancel
    // check for.
    wait_ = new QTimer(this);
    wait_->setInterval(50);
    connect(wait_, &QTimer::timeout, this, &CMeasureDialog::WaitForAmplifier);
    connect(browse, &QPushButton::clicked, this, &CMeasureDialog::ChooseCalibration);
    connect(refresh_, &QPushButton::clicked, this, &CMeasureDialog::Refresh);
    connect(measure_, &QPushButton::clicked, this, &CMeasureDialog::StartAll);
    connect(cancel_, &QPushButton::clicked, this, &CMeasureDialog::Cancel);
    connect(tone_, &QPushButton::clicked, this, &CMeasureDialog::ToggleTone);
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    // The device lists must be filled first, because Restore can select only what is in them.
    FillDevices();
    Restore();
}

CMeasureDialog::~CMeasureDialog() {
    // The flag makes a running sweep or tone stop, so the join does not wait for its full length.
    // The join has to come before the members go, since the worker uses audio_, cancelFlag_ and
    // this object. Dropping the mutes last keeps the other channels silent until the sound has
    // ended.
    cancelFlag_.store(true);
    Join();
    mutes_.reset(); // the mutes as they were
}

void CMeasureDialog::FillDevices() {
    // Rebuilds both combos and the vectors behind them together, because their indexes are tied.
    // An entry of device_ carries its index into devices_ as data; entry i + 1 of micDevice_
    // belongs to microphones_[i], as entry 0 is "the same device".
    const AudioDeviceList list = audio_.Devices();
    devices_.clear();
    microphones_.clear();
    device_->clear();
    micDevice_->clear();
    micDevice_->addItem(QStringLiteral("the same device"));
    // The lists stay empty on an error, so Setup later refuses for want of a device.
    if (!list.ok) {
        status_->setText(QString::fromStdString(list.error));
        return;
    }
    for (const AudioDeviceInfo& d : list.devices) {
        // A device with inputs alone still qualifies as a separate microphone, which is why this
        // comes before the test for both directions. Passing both names in one arg call keeps a
        // percent sign in a device name from being taken for a place marker.
        if (d.maxInputChannels >= 1) {
            micDevice_->addItem(QStringLiteral("%1 (%2), no timing reference")
                                    .arg(QString::fromStdString(d.name), QString::fromStdString(d.hostApi)));
            microphones_.push_back(d);
        }
        if (d.maxOutputChannels < 1 || d.maxInputChannels < 1)
            continue; // a sweep needs both directions
        device_->addItem(
            QStringLiteral("%1 (%2)").arg(QString::fromStdString(d.name), QString::fromStdString(d.hostApi)),
            int(devices_.size()));
        devices_.push_back(d);
    }
    if (devices_.empty())
        status_->setText(QStringLiteral("No sound card with inputs and outputs was found."));
}

void CMeasureDialog::Refresh() {
    // The Refresh button stays enabled during a run, so the check is made here.
    if (running())
        return;
    // The choice is remembered by its text, since indexes can shift when a device is plugged in or
    // removed. A device that has gone leaves the first entry selected.
    const QString device = device_->currentText(), mic = micDevice_->currentText();
    FillDevices();
    if (const int i = device_->findText(device); i >= 0)
        device_->setCurrentIndex(i);
    if (const int i = micDevice_->findText(mic); i >= 0)
        micDevice_->setCurrentIndex(i);
}

void CMeasureDialog::Restore() {
    QSettings s = Profile();
    s.beginGroup(QString::fromUtf8(kGroup));
    const QString device = s.value(QStringLiteral("device")).toString();
    const QString api = s.value(QStringLiteral("hostApi")).toString();
    // Name and host API must both match, because the same card may be listed once under each API.
    // Without a match the selection stays as FillDevices left it.
    for (std::size_t i = 0; i < devices_.size(); ++i)
        if (QString::fromStdString(devices_[i].name) == device &&
            QString::fromStdString(devices_[i].hostApi) == api)
            device_->setCurrentIndex(int(i));
    play_->setValue(s.value(QStringLiteral("playChannel"), play_->value()).toInt());
    const QString micDevice = s.value(QStringLiteral("micDevice")).toString();
    // The separate microphone is matched by name alone, the same value Setup passes as
    // inputDevice. The + 1 steps over "the same device", which stays selected when nothing
    // matches.
    for (std::size_t i = 0; i < microphones_.size(); ++i)
        if (QString::fromStdString(microphones_[i].name) == micDevice)
            micDevice_->setCurrentIndex(int(i) + 1);
    mic_->setValue(s.value(QStringLiteral("micChannel"), mic_->value()).toInt());
    loopback_->setValue(s.value(QStringLiteral("loopbackChannel"), loopback_->value()).toInt());
    // A saved rate or length that is no longer offered gives -1 from findData. It is skipped,
    // since setting -1 would leave the combo with no selection for Setup to read.
    const int rate = rate_->findData(s.value(QStringLiteral("rate"), 48000.0).toDouble());
    if (rate >= 0)
        rate_->setCurrentIndex(rate);
    const int length = length_->findData(s.value(QStringLiteral("length"), int(kSweepDefaultLength)).toInt());
    if (length >= 0)
        length_->setCurrentIndex(length);
    level_->setValue(s.value(QStringLiteral("level"), kSweepDefaultLevelDbfs).toDouble());
    repeats_->setValue(s.value(QStringLiteral("repeats"), 1).toInt());
    calibration_->setText(s.value(QStringLiteral("calibration")).toString());
    positions_->setValue(s.value(QStringLiteral("positions"), 1).toInt());
}

// Called once Setup has accepted the choices, so refused settings do not replace the saved ones.
void CMeasureDialog::Remember() const {
    QSettings s = Profile();
    s.beginGroup(QString::fromUtf8(kGroup));
    // The index is checked as well because an empty combo also yields 0 from toInt, which would
    // point into an empty devices_.
    if (const int i = device_->currentData().toInt(); device_->currentIndex() >= 0) {
        s.setValue(QStringLiteral("device"), QString::fromStdString(devices_[std::size_t(i)].name));
        s.setValue(QStringLiteral("hostApi"), QString::fromStdString(devices_[std::size_t(i)].hostApi));
    }
    s.setValue(QStringLiteral("playChannel"), play_->value());
    const int micDevice = micDevice_->currentIndex();
    s.setValue(QStringLiteral("micDevice"),
               micDevice > 0 ? QString::fromStdString(microphones_[std::size_t(micDevice - 1)].name)
                             : QString());
    s.setValue(QStringLiteral("micChannel"), mic_->value());
    s.setValue(QStringLiteral("loopbackChannel"), loopback_->value());
    s.setValue(QStringLiteral("rate"), rate_->currentData());
    s.setValue(QStringLiteral("length"), length_->currentData());
    s.setValue(QStringLiteral("level"), level_->value());
    s.setValue(QStringLiteral("repeats"), repeats_->value());
    s.setValue(QStringLiteral("calibration"), calibration_->text());
    s.setValue(QStringLiteral("positions"), positions_->value());
}

void CMeasureDialog::ChooseCalibration() {
    const QString path =
        ChooseOpenFile({QStringLiteral("Microphone Calibration"), QString::fromUtf8(kCalibrationFilter),
                        QStringLiteral("txt"), false, QString()});
    if (!path.isEmpty())
        calibration_->setText(path);
}

// Gathers the controls into one value that a worker can copy. On refusal it returns nothing and
// puts the reason in error; it shows no message itself, so both callers report through Finish.
std::optional<SweepSetup> CMeasureDialog::Setup(QString& error) const {
    if (device_->currentIndex() < 0) {
        error = QStringLiteral("Choose a sound card first.");
        return std::nullopt;
    }
    const AudioDeviceInfo& d = devices_[std::size_t(device_->currentData().toInt())];
    SweepSetup setup;
    setup.stream.device = d.name;
    setup.stream.hostApi = d.hostApi;
    // With entry 0 inputDevice is left at its default, so the microphone is recorded on the
    // playing device.
    if (const int mic = micDevice_->currentIndex(); mic > 0)
        setup.stream.inputDevice = microphones_[std::size_t(mic - 1)].name;
    setup.channels = {play_->value(), mic_->value(), loopback_->value()};
    setup.settings.rateHz = rate_->currentData().toDouble();
    setup.settings.length = std::size_t(length_->currentData().toInt());
    setup.settings.levelDbfs = level_->value();
    setup.settings.repeats = repeats_->value();
    // An empty string from the check means the settings are accepted.
    if (const std::string e = CheckSweepSettings(setup.settings); !e.empty()) {
        error = QString::fromStdString(e);
        return std::nullopt;
    }
    // The calibration file is read afresh for each run, so edits to it take effect without
    // choosing it again. An unreadable file stops the run instead of measuring without the
    // correction; an empty field means no calibration.
    if (!calibration_->text().isEmpty()) {
        const MicCalibrationImport cal =
            ReadMicCalibrationFile(QFile::encodeName(calibration_->text()).toStdString());
        if (!cal.ok) {
            error =
                QStringLiteral("The calibration file was not read:\r\n") + QString::fromStdString(cal.error);
            return std::nullopt;
        }
        setup.calibration = cal.calibration;
    }
    return setup;
}

// Reads toneOnly_, so callers set that first. While a tone plays its button stays enabled and
// becomes the stop button; during a sweep it is disabled.
void CMeasureDialog::SetRunning(bool on) {
    measure_->setEnabled(!on);
    tone_->setText(on && toneOnly_ ? QStringLiteral("Stop Tone") : QStringLiteral("Test Tone"));
    tone_->setEnabled(!on || toneOnly_);
    cancel_->setEnabled(on);
}

void CMeasureDialog::StartAll() {
    // Between NextStep and RunSweep a run has begun but no worker exists, so the waiting timer is
    // tested too. Without that a second press would rebuild steps_ under the first run.
    if (running() || wait_->isActive())
        return;
    QString error;
    // Kept for the whole run: all sweeps use this snapshot, whatever is changed in the controls
    // meanwhile.
    setup_ = Setup(error);
    if (!setup_) {
        Finish(error, true);
        return;
    }
    Remember();
    steps_.clear();
    // Results of an earlier run would otherwise be averaged with the new ones as further
    // positions.
    for (auto& r : results_)
        r.clear();
    // Position is the outer loop, so the microphone is moved once per round and not for each
    // channel. Channels 1 and 3 at two positions give: 1 at the first place, 3 at the first, 1 at
    // the second, 3 at the second.
    for (int position = 0; position < positions_->value(); ++position)
        for (int n = 1; n <= kOutputCount; ++n)
            if (channels_[std::size_t(n - 1)]->isChecked())
                steps_.push_back({position, channelToRecord[n - 1]});
    if (steps_.empty()) {
        Finish(QStringLiteral("Tick the channels to measure."), true);
        return;
    }
    step_ = 0;
    toneOnly_ = false;
    // A cancelled run leaves the flag set; uncleared, it would stop the new one at its first
    // sweep.
    cancelFlag_.store(false);
    // The mute object exists only in live mode. Without it NextStep goes straight to the sweep and
    // no channel is muted.
    if (app_.liveMode() == 1)
        mutes_ = std::make_unique<CMeasurementMutes>(app_);
    SetRunning(true);
    NextStep();
}

void CMeasureDialog::NextStep() {
    // The end of the list is reached only if each sweep succeeded, since OnSweepDone ends the run
    // on the first failure. Nothing is stored before this point.
    if (step_ >= steps_.size()) {
        StoreResults();
        return;
    }
    const Step& s = steps_[step_];
    // Asks only where the position differs from that of the step before. With two channels and two
    // positions that is once, ahead of the third sweep. Anything but OK ends the run and drops
    // what was measured.
    if (s.position > 0 && step_ > 0 && steps_[step_ - 1].position != s.position &&
        Prompt().message(
            IPrompt::Icon::Information,
            QStringLiteral("Move the microphone to position %1, then press OK.").arg(s.position + 1),
            IPrompt::Buttons::OkCancel) != IPrompt::Answer::Ok) {
        Finish(QStringLiteral("Cancelled: nothing stored."), false);
        return;
    }
    progress_->setValue(int(1000 * step_ / steps_.size()));
    // Finds the channel number to show for the record: its place in channelToRecord plus one.
    const int channel = int(std::find(std::begin(channelToRecord), std::end(channelToRecord), s.record) -
                            std::begin(channelToRecord)) +
                        1;
    status_->setText(QStringLiteral("Measuring channel %1, position %2 of %3")
                         .arg(channel)
                         .arg(s.position + 1)
                         .arg(positions_->value()));
    if (mutes_) {
        // Leaves this record as the one to be heard, then lets the page redraw its mutes. The
        // clock starts after the change, so the waiting time does not include the prompt above.
        mutes_->Solo(s.record);
        if (onMutesChanged)
            onMutesChanged();
        waitFrom_ = std::chrono::steady_clock::now();
        wait_->start();
        return;
    }
    RunSweep();
}

// The sweep starts once the amplifier runs the mutes: the worker has taken the
// block and no receipt went wrong since.
void CMeasureDialog::WaitForAmplifier() {
    // Runs at each tick of wait_ until the sweep starts or the time is up. Being on the steady
    // clock, the wait is not disturbed by a change of the system time.
    const auto waited = std::chrono::steady_clock::now() - waitFrom_;
    // Without a link there is nobody to confirm, so the other two conditions decide alone.
    const bool confirmed = link_ == nullptr || link_->LiveConfirmed();
    // All three must hold: no block change still pending, the link confirming it, and muteSettle_
    // gone by since the solo. The timer is stopped before the sweep starts, because another tick
    // would assign a new thread over a running one, which ends the program.
    if (app_.blockChanged() == 0 && confirmed && waited >= muteSettle_) {
        wait_->stop();
        RunSweep();
    } else if (waited > kAmplifierTimeout) {
        // Measuring anyway could record several channels playing together, so the run ends here
        // and Finish gives the mutes back.
        wait_->stop();
        Finish(QStringLiteral("The amplifier did not confirm the mutes: nothing measured. Check the link and "
                              "measure again."),
               true);
    }
}

std::function<void(const AudioProgress&)> CMeasureDialog::ProgressReport() {
    // The returned function is called on the worker thread. It posts a copy of the progress to the
    // GUI thread, where the widgets may be touched, and the guarded pointer drops a report that
    // arrives after the dialog has gone.
    QPointer<CMeasureDialog> self(this);
    return [self](const AudioProgress& p) {
        QMetaObject::invokeMethod(
            self,
            [self, p] {
                if (self)
                    self->OnProgress(p);
            },
            Qt::QueuedConnection);
    };
}

void CMeasureDialog::Report(SweepResult result) {
    // The last thing a worker does. The result is moved into the queued call, so the recorded
    // samples need not be copied, and OnSweepDone runs on the GUI thread.
    QPointer<CMeasureDialog> self(this);
    QMetaObject::invokeMethod(
        self,
        [self, result = std::move(result)]() mutable {
            if (self)
                self->OnSweepDone(std::move(result));
        },
        Qt::QueuedConnection);
}

void CMeasureDialog::RunSweep() {
    // The block as it is during this sweep is kept with the result. Later sweeps solo other
    // channels, and by the time of StoreResults the current block would be a different one.
    playing_ = app_.block();
    // The setup is copied into the thread, so the GUI and the worker share no settings. The
    // previous worker must have been joined by now: assigning to a joinable std::thread ends the
    // program.
    worker_ = std::thread([this, setup = *setup_, progress = ProgressReport()] {
        Report(MeasureSweep(audio_, setup, cancelFlag_, progress));
    });
}

void CMeasureDialog::ToggleTone() {
    // The same button starts and stops the tone. During sweeps SetRunning has it disabled, so this
    // branch is for the tone.
    if (running()) {
        Cancel();
        return;
    }
    QString error;
    const auto setup = Setup(error);
    if (!setup) {
        Finish(error, true);
        return;
    }
    Remember();
    // Set before SetRunning, which takes the button text from it, and before the worker starts, so
    // that OnProgress and OnSweepDone treat what comes back as a tone.
    toneOnly_ = true;
    cancelFlag_.store(false);
    SetRunning(true);
    status_->setText(
        QStringLiteral("Test tone: 1 kHz at the sweep's level on output %1.").arg(setup->channels.play));
    // The tone leaves the mutes alone. Its outcome is put into a SweepResult so that it can return
    // through Report like a sweep; ok stays unset, which does no harm because OnSweepDone handles
    // the tone before it looks at ok.
    worker_ = std::thread([this, s = *setup, progress = ProgressReport()] {
        const AudioRun run =
            audio_.PlayAndRecord(StreamFor(s), ToneBuffer(s, kToneHz, kToneSeconds), cancelFlag_, progress);
        SweepResult result;
        result.refusal = run.ok          ? SweepRefusal::None
                         : run.cancelled ? SweepRefusal::Cancelled
                                         : SweepRefusal::Device;
        result.error = run.error;
        Report(std::move(result));
    });
}

void CMeasureDialog::OnProgress(const AudioProgress& p) {
    // Channels count from 1 and the peaks from 0. A number beyond the inputs the stream delivers
    // reads as 0.0, so the meter rests at its floor.
    const auto peak = [&p](int channel) {
        return channel >= 1 && std::size_t(channel) <= p.inputPeaks.size()
                   ? p.inputPeaks[std::size_t(channel - 1)]
                   : 0.0f;
    };
    micMeter_->setValue(MeterValue(peak(mic_->value())));
    loopMeter_->setValue(MeterValue(peak(loopback_->value())));
    // A tone moves the meters but not the bar. The empty check prevents a division by zero for a
    // report that arrives after Finish has cleared the steps. Halfway through the second of four
    // sweeps the bar stands at 1000 * (1 + 0.5) / 4 = 375.
    if (!toneOnly_ && !steps_.empty() && p.framesTotal > 0) {
        const double within = double(p.framesDone) / double(p.framesTotal);
        progress_->setValue(int(1000.0 * (double(step_) + within) / double(steps_.size())));
    }
}

void CMeasureDialog::OnSweepDone(SweepResult result) {
    // The worker posted this result as its last act, so the join is short. It must come first:
    // NextStep may start a new thread in worker_, and Finish sets the buttons by running().
    Join();
    if (toneOnly_) {
        toneOnly_ = false;
        SetRunning(false);
        // Only a device fault leaves a text; a tone that ended or was stopped clears the line.
        status_->setText(result.refusal == SweepRefusal::Device ? QString::fromStdString(result.error)
                                                                : QString());
        return;
    }
    if (!result.ok) {
        // A cancel was the user's wish and is noted without a message box; other refusals are
        // shown as a fault with their reason.
        Finish(result.refusal == SweepRefusal::Cancelled
                   ? QStringLiteral("Cancelled: nothing stored.")
                   : QString::fromStdString(result.error) + QStringLiteral("\r\nNothing was stored."),
               result.refusal != SweepRefusal::Cancelled);
        return;
    }
    // Filed under the record, so the sweeps of one channel gather in order of position. This must
    // happen before step_ moves on, since the record is read from the current step.
    results_[std::size_t(steps_[step_].record)].push_back({std::move(result), playing_});
    ++step_;
    NextStep();
}

// One position: the impulse response itself, for the plot, Auto EQ, Time
// Alignment and the predicted sum. Several: their power average, magnitude
// only (one arrival per channel cannot be made of several places).
void CMeasureDialog::StoreResults() {
    int stored = 0;
    QStringList refused;
    const std::string when = QDateTime::currentDateTime().toString(QStringLiteral("hh:mm")).toStdString();
    for (int record = 0; record < kOutputCount; ++record) {
        // Indexed by record, so channels that were not ticked are empty here and keep the
        // measurement they had.
        auto& measured = results_[std::size_t(record)];
        if (measured.empty())
            continue;
        std::string name = "Measured " + when;
        // All sweeps of a run share one setup, so the first result is asked on behalf of the
        // channel.
        if (!measured.front().result.timingReference())
            name += ", no timing reference";
        if (measured.size() == 1) {
            // The block that was playing goes along with the response, which was measured through
            // the channel. A refusal is collected and the other channels are still stored.
            const std::string error = measurements_.SetImpulse(
                record, name, std::move(measured.front().result.response), true, &measured.front().played);
            if (!error.empty()) {
                refused << QString::fromStdString(error);
                continue;
            }
        } else {
            std::vector<Measurement> positions;
            for (const Measured& m : measured) {
                const ImpulseAnalysis a = AnalyseImpulse(m.result.response, ImpulseAnalysisOptions{});
                // A position whose response cannot be analysed is left out, and the rest are
                // averaged. If none remains the average is empty and the channel keeps its earlier
                // measurement.
                if (a.ok)
                    positions.push_back(MeasurementOf(a));
            }
            Measurement average = AveragePositions(positions);
            if (average.empty())
                continue;
            name += " (" + std::to_string(measured.size()) + " positions averaged)";
            measurements_.SetMeasurement(record, name, std::move(average), true);
        }
        ++stored;
    }
    QString text = QStringLiteral("Measured %1 %2.")
                       .arg(stored)
                       .arg(stored == 1 ? QStringLiteral("channel") : QStringLiteral("channels"));
    if (!refused.isEmpty())
        text += QStringLiteral(" Not kept: ") + refused.join(QStringLiteral("; "));
    Finish(text, false);
}

void CMeasureDialog::Cancel() {
    // Set even when no sweep is running yet; StartAll and ToggleTone clear it before their next
    // start.
    cancelFlag_.store(true);
    // During the wait there is no worker to report back, so the run is ended here. Finish has then
    // already dropped the mutes and the block below finds none. With a worker running, the final
    // text comes later, through OnSweepDone.
    if (wait_->isActive()) {
        wait_->stop();
        Finish(QStringLiteral("Cancelled: nothing stored."), false);
    }
    // A running sweep stops at once and reports back as cancelled; the mutes go back now.
    if (mutes_) {
        mutes_.reset();
        if (onMutesChanged)
            onMutesChanged();
    }
}

// The common end of a run, also used for refusals before one starts. After Cancel the mutes are
// already gone, so the page is not told twice.
void CMeasureDialog::Finish(const QString& text, bool fault) {
    if (mutes_) {
        mutes_.reset();
        if (onMutesChanged)
            onMutesChanged();
    }
    steps_.clear();
    // Asks for the real state instead of assuming idle, so the buttons stay right if a worker is
    // still at work.
    SetRunning(running());
    // A fault leaves the bar where the run stopped. The message box comes last, when the mutes are
    // back and the buttons are set, because it holds this call until it is answered.
    progress_->setValue(fault ? progress_->value() : progress_->maximum());
    status_->setText(text);
    if (fault)
        Prompt().message(IPrompt::Stop, text);
}

void CMeasureDialog::Join() {
    // Joining a thread that was not started or is already joined would throw, so this may be
    // called at any time from the GUI thread.
    if (worker_.joinable())
        worker_.join();
}
