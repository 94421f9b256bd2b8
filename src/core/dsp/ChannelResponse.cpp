/*
 * Works out how an output channel responds on a grid of frequencies, as a complex gain h and the
 * product ht of gain and complex delay, and turns those pairs into dB, degrees and milliseconds. A
 * grid has to be assigned first, since the passes read its precomputed per-point values. Chain,
 * channel and kept responses all go through one pass that applies the sections, then the gain,
 * then a delay or an already finished response. CKeptResponse carries the shared chain and the
 * delay from call to call, keyed by grid stamp, delay and words.
 */
#include "dsp/ChannelResponse.h"

#include "dsp/CurveKernels.h"
#include "dsp/ResponseCurve.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <numbers>

namespace sonalis {

namespace {

// Points handed to the vector loops at a time: their buffers live on the stack.
constexpr std::size_t kBlock = 256;
using kernels::kDbPerNeper;
constexpr double kMsPerSample = 1000.0 / kCurveSampleRate;

// Plain complex products: std::complex's operator* checks for infinities and NaNs through a
// library call at every product, which would cost more than the sections themselves.
inline Complex Mul(Complex a, Complex b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// (h, ht) followed by (h2, ht2): the product rule for the complex delay.
inline void Follow(Complex& h, Complex& ht, Complex h2, Complex ht2) {
    // ht goes first because it needs the old h: with ht = h t the product is h h2 (t + t2), so the
    // delays of sections in a row add up.
    ht = Mul(ht, h2) + Mul(h, ht2);
    h = Mul(h, h2);
}

// Numerator and denominator are both multiplied by e^(jw), which cancels in the quotient. The
// numerator becomes (b0 + b2) cos w + b1 + j (b0 - b2) sin w, and the denominator has the same
// form with 1, a1, a2, so no terms in 2w are needed.
kernels::TurnedSection TurnedOf(const BiquadCoefficients& words) {
    const BiquadValues c = ValuesOf(words);
    return {c.b0 + c.b2, c.b1, c.b0 - c.b2, 1.0 + c.a2, c.a1, 1.0 - c.a2};
}

// The response of the sections, then a gain and a delay of `delay` samples, or the gain and the
// response `then` when given, in one pass over the points.
void PlayedChain(const CResponseGrid& grid, std::span<const BiquadCoefficients> sections, double gain,
                 double delay, std::span<Complex> h, std::span<Complex> ht,
                 const CKeptResponse* then = nullptr) {
    const std::size_t n = grid.size();
    assert(h.size() >= n && ht.size() >= n);
    assert(then == nullptr || (then->h().size() >= n && then->ht().size() >= n));
    constexpr std::size_t kMaxSections = kernels::kMaxChainSections;
    kernels::TurnedSection turned[kMaxSections];
    // The test for first == 0 lets an empty chain through once with count 0, so its gain and delay
    // or kept response still apply.
    for (std::size_t first = 0; first == 0 || first < sections.size(); first += kMaxSections) {
        // Longer chains than any channel has are taken a part at a time, the gain and delay
        // with the last part.
        const std::size_t count = std::min(kMaxSections, sections.size() - first);
        const bool last = first + count >= sections.size();
        for (std::size_t s = 0; s < count; ++s)
            turned[s] = TurnedOf(sections[first + s]);
        // Parts before the last get neutral values; otherwise a chain of two parts would have its
        // gain squared and its delay doubled.
        const double partGain = last ? gain : 1.0, partDelay = last ? delay : 0.0;
        const CKeptResponse* partThen = last ? then : nullptr;
        const auto thenH = [&](std::size_t at) {
            return partThen != nullptr ? reinterpret_cast<const double*>(partThen->h().data() + at) : nullptr;
        };
        const auto thenHt = [&](std::size_t at) {
            return partThen != nullptr ? reinterpret_cast<const double*>(partThen->ht().data() + at)
                                       : nullptr;
        };
        // The first part overwrites h and ht, so callers need not clear them; later parts multiply
        // into what it left.
        if (first == 0) {
            kernels::PlayedChain(turned, count, grid.halfSin2(), grid.s1(), grid.w(), n, partGain, partDelay,
                                 reinterpret_cast<double*>(h.data()), reinterpret_cast<double*>(ht.data()),
                                 thenH(0), thenHt(0));
            continue;
        }
        for (std::size_t base = 0; base < n; base += kBlock) {
            const std::size_t m = std::min(kBlock, n - base);
            Complex value[kBlock], times[kBlock];
            kernels::PlayedChain(turned, count, grid.halfSin2() + base, grid.s1() + base, grid.w() + base, m,
                                 partGain, partDelay, reinterpret_cast<double*>(value),
                                 reinterpret_cast<double*>(times), thenH(base), thenHt(base));
            // A further part of a long chain: the product rule again.
            for (std::size_t j = 0; j < m; ++j)
                Follow(h[base + j], ht[base + j], value[j], times[j]);
        }
    }
}

} // namespace

std::vector<double> LogSpacedHz(std::size_t count, double first, double last) {
    std::vector<double> hz(count);
    if (count == 0)
        return hz;
    // A single frequency divides by 1 instead of 0, which gives hz[0] = first.
    const double steps = static_cast<double>(count > 1 ? count - 1 : 1);
    for (std::size_t k = 0; k < count; ++k)
        hz[k] = first * std::pow(last / first, static_cast<double>(k) / steps);
    // pow may round the last point slightly off, so both ends are set outright.
    hz.front() = first;
    if (count > 1)
        hz.back() = last;
    return hz;
}

void CResponseGrid::Assign(std::span<const double> hz) {
    static std::atomic<std::uint64_t> lastStamp{0};
    // Counting starts at 1 and every assignment takes a new number, even for the same frequencies,
    // so a kept response is then worked out again.
    stamp_ = ++lastStamp;
    const std::size_t n = hz.size();
    hz_.assign(hz.begin(), hz.end());
    for (auto* v : {&w_, &c1_, &s1_, &c2_, &s2_, &u_})
        v->resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        const double w = 2.0 * std::numbers::pi * hz[k] / kCurveSampleRate;
        w_[k] = w;
        c1_[k] = std::cos(w);
        s1_[k] = std::sin(w);
        c2_[k] = std::cos(2.0 * w);
        s2_[k] = std::sin(2.0 * w);
        // At 20 Hz w is about 0.00254 and cos w about 0.9999968, so 1 - cos w would lose five or
        // so digits; squaring the half-angle sine keeps them.
        const double half = std::sin(0.5 * w);
        u_[k] = half * half;
    }
}

void ChainResponse(const CResponseGrid& grid, std::span<const BiquadCoefficients> sections,
                   std::span<Complex> h, std::span<Complex> ht) {
    PlayedChain(grid, sections, 1.0, 0.0, h, ht);
}

namespace {

// Nothing plays: zero, and true; or false.
bool Silent(const ChannelPlayback& playback, std::size_t n, std::span<Complex> h, std::span<Complex> ht) {
    assert(h.size() >= n && ht.size() >= n);
    if (!playback.muted)
        return false;
    // Both arrays are cleared, so a muted channel adds nothing to a sum, in gain or in delay.
    std::fill_n(h.begin(), n, Complex{});
    std::fill_n(ht.begin(), n, Complex{});
    return true;
}

double GainOf(const ChannelPlayback& playback) {
    // For example, code 0x00800000 gives 0.5, or -0.5 when inverted.
    return static_cast<double>(playback.gainCode) * 0x1p-24 * (playback.inverted ? -1.0 : 1.0);
}

} // namespace

void ChannelResponse(const CResponseGrid& grid, std::span<const BiquadCoefficients> sections,
                     const ChannelPlayback& playback, std::span<Complex> h, std::span<Complex> ht) {
    if (Silent(playback, grid.size(), h, ht))
        return;
    PlayedChain(grid, sections, GainOf(playback), static_cast<double>(playback.delaySamples), h, ht);
}

void CKeptResponse::Update(const CResponseGrid& grid, std::span<const BiquadCoefficients> sections,
                           std::uint32_t delaySamples) {
    // The four-iterator std::equal also compares lengths, so adding or removing a section counts
    // as a change.
    if (grid_ == grid.stamp() && delay_ == delaySamples &&
        std::equal(sections.begin(), sections.end(), sections_.begin(), sections_.end()))
        return;
    grid_ = grid.stamp();
    delay_ = delaySamples;
    sections_.assign(sections.begin(), sections.end());
    h_.resize(grid.size());
    ht_.resize(grid.size());
    PlayedChain(grid, sections, 1.0, static_cast<double>(delaySamples), h_, ht_);
}

void ChannelResponse(const CResponseGrid& grid, std::span<const BiquadCoefficients> before,
                     std::span<const BiquadCoefficients> sections, const ChannelPlayback& playback,
                     CKeptResponse& kept, std::span<Complex> h, std::span<Complex> ht) {
    if (Silent(playback, grid.size(), h, ht))
        return;
    // With nothing to keep the plain pass costs least.
    if (before.empty() && playback.delaySamples == 0) {
        PlayedChain(grid, sections, GainOf(playback), 0.0, h, ht);
        return;
    }
    // Gain and polarity stay out of the kept response, so changing them does not rebuild it. The
    // delay is already inside, hence the 0.0 in the pass below.
    kept.Update(grid, before, playback.delaySamples);
    PlayedChain(grid, sections, GainOf(playback), 0.0, h, ht, &kept);
}

void MultiplyResponse(std::span<Complex> h, std::span<Complex> ht, std::span<const Complex> h2,
                      std::span<const Complex> ht2) {
    const std::size_t n = std::min({h.size(), ht.size(), h2.size(), ht2.size()});
    for (std::size_t k = 0; k < n; ++k)
        Follow(h[k], ht[k], h2[k], ht2[k]);
}

// The sums accumulate, so they must start at zero. Two equal channels delayed by 0 and 10 samples
// give h = 2 and ht = 10 at 0 Hz, a group delay of 5 samples.
void AddResponse(std::span<Complex> sumH, std::span<Complex> sumHt, std::span<const Complex> h,
                 std::span<const Complex> ht) {
    const std::size_t n = std::min({sumH.size(), sumHt.size(), h.size(), ht.size()});
    for (std::size_t k = 0; k < n; ++k) {
        sumH[k] += h[k];
        sumHt[k] += ht[k];
    }
}

namespace {
// The standard lets an array of std::complex<double> be read as real, imaginary pairs of doubles;
// the counts passed along with it are complex points.
const double* Doubles(std::span<const Complex> z) {
    return reinterpret_cast<const double*>(z.data());
}
} // namespace

void MagnitudeDb(std::span<const Complex> h, std::span<double> db) {
    kernels::MagnitudeDb(Doubles(h), std::min(h.size(), db.size()), kDbPerNeper, kCurveMinDb, kCurveMaxDb,
                         db.data());
}

void PhaseDeg(std::span<const Complex> h, std::span<double> degrees) {
    kernels::PhaseDeg(Doubles(h), std::min(h.size(), degrees.size()), degrees.data());
}

void GroupDelayMs(std::span<const Complex> h, std::span<const Complex> ht, std::span<double> ms) {
    // The delay in samples is scaled to milliseconds: 495 samples at 49500 Hz are 10 ms.
    kernels::GroupDelay(Doubles(h), Doubles(ht), std::min({h.size(), ht.size(), ms.size()}), kMsPerSample,
                        ms.data());
}

} // namespace sonalis
