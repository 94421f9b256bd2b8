#include "app/ValueRanges.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace sonalis {

namespace {

// Steps per unit of a tenth step (10), or 0 for a step of whole units.
std::int64_t PerUnit(const ValueRange& range) {
    return range.step < 1.0 ? static_cast<std::int64_t>(std::llround(1.0 / range.step)) : 0;
}

// Whole units per step (1 for tenths).
std::int64_t UnitsPerStep(const ValueRange& range) {
    return range.step < 1.0 ? 1 : static_cast<std::int64_t>(std::llround(range.step));
}

// Indices of a value: multiplied (not divided) for tenths, so 4.25 is 42.5 steps and rounds up.
double RawIndex(const ValueRange& range, double value) {
    const std::int64_t perUnit = PerUnit(range);
    return perUnit != 0 ? value * static_cast<double>(perUnit)
                        : value / static_cast<double>(UnitsPerStep(range));
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool IsFloorText(std::string_view text, std::string_view floorText) {
    if (floorText.empty())
        return false;
    return EqualsNoCase(text, floorText) || EqualsNoCase(text, "-inf") || EqualsNoCase(text, "-inf.");
}

} // namespace

std::int64_t ValueRange::MinIndex() const {
    return static_cast<std::int64_t>(std::llround(RawIndex(*this, minimum)));
}

std::int64_t ValueRange::MaxIndex() const {
    return static_cast<std::int64_t>(std::llround(RawIndex(*this, maximum)));
}

std::int64_t ValueRange::IndexOf(double value) const {
    if (std::isnan(value))
        value = 0.0;
    const double raw =
        std::clamp(RawIndex(*this, value), static_cast<double>(MinIndex()), static_cast<double>(MaxIndex()));
    return static_cast<std::int64_t>(std::round(raw));
}

double ValueRange::ValueOf(std::int64_t index) const {
    const std::int64_t perUnit = PerUnit(*this);
    if (perUnit != 0)
        return index == 0 ? 0.0 : static_cast<double>(index) / static_cast<double>(perUnit);
    return static_cast<double>(index * UnitsPerStep(*this));
}

std::optional<double> ReadTypedValue(std::string_view text, const ValueRange& range,
                                     std::string_view floorText) {
    text = Trimmed(text);
    if (IsFloorText(text, floorText))
        return range.minimum;
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Digits, one point, digits: the number as an integer of millionths, so the rounding
    // to a step works on the decimals the user typed, not on their binary neighbours.
    constexpr int kFractionDigits = 6;
    constexpr std::int64_t kWholeLimit = 1'000'000'000; // past every range: limited below
    std::int64_t whole = 0;
    std::int64_t fraction = 0;
    int fractionDigits = 0;
    bool point = false;
    bool digits = false;
    for (const char c : text) {
        if (c == '.' || c == ',') {
            if (point)
                return std::nullopt;
            point = true;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            if (!point) {
                whole = std::min(kWholeLimit, whole * 10 + (c - '0'));
            } else if (fractionDigits < kFractionDigits) {
                // Digits past the sixth cannot move a rounding to tenths: a half stays a half or more.
                fraction = fraction * 10 + (c - '0');
                ++fractionDigits;
            }
        } else {
            return std::nullopt;
        }
    }
    if (!digits)
        return std::nullopt;
    for (; fractionDigits < kFractionDigits; ++fractionDigits)
        fraction *= 10;
    constexpr std::int64_t kMillion = 1'000'000;
    const std::int64_t millionths = whole * kMillion + fraction;
    // Steps = millionths / (millionths per step), halves away from zero.
    const std::int64_t perUnit = PerUnit(range);
    const std::int64_t perStep = perUnit != 0 ? kMillion / perUnit : kMillion * UnitsPerStep(range);
    std::int64_t index = (millionths + perStep / 2) / perStep;
    if (negative)
        index = -index;
    index = std::clamp(index, range.MinIndex(), range.MaxIndex());
    return range.ValueOf(index);
}

std::string FormatValue(double value, const ValueRange& range, std::string_view floorText) {
    const std::int64_t index = range.IndexOf(value);
    if (!floorText.empty() && index == range.MinIndex())
        return std::string(floorText);
    const std::int64_t perUnit = PerUnit(range);
    if (perUnit == 0)
        return std::to_string(index * UnitsPerStep(range));
    // Tenths: the sign, whole units, the tenth; zero has no sign.
    const std::int64_t magnitude = index < 0 ? -index : index;
    std::string text = index < 0 ? "-" : "";
    text += std::to_string(magnitude / perUnit);
    text += '.';
    text += std::to_string(magnitude % perUnit);
    return text;
}

} // namespace sonalis
