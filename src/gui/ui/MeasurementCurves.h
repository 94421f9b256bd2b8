#pragma once
// The measurements of the output channels in the plot: each channel holds at
// most one while the program runs (never in the settings file), or several
// positions of it, which then count as their power average and are each drawn too. For the
// channel the plot shows, three curves join the plot's list: the measurement,
// the target placed at its level, and the predicted result (the measurement
// moved by the change of the channel's response since it was loaded), which
// follows every edit of the channel, drags included.
//
// A channel may instead hold a measured impulse response: its windowed
// magnitude becomes the channel's measurement (for these curves and the auto
// EQ), and on the output tab every shown channel with one gets its acoustic
// response as it will play (measured response times the channel as played now),
// with their complex sum when "Sum" is ticked, following drags as the channel
// curves do.
//
// It sits between the model and the plot window's curve sink: every curve the
// model draws passes through, and the measurement's curves follow it.
#include "chart/PlotCurves.h"
#include "dsp/ResponseCurve.h"
#include "tune/AcousticPrediction.h"
#include "tune/AutoEq.h"
#include "tune/ChannelMeasurement.h"
#include "tune/ImpulseAnalysis.h"
#include "tune/Target.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace sonalis {
class CSonalisApp;
}

class CPlotDlg;

class CMeasurementCurves : public sonalis::ICurveSink {
public:
    static constexpr const char* kMeasuredKey = "measurement";
    static constexpr const char* kTargetKey = "target";
    static constexpr const char* kPredictedKey = "predicted";
    static constexpr const char* kAcousticSumKey = "acoustic/sum";
    static QString AcousticKey(int channel); // "acoustic/ch3"

    // A channel's impulse response as held: the response, its analysis on the plot's
    // grid and the delay the channel had when it was imported.
    struct HeldImpulse {
        std::string fileName;
        sonalis::ImpulseResponse response;
        sonalis::ImpulseAnalysis analysis;
        double delayAtImportMs = 0.0;
        sonalis::ChannelImpulse onGrid;
    };
    // "position1", "position2", ... when a channel holds several positions.
    static constexpr const char* kPositionKeyPrefix = "position";
    // Display smoothing: none, then 1/48 .. 1/3 octave.
    static constexpr std::array<int, 6> kSmoothingFractions = {0, 48, 24, 12, 6, 3};
    static constexpr std::array<const char*, 6> kSmoothingNames = {
        "None", "1/48 octave", "1/24 octave", "1/12 octave", "1/6 octave", "1/3 octave"};

    // Draws into `plot`'s curve list, behind its curve sink.
    CMeasurementCurves(sonalis::CSonalisApp& app, CPlotDlg& plot);

    void ShowResponse(Chain chain, const sonalis::CurveOnRequest& curve) override;
    CPlotDlg& plot() const { return plot_; }

    // The measurement of `record` (null: none), tied to the record's response as it is now.
    const sonalis::ChannelMeasurement* measurement(int record) const;
    // A measurement from a file; it replaces the record's impulse response, if it held one.
    // `throughChannel`: it was measured through the record as it plays now (a measurement file);
    // otherwise of the driver alone, as an impulse response is unless the user says more.
    void SetMeasurement(int record, std::string fileName, sonalis::Measurement measured,
                        bool throughChannel = true);
    // One more position of the channel (up to kAutoEqMaxMeasurements); false when it does not fit.
    bool AddPosition(int record, std::string fileName, sonalis::Measurement measured);
    std::size_t positionCount(int record) const;
    void ClearMeasurement(int record);
    // Analyses `response` for the record's band and holds it, with its magnitude as the
    // record's measurement; the reason when the analysis refuses it (nothing changes then).
    // `throughChannel`: it was measured through the channel as it plays now, which the
    // predictions then divide out; otherwise of the driver alone. `played`: the block the
    // amplifier ran while it was measured, when not the block as it is now (a sweep measured
    // in the program solos the channel).
    std::string SetImpulse(int record, std::string fileName, sonalis::ImpulseResponse response,
                           bool throughChannel = false, const sonalis::TargetBlock* played = nullptr);
    const HeldImpulse* impulse(int record) const;
    // What the channel would measure now (empty without a measurement): the
    // power average of its positions, and each of them.
    sonalis::Measurement Predicted(int record) const;
    std::vector<sonalis::Measurement> PredictedPositions(int record) const;

    // Program-wide display choices: smoothing (index into kSmoothingFractions),
    // the target and the band whose mean level the target takes.
    int smoothing() const { return smoothing_; }
    void SetSmoothing(int index);
    const sonalis::TargetCurve& target() const { return target_; }
    void SetTarget(const sonalis::TargetCurve& target);
    // The name of the target file the user chose (empty: none), shown while the program runs.
    const QString& targetFileName() const { return targetFileName_; }
    void SetTargetFileName(const QString& name) { targetFileName_ = name; }
    // The auto EQ's choices, kept while the program runs; the band also places the target.
    const sonalis::AutoEqOptions& options() const { return options_; }
    void SetOptions(const sonalis::AutoEqOptions& options);

private:
    struct Held {
        sonalis::ChannelMeasurement data; // the positions' power average
        std::vector<sonalis::ChannelMeasurement> positions;
        std::vector<std::vector<double>> positionsOnGrid; // smoothed as chosen
        std::vector<double> gridHz;                       // the plot's points within the measurement
        std::vector<double> loadOnGridDb;                 // the channel's response there, when loaded
        std::vector<double> measuredOnGrid;               // smoothed as chosen
        std::vector<double> phaseOnGrid; // empty when the file has no phase or for an average
        int smoothedWith = -1;
    };
    void Hold(int record, std::vector<sonalis::ChannelMeasurement> positions);
    void Draw();
    void DrawAcoustic();
    void RemoveAcoustic();
    void RemoveOwn();
    void RemovePositionsFrom(std::size_t first);
    void Smooth(Held& held) const;

    sonalis::CSonalisApp& app_;
    CPlotDlg& plot_;
    CPlotCurves& curves_;
    sonalis::ICurveSink& next_;
    std::array<Held, sonalis::kOutputCount> held_{};
    std::array<std::optional<HeldImpulse>, sonalis::kOutputCount> impulses_{};
    sonalis::CAcousticPrediction prediction_;
    std::vector<sonalis::Complex> oneH_, sumH_;
    bool outputShown_ = false;
    int smoothing_ = 0;
    sonalis::TargetCurve target_{};
    QString targetFileName_;
    sonalis::AutoEqOptions options_{};
};
