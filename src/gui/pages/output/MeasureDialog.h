#pragma once
// "Measure...": sweeps the output channels one after another through the
// sound card and puts what was measured into the channels' measurements (the
// plot, Auto EQ). The sound card, its channels, the sweep and the calibration
// file are remembered. In live mode every channel but the one measured is
// muted on the amplifier for its sweep, and the mutes are back as they were
// when the measurement ends, however it ends. The sweep runs on a thread of
// its own: the window stays responsive, the meters and the progress move, and
// Cancel stops the sound at once.
#include "app/TargetBlock.h"
#include "audio/AudioIo.h"
#include "tune/MeasurementMutes.h"
#include "tune/SweepMeasurement.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace sonalis {
class CSonalisApp;
}
class CLink;
class CMeasurementCurves;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;

class CMeasureDialog : public QDialog {
    Q_OBJECT

public:
    CMeasureDialog(sonalis::CSonalisApp& app, CMeasurementCurves& measurements, sonalis::IAudioIo& audio,
                   std::shared_ptr<CLink> link, QWidget* parent = nullptr);
    ~CMeasureDialog() override;

    // How long the amplifier is given to take the mutes before a sweep (live mode).
    void SetMuteSettle(std::chrono::milliseconds settle) { muteSettle_ = settle; }
    bool running() const { return worker_.joinable(); }
    // Called after the view's mutes changed through the model, so the main view shows them.
    std::function<void()> onMutesChanged;

    // The controls, for the tests.
    QComboBox* device() const { return device_; }
    // "Same device" (the loopback gives the timing), or a microphone of its own (magnitude only).
    QComboBox* micDevice() const { return micDevice_; }
    // Lists the devices again (one plugged in since), keeping the ones chosen.
    QPushButton* refresh() const { return refresh_; }
    QSpinBox* playChannel() const { return play_; }
    QSpinBox* micChannel() const { return mic_; }
    QSpinBox* loopbackChannel() const { return loopback_; }
    QComboBox* rate() const { return rate_; }
    QComboBox* length() const { return length_; }
    QDoubleSpinBox* level() const { return level_; }
    QSpinBox* repeats() const { return repeats_; }
    QLineEdit* calibration() const { return calibration_; }
    QCheckBox* channel(int n) const { return channels_[std::size_t(n - 1)]; }
    QSpinBox* positions() const { return positions_; }
    QPushButton* testTone() const { return tone_; }
    QProgressBar* micMeter() const { return micMeter_; }
    QProgressBar* loopbackMeter() const { return loopMeter_; }
    QProgressBar* progress() const { return progress_; }
    QPushButton* measureAll() const { return measure_; }
    QPushButton* cancel() const { return cancel_; }
    QLabel* status() const { return status_; }

    void Cancel();

private:
    struct Step {
        int position; // 0-based
        int record;
    };
    void FillDevices();
    void Restore();
    void Refresh();
    void Remember() const;
    void ChooseCalibration();
    std::optional<sonalis::SweepSetup> Setup(QString& error) const;
    void StartAll();
    void ToggleTone();
    void NextStep();
    void WaitForAmplifier();
    void RunSweep();
    // Hand-overs from the worker thread to the dialog, dropped once it is gone.
    std::function<void(const sonalis::AudioProgress&)> ProgressReport();
    void Report(sonalis::SweepResult result);
    void OnProgress(const sonalis::AudioProgress& p);
    void OnSweepDone(sonalis::SweepResult result);
    void Finish(const QString& text, bool fault);
    void Join();
    void SetRunning(bool on);
    void StoreResults();

    sonalis::CSonalisApp& app_;
    CMeasurementCurves& measurements_;
    sonalis::IAudioIo& audio_;
    std::shared_ptr<CLink> link_;
    std::vector<sonalis::AudioDeviceInfo> devices_;     // with inputs and outputs
    std::vector<sonalis::AudioDeviceInfo> microphones_; // with inputs

    QComboBox* device_ = nullptr;
    QComboBox* micDevice_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QSpinBox* play_ = nullptr;
    QSpinBox* mic_ = nullptr;
    QSpinBox* loopback_ = nullptr;
    QComboBox* rate_ = nullptr;
    QComboBox* length_ = nullptr;
    QDoubleSpinBox* level_ = nullptr;
    QSpinBox* repeats_ = nullptr;
    QLineEdit* calibration_ = nullptr;
    std::array<QCheckBox*, 8> channels_{};
    QSpinBox* positions_ = nullptr;
    QPushButton* tone_ = nullptr;
    QProgressBar* micMeter_ = nullptr;
    QProgressBar* loopMeter_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* measure_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* status_ = nullptr;
    QTimer* wait_ = nullptr;

    std::optional<sonalis::SweepSetup> setup_;
    std::vector<Step> steps_;
    std::size_t step_ = 0;
    std::chrono::steady_clock::time_point waitFrom_;
    std::chrono::milliseconds muteSettle_{2000};
    std::unique_ptr<sonalis::CMeasurementMutes> mutes_;
    // Per record, the responses measured at each position, with the block the amplifier ran.
    struct Measured {
        sonalis::SweepResult result;
        sonalis::TargetBlock played;
    };
    std::array<std::vector<Measured>, 8> results_;
    sonalis::TargetBlock playing_{};
    bool toneOnly_ = false;
    std::atomic<bool> cancelFlag_{false};
    std::thread worker_;
};
