#pragma once
// Filter design: turns one filter record into the five fixed-point words the
// amplifier runs. Three discretisations share one interface.
#include "dsp/BiquadCoefficients.h"
#include "dsp/FilterRecords.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace sonalis {

inline constexpr std::string_view kUnstableFilterWarning =
    "Your filter settings would lead to a instable filter.\r\nPlease change the parameters.";

// Called (modally, by the GUI) when a design leaves the number range; tests use a recorder.
using WarningHandler = std::function<void(std::string_view message)>;

// While one of these exists on a thread, the generators' warnings raised on
// that thread wait; they reach their handlers when the outermost one ends.
// Whoever holds a lock around designs keeps one alive for as long, so a modal
// warning box never runs (with its own event loop) under that lock.
class WarningDeferral {
public:
    WarningDeferral();
    ~WarningDeferral();
    WarningDeferral(const WarningDeferral&) = delete;
    WarningDeferral& operator=(const WarningDeferral&) = delete;
};

// A Q the designs can work with: finite and above zero. Zero (also a tiny
// value that rounds to zero in single precision) would divide by zero and come
// out as a record of zero words, a silent mute.
bool IsDesignableQuality(float quality);

// Shared conversion of the five scaled values (b0/8, b1/8, b2/8, a1/2, a2/2) into Q31 words.
// Stops at the first value outside [-1, 1): that word becomes 0, later words keep their content.
bool quantizeCoefficients(const double scaled[5], BiquadCoefficients& out);

// The three discretisations, in the order the design list shows them ("BZT", "MZT", "BZT/MZT").
enum class Transform : std::uint8_t { Bilinear, MatchedZ, Mixed };
inline constexpr int kTransformCount = 3;
// The transform at a list position; nothing outside the three.
constexpr std::optional<Transform> TransformAt(int index) {
    if (index < 0 || index >= kTransformCount)
        return std::nullopt;
    return static_cast<Transform>(index);
}

class ICoefficientGenerator {
public:
    virtual ~ICoefficientGenerator() = default;
    // A crossover section from its record: its pass mode and frequency. The frequency
    // is read as a signed 16-bit number, as the amplifier's tuning data always has.
    virtual bool designCrossover(const CrossoverParams& crossover, BiquadCoefficients& out) = 0;
    // A shelf or peak filter from its record: kind, frequency (signed, as above), gain and Q.
    // Kinds other than shelf and peak are not designed: `out` stays as it was, false.
    virtual bool designEq(const FilterParams& filter, BiquadCoefficients& out) = 0;

    void setWarningHandler(WarningHandler handler) { warningHandler_ = std::move(handler); }
    bool warnUnstable() const { return warnUnstable_ != 0; }

protected:
    // Quantises and raises the once-per-generator warning on failure.
    bool finish(const double scaled[5], BiquadCoefficients& out);
    // A record that cannot be designed (a Q outside the designable range):
    // five zero words and the same once-per-generator warning.
    bool refuse(BiquadCoefficients& out);
    void warnOnce();

    std::uint8_t warnUnstable_ = 1;
    WarningHandler warningHandler_;
};

class BilinearGenerator : public ICoefficientGenerator {
public:
    bool designCrossover(const CrossoverParams& crossover, BiquadCoefficients& out) override;
    bool designEq(const FilterParams& filter, BiquadCoefficients& out) override;
};

class MatchedZGenerator : public ICoefficientGenerator {
public:
    bool designCrossover(const CrossoverParams& crossover, BiquadCoefficients& out) override;
    bool designEq(const FilterParams& filter, BiquadCoefficients& out) override;
};

class MixedGenerator : public ICoefficientGenerator {
public:
    bool designCrossover(const CrossoverParams& crossover, BiquadCoefficients& out) override;
    bool designEq(const FilterParams& filter, BiquadCoefficients& out) override;
};

// A fresh generator of `transform`, with no warning handler.
std::unique_ptr<ICoefficientGenerator> MakeGenerator(Transform transform);

} // namespace sonalis
