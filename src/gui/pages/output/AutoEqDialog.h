#pragma once
// "Auto EQ...": the measurement of the channel shown (loaded here and kept
// while the program runs, from a measurement file or from an impulse response,
// whose time zero the user may state as a sample index), the target, the display smoothing, the band and the
// limits of the fit. "Fit" fits the channel's eight filters to the measurement
// as the channel plays now and hands them to the page, which writes them
// through the model as one undo step; the plot shows the result at once.
#include "app/ParameterSet.h"
#include "tune/Measurement.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <utility>

namespace sonalis {
class CSonalisApp;
}
class CMeasurementCurves;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class CAutoEqDialog : public QDialog {
    Q_OBJECT

public:
    using Filters = sonalis::FilterParams[sonalis::kFiltersPerOutput];

    CAutoEqDialog(sonalis::CSonalisApp& app, CMeasurementCurves& measurements, int record,
                  QWidget* parent = nullptr);

    // The fitted filters of the record; set by the page.
    std::function<void(int record, const Filters& filters)> onApply;

    // The controls, for the page's tests.
    QPushButton* loadButton() const { return load_; }
    QPushButton* loadImpulseButton() const { return loadImpulse_; }
    QLineEdit* timeZero() const { return timeZero_; }
    QCheckBox* throughChannel() const { return throughChannel_; }
    QLabel* measurementName() const { return name_; }
    QComboBox* targetKind() const { return targetKind_; }
    QDoubleSpinBox* lowRise() const { return lowRise_; }
    QDoubleSpinBox* lowCorner() const { return lowCorner_; }
    QDoubleSpinBox* highTilt() const { return highTilt_; }
    QComboBox* smoothing() const { return smoothing_; }
    QDoubleSpinBox* fromHz() const { return from_; }
    QDoubleSpinBox* toHz() const { return to_; }
    QPushButton* fitButton() const { return fit_; }
    QLabel* result() const { return result_; }

private:
    std::optional<std::pair<QString, sonalis::Measurement>> AskForFile(const QString& title,
                                                                       const QString& refusal);
    void LoadMeasurement();
    void LoadImpulse();
    void RemoveMeasurement();
    void ChooseTargetFile();
    void TakeChoices();
    void Fit();
    void ShowMeasurementName();
    void ShowResult(const QString& text, bool fault);

    sonalis::CSonalisApp& app_;
    CMeasurementCurves& measurements_;
    int record_;
    QPushButton* load_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* loadImpulse_ = nullptr;
    QLineEdit* timeZero_ = nullptr;
    QCheckBox* throughChannel_ = nullptr;
    QLabel* name_ = nullptr;
    QComboBox* targetKind_ = nullptr;
    QDoubleSpinBox* lowRise_ = nullptr;
    QDoubleSpinBox* lowCorner_ = nullptr;
    QDoubleSpinBox* highTilt_ = nullptr;
    QDoubleSpinBox* highCorner_ = nullptr;
    QPushButton* targetFile_ = nullptr;
    QLabel* targetName_ = nullptr;
    QComboBox* smoothing_ = nullptr;
    QDoubleSpinBox* from_ = nullptr;
    QDoubleSpinBox* to_ = nullptr;
    QSpinBox* filters_ = nullptr;
    QDoubleSpinBox* boost_ = nullptr;
    QDoubleSpinBox* cut_ = nullptr;
    QDoubleSpinBox* q_ = nullptr;
    QCheckBox* shelves_ = nullptr;
    QPushButton* fit_ = nullptr;
    QLabel* result_ = nullptr;
    bool loading_ = false;
};
