#pragma once
// "Time Alignment...": the distance of each output channel's speaker from the
// listening position, the unit and the air temperature, and the delays they
// give, shown before anything is applied. "From measurements" takes the
// delays from the arrivals in the channels' impulse responses instead, less
// the delay each channel had when measured (shown and editable). The dialog computes and shows; the
// page writes the delays through the model when Apply is pressed. What was
// typed is kept in the program's settings per settings file.
#include "tune/AcousticPrediction.h"
#include "tune/TimeAlignment.h"

#include <QDialog>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace sonalis {
class CSonalisApp;
}
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QRadioButton;

class CTimeAlignmentDialog : public QDialog {
    Q_OBJECT

public:
    using Delays = std::array<std::optional<float>, sonalis::kOutputCount>; // by channel; empty: left alone

    // `fileName` keys the kept distances (empty: a set without a file yet).
    CTimeAlignmentDialog(const sonalis::CSonalisApp& app, const QString& fileName, QWidget* parent = nullptr);

    // Apply: the delays of the channels taking part. Set by the page.
    std::function<void(const Delays&)> onApply;

    // What the channels' impulse responses say, by channel; the page hands them in.
    struct MeasuredArrival {
        double arrivalMs = 0.0;
        bool hasTimeReference = true;
        double delayAtImportMs = 0.0;
        sonalis::ChannelImpulse impulse; // its response on the plot's grid
    };
    using MeasuredArrivals = std::array<std::optional<MeasuredArrival>, sonalis::kOutputCount>;
    void SetMeasuredArrivals(const MeasuredArrivals& arrivals);

    // "Best delay and polarity" for the two channels taking part from measurements: the
    // second one's output delay and polarity, offered; "Apply Best" hands them to the page,
    // which writes both as one step.
    std::function<void(int channel, float outputDelayMs, bool inverted)> onApplyJunction;

    // The settings key of `fileName`'s distances.
    static QString SettingsKey(const QString& fileName);

    // The controls, for the page's tests.
    QDoubleSpinBox* distance(int channel) const { return rows_[static_cast<std::size_t>(channel)].distance; }
    QCheckBox* takesPart(int channel) const { return rows_[static_cast<std::size_t>(channel)].takesPart; }
    QLabel* source(int channel) const { return rows_[static_cast<std::size_t>(channel)].source; }
    // The channel's delay on "Equalizing Output", which the alignment counts and keeps.
    QLabel* otherDelay(int channel) const { return rows_[static_cast<std::size_t>(channel)].otherDelay; }
    QLabel* delay(int channel) const { return rows_[static_cast<std::size_t>(channel)].delay; }
    QLabel* samples(int channel) const { return rows_[static_cast<std::size_t>(channel)].samples; }
    QLabel* residual(int channel) const { return rows_[static_cast<std::size_t>(channel)].residual; }
    QRadioButton* fromMeasurements() const { return fromMeasurements_; }
    QPushButton* bestJunctionButton() const { return bestJunction_; }
    QPushButton* applyJunctionButton() const { return applyJunction_; }
    // The junction's band; 0 in either: an octave either side of the crossover.
    QDoubleSpinBox* junctionFrom() const { return junctionFrom_; }
    QDoubleSpinBox* junctionTo() const { return junctionTo_; }
    QLabel* arrival(int channel) const { return measuredRows_[static_cast<std::size_t>(channel)].arrival; }
    QDoubleSpinBox* measuredDelay(int channel) const {
        return measuredRows_[static_cast<std::size_t>(channel)].delay;
    }
    QRadioButton* centimetres() const { return centimetres_; }
    QRadioButton* inches() const { return inches_; }
    QDoubleSpinBox* temperature() const { return temperature_; }
    QLabel* message() const { return message_; }
    QPushButton* applyButton() const { return apply_; }
    const sonalis::AlignmentResult& result() const { return result_; }

protected:
    void done(int result) override;

private:
    struct Row {
        QLabel* source = nullptr;
        QCheckBox* takesPart = nullptr;
        QDoubleSpinBox* distance = nullptr;
        QLabel* otherDelay = nullptr;
        QLabel* delay = nullptr;
        QLabel* samples = nullptr;
        QLabel* residual = nullptr;
    };

    struct MeasuredRow {
        QLabel* arrival = nullptr;
        QDoubleSpinBox* delay = nullptr;
    };

    sonalis::DistanceUnit Unit() const;
    void Recompute();
    // The measured path of Recompute: fills result_ and says what refuses it.
    void ComputeFromMeasurements();
    // The channels taking part from measurements, in channel order.
    std::vector<int> MeasuredChannels() const;
    void FindBestJunction();
    void ApplyJunction();
    void SwitchUnit();
    void Apply();
    void Load();
    void Save() const;

    const sonalis::CSonalisApp& app_;
    QString fileName_;
    std::array<Row, sonalis::kOutputCount> rows_{};
    std::array<MeasuredRow, sonalis::kOutputCount> measuredRows_{};
    MeasuredArrivals arrivals_{};
    QRadioButton* fromMeasurements_ = nullptr;
    QRadioButton* fromDistances_ = nullptr;
    QPushButton* bestJunction_ = nullptr;
    QPushButton* applyJunction_ = nullptr;
    QDoubleSpinBox* junctionFrom_ = nullptr;
    QDoubleSpinBox* junctionTo_ = nullptr;
    struct JunctionOffer {
        int channel = -1;
        float outputDelayMs = 0.0f;
        bool inverted = false;
    };
    std::optional<JunctionOffer> offer_;
    QRadioButton* centimetres_ = nullptr;
    QRadioButton* inches_ = nullptr;
    QDoubleSpinBox* temperature_ = nullptr;
    QLabel* speed_ = nullptr;
    QLabel* distanceHeading_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* apply_ = nullptr;
    sonalis::DistanceUnit shownUnit_ = sonalis::DistanceUnit::Centimetres;
    sonalis::AlignmentResult result_;
};
