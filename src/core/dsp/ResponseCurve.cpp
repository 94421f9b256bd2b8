#include "dsp/ResponseCurve.h"

#include "dsp/CurveKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace sonalis {

namespace {

constexpr double kFloor = kSectionPowerFloor;
// Numerator and denominator are multiplied up over several sections so that one division and
// one logarithm serve them all. For Q31 words |N|^2 <= 24^2 and |D|^2 <= 5^2, so over 9 sections
// both products stay within [1e-270, 1e25] and their quotient within the double range.
constexpr std::size_t kSectionsPerLog = 9;
using kernels::kDbPerNeper;
// Each plotted point is held in the range the chart is set up for.
constexpr double kMinDb = -200.0;
constexpr double kMaxDb = 200.0;

// x0 e^jw + x1 + x2 e^-jw = (x0 + x2) cos w + x1 + j (x0 - x2) sin w.
struct Turned {
    double even, middle, odd;
};
struct SectionPowers {
    Turned num, den;
};

SectionPowers PowersOf(const BiquadCoefficients& c) {
    constexpr double kB = 0x1p-28; // b = word / 2^28
    constexpr double kA = 0x1p-30; // a = word / 2^30
    const double b0 = c.words[0] * kB, b1 = c.words[1] * kB, b2 = c.words[2] * kB;
    const double a1 = c.words[3] * kA, a2 = c.words[4] * kA;
    return {{b0 + b2, b1, b0 - b2}, {1.0 + a2, a1, 1.0 - a2}};
}

struct Grid {
    std::array<double, kCurvePoints> hz;
    // cos w and sin w with w = 2 pi f / 49500, for every grid point.
    alignas(64) std::array<double, kCurvePoints> cosW;
    alignas(64) std::array<double, kCurvePoints> sinW;
};

const Grid& TheGrid() {
    static const Grid grid = [] {
        Grid g{};
        const double last = static_cast<double>(kCurvePoints - 1);
        for (std::size_t k = 0; k < kCurvePoints; ++k)
            g.hz[k] = kCurveMinHz * std::pow(kCurveMaxHz / kCurveMinHz, static_cast<double>(k) / last);
        g.hz.front() = kCurveMinHz;
        g.hz.back() = kCurveMaxHz;
        for (std::size_t k = 0; k < kCurvePoints; ++k) {
            const double w = 2.0 * std::numbers::pi * g.hz[k] / kCurveSampleRate;
            g.cosW[k] = std::cos(w);
            g.sinW[k] = std::sin(w);
        }
        return g;
    }();
    return grid;
}

// The loops for baseline x86-64 (two points per SSE2 vector, the C library's functions)...
namespace baseline {
#define CURVE_LANES 2
using Pair = double __attribute__((vector_size(16)));
inline Pair CurveLog(Pair x) {
    for (int j = 0; j < CURVE_LANES; ++j)
        x[j] = std::log(x[j]);
    return x;
}
inline Pair CurveAtan2(Pair y, Pair x) {
    for (int j = 0; j < CURVE_LANES; ++j)
        y[j] = std::atan2(y[j], x[j]);
    return y;
}
inline Pair CurveSin(Pair x) {
    for (int j = 0; j < CURVE_LANES; ++j)
        x[j] = std::sin(x[j]);
    return x;
}
inline Pair CurveCos(Pair x) {
    for (int j = 0; j < CURVE_LANES; ++j)
        x[j] = std::cos(x[j]);
    return x;
}
#define CURVE_LOG CurveLog
#define CURVE_ATAN2 CurveAtan2
#define CURVE_SIN CurveSin
#define CURVE_COS CurveCos
#include "dsp/ResponseKernel.inc"
#undef CURVE_COS
#undef CURVE_SIN
#undef CURVE_ATAN2
#undef CURVE_LOG
#undef CURVE_LANES
} // namespace baseline

// GCC on x86-64 builds the AVX2 copy alongside; other compilers build the baseline only.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define SONALIS_CURVE_AVX2 1
// ...and for processors with AVX2 and FMA (four points per vector, the C library's vector functions).
#pragma GCC push_options
#pragma GCC target("avx2,fma")
using Quad = double __attribute__((vector_size(32)));
extern "C" Quad _ZGVdN4v_log(Quad);
extern "C" Quad _ZGVdN4vv_atan2(Quad, Quad);
extern "C" Quad _ZGVdN4v_sin(Quad);
extern "C" Quad _ZGVdN4v_cos(Quad);
namespace avx2 {
#define CURVE_LANES 4
#define CURVE_LOG _ZGVdN4v_log
#define CURVE_ATAN2 _ZGVdN4vv_atan2
#define CURVE_SIN _ZGVdN4v_sin
#define CURVE_COS _ZGVdN4v_cos
#include "dsp/ResponseKernel.inc"
#undef CURVE_COS
#undef CURVE_SIN
#undef CURVE_ATAN2
#undef CURVE_LOG
#undef CURVE_LANES
} // namespace avx2
#pragma GCC pop_options
#endif

bool HasAvx2() {
#ifdef SONALIS_CURVE_AVX2
    static const bool yes = [] {
        __builtin_cpu_init(); // may run before the C library's own start-up has asked
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    return yes;
#else
    return false;
#endif
}

#ifdef SONALIS_CURVE_AVX2
bool UseAvx2(CurveKernel kernel) {
    return kernel == CurveKernel::Best && HasAvx2();
}
#endif

// Sections taken in one pass over a block of points: batches of kSectionsPerLog whose ratios
// share one logarithm. Longer chains (only tests build them) are summed pass by pass.
constexpr std::size_t kBatchesPerPass = 4;
constexpr std::size_t kSectionsPerPass = kBatchesPerPass * kSectionsPerLog;
// Points taken at a time (the whole plot grid): the ratios of a block live on the stack.
constexpr std::size_t kBlock = kCurvePoints;

void Ratios([[maybe_unused]] CurveKernel kernel, const SectionPowers* batch, std::size_t count,
            const double* cosW, const double* sinW, std::size_t n, double* ratio) {
#ifdef SONALIS_CURVE_AVX2
    if (UseAvx2(kernel)) {
        avx2::Ratios(batch, count, cosW, sinW, n, ratio);
        return;
    }
#endif
    baseline::Ratios(batch, count, cosW, sinW, n, ratio);
}

void Decibels([[maybe_unused]] CurveKernel kernel, const double* const* rows, std::size_t batches,
              std::size_t n, double* out) {
#ifdef SONALIS_CURVE_AVX2
    if (UseAvx2(kernel)) {
        avx2::Decibels(rows, batches, n, out);
        return;
    }
#endif
    baseline::Decibels(rows, batches, n, out);
}

// out = the summed dB of at most kSectionsPerPass sections at n <= kBlock points.
void Pass(CurveKernel kernel, std::span<const BiquadCoefficients> sections, const double* cosW,
          const double* sinW, std::size_t n, double* out) {
    alignas(64) double ratios[kBatchesPerPass][kBlock];
    const double* rows[kBatchesPerPass];
    std::array<SectionPowers, kSectionsPerLog> batch;
    std::size_t batches = 0;
    for (std::size_t first = 0; batches == 0 || first < sections.size(); first += kSectionsPerLog) {
        const std::size_t count = std::min(kSectionsPerLog, sections.size() - first);
        for (std::size_t i = 0; i < count; ++i)
            batch[i] = PowersOf(sections[first + i]);
        Ratios(kernel, batch.data(), count, cosW, sinW, n, ratios[batches]);
        rows[batches] = ratios[batches];
        ++batches;
    }
    Decibels(kernel, rows, batches, n, out);
}

void AddCurves([[maybe_unused]] CurveKernel kernel, const double* const* curves, std::size_t count,
               double* out) {
#ifdef SONALIS_CURVE_AVX2
    if (UseAvx2(kernel)) {
        avx2::AddCurves(curves, count, kCurvePoints, out);
        return;
    }
#endif
    baseline::AddCurves(curves, count, kCurvePoints, out);
}

void Clamp(ResponseCurve& out) {
    for (double& db : out.gainDb)
        db = std::clamp(db, kMinDb, kMaxDb);
}

} // namespace

namespace kernels {

// Each call goes to the AVX2 copy where the processor has it, else to the baseline one.
#ifdef SONALIS_CURVE_AVX2
#define SONALIS_DISPATCH(call)                                                                               \
    do {                                                                                                     \
        if (HasAvx2())                                                                                       \
            avx2::call;                                                                                      \
        else                                                                                                 \
            baseline::call;                                                                                  \
    } while (false)
#else
#define SONALIS_DISPATCH(call) baseline::call
#endif

void PlayedChain(const TurnedSection* sections, std::size_t count, const double* halfSin2, const double* sinW,
                 const double* w, std::size_t n, double gain, double delay, double* h, double* ht,
                 const double* thenH, const double* thenHt) {
    SONALIS_DISPATCH(PlayedChain(sections, count, halfSin2, sinW, w, n, gain, delay, h, ht, thenH, thenHt));
}

void MagnitudeDb(const double* h, std::size_t n, double scale, double lowest, double highest, double* out) {
    SONALIS_DISPATCH(MagnitudeDb(h, n, scale, lowest, highest, out));
}

void PhaseDeg(const double* h, std::size_t n, double* out) {
    SONALIS_DISPATCH(PhaseDeg(h, n, out));
}

void GroupDelay(const double* h, const double* ht, std::size_t n, double scale, double* out) {
    SONALIS_DISPATCH(GroupDelay(h, ht, n, scale, out));
}

#undef SONALIS_DISPATCH

} // namespace kernels

const std::array<double, kCurvePoints>& CurveFrequencies() {
    return TheGrid().hz;
}

bool CurveKernelIsVectorised() {
    return HasAvx2();
}

void SectionsGainDb(std::span<const BiquadCoefficients> sections, const double* cosW, const double* sinW,
                    std::size_t n, double* db, bool add, CurveKernel kernel) {
    for (std::size_t base = 0; base < n; base += kBlock) {
        const std::size_t m = std::min(kBlock, n - base);
        for (std::size_t first = 0; first == 0 || first < sections.size(); first += kSectionsPerPass) {
            const auto part = sections.subspan(first, std::min(kSectionsPerPass, sections.size() - first));
            if (first == 0 && !add) {
                Pass(kernel, part, cosW + base, sinW + base, m, db + base);
                continue;
            }
            alignas(64) double more[kBlock];
            Pass(kernel, part, cosW + base, sinW + base, m, more);
            for (std::size_t j = 0; j < m; ++j)
                db[base + j] += more[j];
        }
    }
}

void ComputeResponse(std::span<const BiquadCoefficients> sections, ResponseCurve& out, CurveKernel kernel) {
    const Grid& g = TheGrid();
    out.frequencyHz = g.hz;
    SectionsGainDb(sections, g.cosW.data(), g.sinW.data(), kCurvePoints, out.gainDb.data(), false, kernel);
    Clamp(out);
}

namespace {

void SectionCurve(CurveKernel kernel, const BiquadCoefficients& section,
                  std::array<double, kCurvePoints>& db) {
    const Grid& g = TheGrid();
    SectionsGainDb({&section, 1}, g.cosW.data(), g.sinW.data(), kCurvePoints, db.data(), false, kernel);
}

} // namespace

void CResponseCache::Compute(std::span<const BiquadCoefficients> sections, ResponseCurve& out,
                             CurveKernel kernel) {
    std::size_t changed = 0;
    std::size_t differing = 0;
    if (sections.size() == words_.size()) {
        for (std::size_t i = 0; i < sections.size(); ++i) {
            if (!(sections[i] == words_[i])) {
                changed = i;
                ++differing;
            }
        }
    } else {
        differing = sections.size() + 1;
    }
    words_.assign(sections.begin(), sections.end());
    // Several sections at once (a whole chain shown, another channel), or a chain longer than
    // any of the program's: one pass over all.
    if (differing > 1 || sections.empty() || sections.size() > kMaxCachedSections) {
        perSection_.clear();
        othersOf_ = kNone;
        ComputeResponse(sections, out, kernel);
        return;
    }
    // One section at a time (a slider): each section's own curve is kept, only the changed one
    // is evaluated again and added to the kept sum of the others.
    out.frequencyHz = TheGrid().hz;
    if (perSection_.size() != sections.size()) {
        perSection_.resize(sections.size());
        for (std::size_t i = 0; i < sections.size(); ++i)
            SectionCurve(kernel, sections[i], perSection_[i]);
        othersOf_ = kNone;
    } else if (differing == 1) {
        SectionCurve(kernel, sections[changed], perSection_[changed]);
    }
    if (differing == 0 && othersOf_ != kNone)
        changed = othersOf_;
    if (othersOf_ != changed) {
        std::array<const double*, kMaxCachedSections> curves;
        std::size_t n = 0;
        for (std::size_t i = 0; i < perSection_.size(); ++i)
            if (i != changed)
                curves[n++] = perSection_[i].data();
        AddCurves(kernel, curves.data(), n, others_.data());
        othersOf_ = changed;
    }
    const double* both[] = {others_.data(), perSection_[changed].data()};
    AddCurves(kernel, both, 2, out.gainDb.data());
    Clamp(out);
}

} // namespace sonalis
