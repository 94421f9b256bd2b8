/*
 * Reads and writes numbers as edit text and keeps a slider and its edits in step. Slider positions
 * are the negated scaled value, so on a vertical slider larger values sit higher. Slider changes
 * flow out through sliderToEdits, typed text flows back through editToSlider, which limits it in
 * scaled units first, and setValue sets the slider and then refreshes the edits from it. The
 * advanced variant adds a second edit showing the value times kFactor. Null widgets are skipped.
 */
#include "controls/InputBinding.h"

#include "controls/BitmapSlider.h"

#include <QLineEdit>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace EditNumber {

// Parses the number at the start and ignores what follows: "12.5 ms" gives 12.5, while empty or
// non-numeric text gives 0.
double ReadLeading(const QString& text) {
    const std::string bytes = text.toStdString();
    const char* first = bytes.data();
    const char* last = first + bytes.size();
    while (first != last && (*first == ' ' || (*first >= '\t' && *first <= '\r')))
        ++first;
    // from_chars takes a leading '-' itself, but not a '+'.
    if (first != last && *first == '+') {
        ++first;
        // A second sign is refused here, because from_chars would otherwise read "+-5" as -5.
        if (first != last && (*first == '-' || *first == '+'))
            return 0.0;
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // Too large keeps its sign and is limited by the caller; too small is zero.
        const std::string_view number(first, static_cast<size_t>(end - first));
        // from_chars reports overflow and underflow with the same error, so the exponent's sign
        // tells them apart: "1e-400" becomes 0, "1e400" becomes HUGE_VAL.
        const bool tiny =
            number.find("e-") != std::string_view::npos || number.find("E-") != std::string_view::npos;
        if (tiny)
            return 0.0;
        return *first == '-' ? -HUGE_VAL : HUGE_VAL;
    }
    // from_chars also accepts "nan", which would slip through the callers' limit comparisons.
    if (error != std::errc() || std::isnan(value))
        return 0.0;
    return value;
}

// Characters other than digits and the first point are skipped, and a minus counts only as the
// very first character. "-1,5" builds whole 1 and fraction 0.5 and returns -15.
float ReadTenTimes(const QString& text) {
    float whole = 0.0f;
    float fraction = 0.0f;
    float weight = 0.1f;
    bool afterPoint = false;
    for (const QChar ch : text) {
        // A comma is the decimal point of half the world's keyboards: "1,5" is 1.5, not 15.
        if (!afterPoint && (ch == QLatin1Char('.') || ch == QLatin1Char(','))) {
            afterPoint = true;
            continue;
        }
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            continue;
        const auto digit = static_cast<float>(ch.unicode() - u'0');
        if (afterPoint) {
            fraction += digit * weight;
            weight /= 10.0f;
        } else {
            whole = whole * 10.0f + digit;
        }
    }
    float number = whole + fraction;
    if (text.startsWith(QLatin1Char('-')))
        number = -number;
    return number * 10.0f;
}

QString Format(double value, int decimals) {
    // The largest double has 309 digits before the point; if the requested decimals don't fit in
    // the rest, to_chars fails and the result is an empty string.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return QString();
    std::string text(buffer, result.ptr);
    if (text.size() > 1 && text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos)
        text.erase(0, 1);
    return QString::fromStdString(text);
}

} // namespace EditNumber

namespace {

double readEdit(const QLineEdit* edit) {
    return edit != nullptr ? EditNumber::ReadLeading(edit->text()) : 0.0;
}

void writeEdit(QLineEdit* edit, double value, int decimals) {
    if (edit != nullptr)
        edit->setText(EditNumber::Format(value, decimals));
}

// -x, except that 0 stays 0 so an edit never shows a negative zero.
float negated(float x) {
    return x == 0.0f ? x : -x;
}

} // namespace

CInputBase::CInputBase(CBitmapSlider* slider_, QLineEdit* valueEdit_, QComboBox* groupCombo_,
                       std::int32_t scale_, std::int32_t minScaled_, std::int32_t maxScaled_)
    : slider(slider_), valueEdit(valueEdit_), groupCombo(groupCombo_), scale(scale_), minScaled(minScaled_),
      maxScaled(maxScaled_) {}

void CInputBase::setSliderPosition(double position) const {
    if (slider == nullptr)
        return;
    // Limit in floating point first so no out-of-range value is ever converted to int.
    position = std::min(position, static_cast<double>(slider->GetRangeMax()));
    position = std::max(position, static_cast<double>(slider->GetRangeMin()));
    // Repaints only when the thumb moves.
    slider->SetPos(static_cast<int>(position));
}

void CInputBase::sliderToEdits() {
    if (slider == nullptr)
        return;
    // At an effective scale of 10, position -35 gives x = -3.5 and the edit shows "3.5".
    const float x = static_cast<float>(slider->GetPos()) / effectiveScale();
    writeEdit(valueEdit, negated(x), 1);
}

void CInputBase::editToSlider() {
    if (valueEdit == nullptr)
        return;
    const float s = effectiveScale();
    // With a scale of 10 and maxScaled 120, typing "15" gives 150, so the edit is rewritten to
    // "12" and the slider goes to -120. Text within the limits is left as typed.
    float w = static_cast<float>(readEdit(valueEdit) * s);
    if (w < static_cast<float>(minScaled)) {
        w = static_cast<float>(minScaled);
        writeEdit(valueEdit, static_cast<float>(minScaled) / s, 0);
    } else if (w > static_cast<float>(maxScaled)) {
        w = static_cast<float>(maxScaled);
        writeEdit(valueEdit, static_cast<float>(maxScaled) / s, 0);
    }
    // Truncates towards zero, so 1.27 at scale 10 lands on -12 while the edit keeps "1.27";
    // setValue rounds instead and would land on -13.
    setSliderPosition(std::trunc(-static_cast<double>(w)));
}

void CInputBase::derivedEditChanged() {}

// Takes the scaled value with its sign as shown, not a slider position: 35 at scale 10 reads
// "3.5". The slider stays where it is.
void CInputBase::showPosition(std::int32_t p) {
    writeEdit(valueEdit, static_cast<float>(p) / effectiveScale(), 1);
}

void CInputBase::setValue(float v) {
    setSliderPosition(std::round(-(static_cast<double>(effectiveScale()) * v)));
    // Reads back the position the slider accepted, so a value beyond its range shows as the limit.
    sliderToEdits();
}

CInputAdvanced::CInputAdvanced(CBitmapSlider* slider_, QLineEdit* valueEdit_, QLineEdit* derivedEdit_,
                               QComboBox* groupCombo_, std::int32_t scale_, std::int32_t minScaled_,
                               std::int32_t maxScaled_)
    : CInputBase(slider_, valueEdit_, groupCombo_, scale_, minScaled_, maxScaled_),
      derivedEdit(derivedEdit_) {}

void CInputAdvanced::sliderToEdits() {
    CInputBase::sliderToEdits();
    if (slider == nullptr)
        return;
    // Computed from the slider position rather than the value edit's text, which is already
    // rounded to one decimal.
    const float x = static_cast<float>(slider->GetPos()) / effectiveScale();
    writeEdit(derivedEdit, x == 0.0f ? 0.0f : -x * kFactor, 1);
}

void CInputAdvanced::editToSlider() {
    CInputBase::editToSlider();
    if (valueEdit == nullptr)
        return;
    // The value edit may just have been rewritten to a limit.
    writeEdit(derivedEdit, static_cast<float>(readEdit(valueEdit) * static_cast<double>(kFactor)), 1);
}

// Only limits the derived edit's own text; the value edit and slider are not touched. Both limits
// carry kFactor, so the comparison is in scaled derived units, and dividing by the scale turns a
// limit back into edit units.
void CInputAdvanced::derivedEditChanged() {
    if (derivedEdit == nullptr)
        return;
    const float s = effectiveScale();
    const float d = static_cast<float>(readEdit(derivedEdit) * s);
    const float high = static_cast<float>(maxScaled) * kFactor;
    const float low = static_cast<float>(minScaled) * kFactor;
    if (d > high)
        writeEdit(derivedEdit, high / s, 1);
    else if (d < low)
        writeEdit(derivedEdit, low / s, 1);
}

void CInputAdvanced::showPosition(std::int32_t p) {
    CInputBase::showPosition(p);
    writeEdit(derivedEdit, static_cast<float>(p) / effectiveScale() * kFactor, 1);
}
