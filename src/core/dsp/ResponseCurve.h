#pragma once
// Magnitude response of a chain of stored biquads, evaluated from the very
// fixed-point words the amplifier receives.
#include "dsp/BiquadCoefficients.h"

#include <array>
#include <cstddef>
#include <span>
#include <type_traits>
#include <vector>

namespace sonalis {

inline constexpr std::size_t kCurvePoints = 1000;
inline constexpr double kCurveMinHz = 20.0;
inline constexpr double kCurveMaxHz = 20000.0;
inline constexpr double kCurveSampleRate = 49500.0;
// Every plotted level is held in this range (a degenerate record or a muted channel reaches it).
inline constexpr double kCurveMinDb = -200.0;
inline constexpr double kCurveMaxDb = 200.0;

struct ResponseCurve {
    std::array<double, kCurvePoints> frequencyHz{}; // log-spaced 20 Hz .. 20 kHz
    std::array<double, kCurvePoints> gainDb{};      // summed gain, fractional dB
};

// The fixed log-spaced grid (first point 20 Hz, last 20000 Hz).
const std::array<double, kCurvePoints>& CurveFrequencies();

// The code that evaluates curves: the fastest this processor runs (vectors of four points
// with AVX2 and FMA), or the one every x86-64 runs. Both give the same curve to far
// better than 1e-6 dB; tests compare them.
enum class CurveKernel { Best, Baseline };
// True when Best uses the AVX2 code on this processor.
bool CurveKernelIsVectorised();

// |N|^2 and |D|^2 of each section are floored at 1e-30 (|N|, |D| of 1e-15) wherever a magnitude
// of stored sections is worked out (plot, prediction, auto EQ fit). A stored record can be
// degenerate (a design that failed half way leaves zeroed words, a file can hold anything): an
// exact zero would otherwise give -inf, +inf or NaN (0/0), which the chart cannot scale. With
// the floor a vanishing numerator reads as a very deep notch, a vanishing denominator as a very
// high peak, and a zero sitting on a pole cancels to 0 dB. Q31 words never produce a non-zero
// magnitude anywhere near the floor, so real filters are unaffected.
inline constexpr double kSectionPowerFloor = 1e-30;

// The one magnitude evaluator of stored sections: the summed gain in dB of `sections` in a row
// at n points given as cos w and sin w (w = 2 pi f / 49500; CResponseGrid's c1 and s1), written
// to `db` or, with `add`, added onto it. The plot and the prediction of a measurement evaluate
// here, with the floor above.
void SectionsGainDb(std::span<const BiquadCoefficients> sections, const double* cosW, const double* sinW,
                    std::size_t n, double* db, bool add = false, CurveKernel kernel = CurveKernel::Best);

// Computes the summed response of the sections into `out`, in fractional dB at 49.5 kHz.
// Every point is finite and held within [-200, 200] dB, whatever the stored words are
// (a failed design or a settings file can leave degenerate records).
void ComputeResponse(std::span<const BiquadCoefficients> sections, ResponseCurve& out,
                     CurveKernel kernel = CurveKernel::Best);

// The same for a chain that changes one section at a time, as a slider drags one filter:
// the curve of each section is kept, so a step evaluates only the section that changed
// and adds up the kept curves. Any other change is computed whole.
class CResponseCache {
public:
    void Compute(std::span<const BiquadCoefficients> sections, ResponseCurve& out,
                 CurveKernel kernel = CurveKernel::Best);

private:
    static constexpr std::size_t kMaxCachedSections = 16; // the longest chain is 13 sections
    static constexpr std::size_t kNone = ~std::size_t{0};
    std::vector<BiquadCoefficients> words_;
    std::vector<std::array<double, kCurvePoints>> perSection_; // dB; empty when not kept
    std::array<double, kCurvePoints> others_{};                // dB of all sections but othersOf_
    std::size_t othersOf_ = kNone;
};

// A chain's magnitude curve as a sink receives it: a curve at hand, or one the model works out
// only when the sink first reads it. The plot draws the chains as played from the block itself,
// so an edit it hears of costs no magnitude curve it would not draw.
class CurveOnRequest {
public:
    CurveOnRequest(const ResponseCurve& ready) : curve_(&ready) {}
    // `work` computes the curve and returns it; it is called at most once, during get().
    template <typename F>
    requires std::is_invocable_r_v<const ResponseCurve&, F&>
    explicit CurveOnRequest(F& work)
        : work_(&work), compute_([](void* w) -> const ResponseCurve& { return (*static_cast<F*>(w))(); }) {}
    CurveOnRequest(const CurveOnRequest&) = delete;
    CurveOnRequest& operator=(const CurveOnRequest&) = delete;

    const ResponseCurve& get() const {
        if (curve_ == nullptr)
            curve_ = &compute_(work_);
        return *curve_;
    }

private:
    mutable const ResponseCurve* curve_ = nullptr;
    void* work_ = nullptr;
    const ResponseCurve& (*compute_)(void*) = nullptr;
};

// Where the curve goes (the plot window's chart; a recorder in tests).
class ICurveSink {
public:
    virtual ~ICurveSink() = default;
    enum class Chain { Input, Output };
    virtual void ShowResponse(Chain chain, const CurveOnRequest& curve) = 0;
};

} // namespace sonalis
