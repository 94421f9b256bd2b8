#pragma once
// "Equalizing Input" (template 105): tone controls, the ten-band graphic
// equaliser, the input gains and the dynamics section. Every slider has a
// value edit; a change goes through the model into the current set and the
// target block at once, and the input response curve follows it.
#include "app/SonalisApp.h"
#include "ui/TabDialog.h"

#include <cstdint>

class CBitmapSlider;
class CReadOnlyEdit;
class CxSkinButton;
class QLineEdit;

class CInputEQ : public CTabDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 105;
    static constexpr int kEqButtonId = 1222;
    static constexpr int kResetButtonId = 1223;
    static constexpr int kAttackEditId = 1043;
    static constexpr int kReleaseEditId = 1044;
    static constexpr int kDisableCheckId = 1345;

    // What a slider stands for; decides units, formats and the write-through.
    enum class SliderKind : std::uint8_t {
        Filter,         // tone or equaliser band, tenths of a dB
        InputGain,      // tenths of a dB
        Preamp,         // whole dB
        Poweramp,       // whole dB
        LineIn,         // whole dB
        Suppression,    // steps of -3 dB
        GainDetection,  // "Level"
        Crossover,      // Hz
        Pone,           // tenths of a dB, linked thresholds
        LowerLimit,     //   "
        ExpanderLimit,  //   "
        CompressorGain, // tenths of a dB
        ExpanderFactor, //   "
    };

    struct SliderControl {
        int sliderId;
        int editId;
        int minimum; // slider positions
        int maximum;
        SliderKind kind;
        int band; // input filter index for Filter (0..9 bands, 10 bass, 11 mid, 12 treble)
    };

    CInputEQ(sonalis::CSonalisApp& app, QWidget* parent = nullptr);
    ~CInputEQ() override;

    void OnInitDialog() override;
    void RefreshFromSet() override;
    void ShowSet(int set) override;

    // The edit text read as a decimal number, times ten, in single precision:
    // digits before the first point are the integer part, digits after it the
    // fraction, every other character is skipped, and a leading minus negates.
    static float ReadNumber(const QString& text);

    // The page's own generator for the compressor band split.
    sonalis::coeffBZT2& crossoverGenerator() { return crossoverGenerator_; }

    std::uint8_t busy = 0;
    // Last values of the linked thresholds, tenths of a dB.
    std::int32_t lowerLimitValue = 0;
    std::int32_t expanderLimitValue = 0;
    std::int32_t poneValue = 0;

protected:
    void customEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Trigger { Moving, Moved, FocusLost };

    const SliderControl* findSlider(int sliderId) const;
    const SliderControl* findEdit(int editId) const;
    CBitmapSlider* slider(const SliderControl& c) const;
    QLineEdit* edit(const SliderControl& c) const;

    void OnSliderNotify(int sliderId, int position, bool moving);
    void OnEditChanged(const SliderControl& c);
    void OnEditFocusLost(const SliderControl& c);
    void OnTimeEditFocusLost(int editId);
    void OnEqOnOff();
    void OnReset();
    void OnDisableClicked();

    // Sends the page WM_SLIDER_MOVED for a slider at its current position, as the page does for itself.
    void SendSliderMoved(const SliderControl& c);
    // Places a slider (limited to its range) and sends WM_SLIDER_MOVED for it.
    void PlaceAndSend(int sliderId, std::int64_t position);
    // Slider position for a number typed into the slider's edit (ReadNumber's result).
    std::int64_t PositionForTyped(const SliderControl& c, float tenTimes) const;
    void StoreValue(const SliderControl& c, int position, std::uint8_t mark);
    void WriteThrough(const SliderControl& c, int position, Trigger trigger);
    // WriteThrough under the busy guard for tone and bands.
    void WriteGuarded(const SliderControl& c, int position, Trigger trigger);
    void WriteThreshold(const SliderControl& c, std::int32_t value);
    void PullThreshold(SliderKind kind, std::int32_t value);
    void SetEditText(QLineEdit* edit, const QString& text);
    void ApplyTimeEdit(int editId, std::int64_t ms);
    void ApplyDisable(bool checked);
    // Bands, tone, gains, suppression and gain detection written once more from their sliders.
    void PushAll();

    sonalis::CSonalisApp& app_;
    sonalis::coeffBZT2 crossoverGenerator_;
};

// Registers CInputEQ as the page of tab 0 ("Equalizing Input").
void RegisterInputPage();
