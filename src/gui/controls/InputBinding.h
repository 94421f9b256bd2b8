#pragma once

#include <QString>

#include <cstdint>

class CBitmapSlider;
class QComboBox;
class QLineEdit;

// Ties a vertical bitmap slider to the edit showing its value. A value v corresponds to
// the slider position p = -(v * scale); the page sets the slider's range to
// [-maxScaled, -minScaled]. The controls belong to the page; the binding never frees them.
// A scale of 0 acts as 1, so no conversion ever divides by zero.
class CInputBase {
public:
    CInputBase() = default;
    CInputBase(CBitmapSlider* slider, QLineEdit* valueEdit, QComboBox* groupCombo, std::int32_t scale,
               std::int32_t minScaled, std::int32_t maxScaled);
    // Pages keep their bindings by base pointer, the delay columns being CInputAdvanced.
    virtual ~CInputBase() = default;
    CInputBase(const CInputBase&) = default;
    CInputBase& operator=(const CInputBase&) = default;

    // Shows the slider's current value in the edits.
    virtual void sliderToEdits();
    // Reads the value edit, limits it to [minScaled, maxScaled] (rewriting the edit when it
    // was out of range) and moves the slider.
    virtual void editToSlider();
    // Limits the derived edit's text; nothing to do without a derived edit.
    virtual void derivedEditChanged();
    // Shows a position-scaled number p (value times scale) in the edits.
    virtual void showPosition(std::int32_t p);

    // Moves the slider to value v (rounded to the nearest position) and refreshes the edits.
    void setValue(float v);

    CBitmapSlider* slider = nullptr;
    QLineEdit* valueEdit = nullptr;
    QComboBox* groupCombo = nullptr; // carried for the page
    std::int32_t scale = 1;
    std::int32_t minScaled = 0;
    std::int32_t maxScaled = 0;

protected:
    float effectiveScale() const { return scale == 0 ? 1.0f : static_cast<float>(scale); }
    void setSliderPosition(double position) const;
};

// Adds an edit that shows the value multiplied by 34.3 (milliseconds to centimetres).
class CInputAdvanced : public CInputBase {
public:
    // Single-precision 34.3, as the products are kept in single precision.
    static constexpr float kFactor = 34.3f;

    CInputAdvanced() = default;
    CInputAdvanced(CBitmapSlider* slider, QLineEdit* valueEdit, QLineEdit* derivedEdit, QComboBox* groupCombo,
                   std::int32_t scale, std::int32_t minScaled, std::int32_t maxScaled);

    void sliderToEdits() override;
    void editToSlider() override;
    void derivedEditChanged() override;
    void showPosition(std::int32_t p) override;

    QLineEdit* derivedEdit = nullptr;
};

// Edit-text helpers shared by the bindings and the pages: numbers always use a "." decimal
// point, whatever the user's locale.
namespace EditNumber {
// The leading number of `text` (leading blanks skipped), 0 when there is none. Like the C
// library's atof, but never NaN: "nan" reads as 0.
double ReadLeading(const QString& text);
// The pages' reader of typed numbers, ten times the number in single precision: digits
// before the first decimal point ("." or ",") are the integer part, digits after it the
// fraction, every other character (signs, letters, a second point) is skipped, and a
// leading minus negates. A text without digits reads as 0. Callers round or truncate.
float ReadTenTimes(const QString& text);
// printf-style fixed formatting with `decimals` digits ("%.1f" is 1, "%1.f" is 0); a
// negative zero is shown as zero.
QString Format(double value, int decimals);
} // namespace EditNumber
