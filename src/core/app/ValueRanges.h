#pragma once
// The range and step of every value the editor offers, in the unit the user
// reads (dB, Hz, ms, Q), and the one reader of typed numbers. Pages, the
// model's limits and the filter-text reader all take their ranges from here.
#include "dsp/PlayedDesign.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sonalis {

// `minimum` .. `maximum` in steps of `step`; both ends lie on the grid of
// steps counted from zero. A step is a whole number or a tenth.
struct ValueRange {
    double minimum = 0.0;
    double maximum = 0.0;
    double step = 1.0;
    // Above 1: a notch of the mouse wheel multiplies the value by this (a frequency moves by a
    // fraction of an octave, a Q by a ratio), and Ctrl with an arrow key by its fourth power;
    // at least one step either way. 0: the wheel moves one step.
    double ratio = 0.0;

    // Digits after the decimal point a value of the range is shown with.
    constexpr int Decimals() const { return step < 1.0 ? 1 : 0; }
    // Step indices counted from zero (value = index * step).
    std::int64_t MinIndex() const;
    std::int64_t MaxIndex() const;
    // The index nearest to `value` (halves away from zero), limited to the range;
    // NaN reads as 0 (limited).
    std::int64_t IndexOf(double value) const;
    // The value of an index, exact to the decimal (a tenth divides, so 43 is 4.3 itself).
    double ValueOf(std::int64_t index) const;
    // The nearest value on the grid, limited to the range.
    double Nearest(double value) const { return ValueOf(IndexOf(value)); }
    bool Contains(double value) const { return value >= minimum && value <= maximum; }
};

// ---- equalizing input ----
inline constexpr ValueRange kInputFilterGainRange{-20.0, 20.0, 0.1}; // bands and tone, dB
inline constexpr ValueRange kInputGainRange{-20.0, 20.0, 0.1};
inline constexpr ValueRange kPreampRange{-60.0, 0.0, 1.0};
inline constexpr ValueRange kPowerampRange{0.0, 3.0, 1.0}; // steps
inline constexpr ValueRange kLineInRange{-60.0, 0.0, 1.0};
inline constexpr ValueRange kSuppressionRange{-21.0, 0.0, 3.0};      // dB, -3 dB per stored step
inline constexpr ValueRange kGainDetectionRange{0.0, 10.0, 1.0};     // "Level"
inline constexpr ValueRange kThresholdRange{-120.0, 0.0, 0.1};       // PONE, lower and expander limit, dB
inline constexpr ValueRange kCompressorGainRange{-120.0, 40.0, 0.1}; // gain and expander factor, dB
// A 48th of an octave per wheel notch, a 12th with Ctrl and an arrow key.
inline constexpr double kOctaveFraction48 = 1.0145453349375237; // 2^(1/48)
// A Q moves by 1/24 of a doubling per notch, 1/6 with Ctrl and an arrow.
inline constexpr double kQualityRatio = 1.0293022366434921; // 2^(1/24)
inline constexpr ValueRange kCompressorCrossoverRange{20.0, 600.0, 1.0, kOctaveFraction48};
inline constexpr ValueRange kCompressorTimeRange{0.0, 20000.0, 1.0}; // attack and release, ms

// ---- equalizing output ----
inline constexpr ValueRange kFilterFrequencyRange{20.0, 20000.0, 1.0, kOctaveFraction48};
inline constexpr ValueRange kFilterGainRange{-18.0, 18.0, 0.1};
inline constexpr ValueRange kFilterQualityRange{0.1, 20.0, 0.1, kQualityRatio};
inline constexpr ValueRange kVolumeRange{-6.0, 18.0, 0.1};
inline constexpr ValueRange kChannelDelayRange{0.0, 2.0, 0.1}; // ms
inline constexpr ValueRange kCrossoverFrequencyRange{20.0, 20000.0, 1.0, kOctaveFraction48};
// Where those play: crossovers are designed for 44.1 kHz and run at 49.5 kHz. A frequency typed
// as played is stored as the whole design frequency that plays nearest to it.
inline constexpr ValueRange kCrossoverPlayedRange{
    PlayedWholeHz(kCrossoverFrequencyRange.minimum, Transform::Bilinear, DesignUse::Crossover),
    PlayedWholeHz(kCrossoverFrequencyRange.maximum, Transform::Bilinear, DesignUse::Crossover), 1.0,
    kOctaveFraction48};
inline constexpr ValueRange kLimiterGainRange{-20.0, 0.0, 0.1};
inline constexpr ValueRange kLimiterLevelRange{-40.0, 0.0, 0.1}; // activate and deactivate level
inline constexpr ValueRange kLimiterTimeRange{0.0, 200.0, 1.0};  // attack and release, ms

// ---- measurement (sweep) ----
inline constexpr ValueRange kSweepLevelRange{-60.0, -3.0, 0.1};         // dBFS: never louder than -3
inline constexpr ValueRange kSweepLengthExponentRange{16.0, 20.0, 1.0}; // 2^N samples
inline constexpr ValueRange kSweepRepeatsRange{1.0, 8.0, 1.0};          // sweeps averaged

// ---- output group ----
inline constexpr ValueRange kOutputGainRange{-6.0, 18.0, 0.1};
inline constexpr ValueRange kOutputDelayRange{0.0, 6.0, 0.1}; // ms

// ---- channel config ----
inline constexpr ValueRange kSurroundModeRange{0.0, 2.0, 1.0};
inline constexpr ValueRange kRoomSizeRange{0.0, 4.0, 1.0};
// The lowest value is minus infinity (shown as "-Inf.").
inline constexpr ValueRange kDecoderGainRange{-30.0, 0.0, 0.1};
inline constexpr ValueRange kSurroundDelayRange{0.0, 150.0, 1.0}; // delays 1 and 2 and the turn-off delay, ms

// A typed number as the editor reads it: surrounding blanks, an optional sign,
// digits with at most one decimal point ("." or ","), rounded to the nearest
// step (halves away from zero) and limited to the range. Where the value has
// a floor text ("-Inf."), that text, or "-inf" (any case, the point optional),
// reads as the lowest value. Anything else (letters, units, exponents, an
// empty text) is not a number: nullopt, and the caller keeps what it had.
std::optional<double> ReadTypedValue(std::string_view text, const ValueRange& range,
                                     std::string_view floorText = {});

// The text a value is shown with: the nearest step of the range, with the
// range's decimals ("." as the point, never "-0.0"); the floor text for the lowest value.
std::string FormatValue(double value, const ValueRange& range, std::string_view floorText = {});

} // namespace sonalis
