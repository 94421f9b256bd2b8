#include "dsp/ChannelResponse.h"

#include "dsp/CurveKernels.h"
#include "dsp/ResponseCurve.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace sonalis {

namespace {

// A degenerate stored record (zeroed words, a pole on the unit circle) must give a level the plot
// can place, never an infinity or a NaN: a chain whose denominator leaves the double range reads
// as +200 dB.
constexpr double kHighest = 1e10;
// Points handed to the vector loops at a time: their buffers live on the stack.
constexpr std::size_t kBlock = 256;
constexpr double kDbPerNeper = 10.0 / std::numbers::ln10; // 10 log10(x) = kDbPerNeper ln(x)
constexpr double kMsPerSample = 1000.0 / kCurveSampleRate;

// Plain complex products: std::complex's operator* checks for infinities and NaNs through a
// library call at every product, which would cost more than the sections themselves.
inline Complex Mul(Complex a, Complex b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

kernels::TurnedSection TurnedOf(const BiquadCoefficients& words) {
    const BiquadValues c = ValuesOf(words);
    return {c.b0 + c.b2, c.b1, c.b0 - c.b2, 1.0 + c.a2, c.a1, 1.0 - c.a2};
}

// The response of the sections, then a gain and a delay of `delay` samples, in one pass over
// the points.
void PlayedChain(const CResponseGrid& grid, std::span<const BiquadCoefficients> sections, double gain,
                 double delay, std::span<Complex> h, std::span<Complex> ht) {
    const std::size_t n = grid.size();
    assert(h.size() >= n && ht.size() >= n);
    constexpr std::size_t kMaxSections = kernels::kMaxChainSections;
    kernels::TurnedSection turned[kMaxSections];
    for (std::size_t first = 0; first == 0 || first < sections.size(); first += kMaxSections) {
        // Longer chains than any channel has are taken a part at a time.
        const std::size_t count = std::min(kMaxSections, sections.size() - first);
        const bool last = first + count >= sections.size();
        for (std::size_t s = 0; s < count; ++s)
            turned[s] = TurnedOf(sections[first + s]);
        for (std::size_t base = 0; base < n; base += kBlock) {
            const std::size_t m = std::min(kBlock, n - base);
            double hr[kBlock], hi[kBlock], tr[kBlock], ti[kBlock];
            kernels::ComplexChain(turned, count, grid.c1() + base, grid.s1() + base, m, hr, hi, tr, ti);
            // A delay of D samples multiplies by e^(-jwD) and adds D to the complex delay.
            const bool shifted = last && delay != 0.0;
            double sine[kBlock], cosine[kBlock];
            if (shifted) {
                double angle[kBlock];
                for (std::size_t j = 0; j < m; ++j)
                    angle[j] = -grid.w()[base + j] * delay;
                kernels::SinCos(angle, m, sine, cosine);
            }
            for (std::size_t j = 0; j < m; ++j) {
                Complex value(hr[j], hi[j]), times(tr[j], ti[j]);
                // Only a chain of degenerate records takes D out of the double range; it reads
                // as the highest level the plot shows.
                if (!std::isfinite(value.real()) || !std::isfinite(value.imag()) ||
                    !std::isfinite(times.real()) || !std::isfinite(times.imag())) {
                    value = Complex(kHighest, 0.0);
                    times = Complex{};
                }
                const std::size_t k = base + j;
                if (first != 0) {
                    // A further part of a long chain: the product rule again.
                    times = Mul(ht[k], value) + Mul(h[k], times);
                    value = Mul(h[k], value);
                }
                if (last) {
                    const Complex shift =
                        shifted ? Complex(gain * cosine[j], gain * sine[j]) : Complex(gain, 0.0);
                    value = Mul(value, shift);
                    times = Mul(times, shift) + value * delay;
                }
                h[k] = value;
                ht[k] = times;
            }
        }
    }
}

} // namespace

std::vector<double> LogSpacedHz(std::size_t count, double first, double last) {
    std::vector<double> hz(count);
    if (count == 0)
        return hz;
    const double steps = static_cast<double>(count > 1 ? count - 1 : 1);
    for (std::size_t k = 0; k < count; ++k)
        hz[k] = first * std::pow(last / first, static_cast<double>(k) / steps);
    hz.front() = first;
    if (count > 1)
        hz.back() = last;
    return hz;
}

void CResponseGrid::Assign(std::span<const double> hz) {
    const std::size_t n = hz.size();
    hz_.assign(hz.begin(), hz.end());
    for (auto* v : {&w_, &c1_, &s1_, &c2_, &s2_})
        v->resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        const double w = 2.0 * std::numbers::pi * hz[k] / kCurveSampleRate;
        w_[k] = w;
        c1_[k] = std::cos(w);
        s1_[k] = std::sin(w);
        c2_[k] = std::cos(2.0 * w);
        s2_[k] = std::sin(2.0 * w);
    }
}

void ChainResponse(const CResponseGrid& grid, std::span<const BiquadCoefficients> sections,
                   std::span<Complex> h, std::span<Complex> ht) {
    PlayedChain(grid, sections, 1.0, 0.0, h, ht);
}

void ChannelResponse(const CResponseGrid& grid, std::span<const BiquadCoefficients> sections,
                     const ChannelPlayback& playback, std::span<Complex> h, std::span<Complex> ht) {
    const std::size_t n = grid.size();
    assert(h.size() >= n && ht.size() >= n);
    if (playback.muted) {
        std::fill_n(h.begin(), n, Complex{});
        std::fill_n(ht.begin(), n, Complex{});
        return;
    }
    const double gain = static_cast<double>(playback.gainCode) * 0x1p-24 * (playback.inverted ? -1.0 : 1.0);
    PlayedChain(grid, sections, gain, static_cast<double>(playback.delaySamples), h, ht);
}

void MultiplyResponse(std::span<Complex> h, std::span<Complex> ht, std::span<const Complex> h2,
                      std::span<const Complex> ht2) {
    const std::size_t n = std::min({h.size(), ht.size(), h2.size(), ht2.size()});
    for (std::size_t k = 0; k < n; ++k) {
        ht[k] = Mul(ht[k], h2[k]) + Mul(h[k], ht2[k]);
        h[k] = Mul(h[k], h2[k]);
    }
}

void AddResponse(std::span<Complex> sumH, std::span<Complex> sumHt, std::span<const Complex> h,
                 std::span<const Complex> ht) {
    const std::size_t n = std::min({sumH.size(), sumHt.size(), h.size(), ht.size()});
    for (std::size_t k = 0; k < n; ++k) {
        sumH[k] += h[k];
        sumHt[k] += ht[k];
    }
}

void MagnitudeDb(std::span<const Complex> h, std::span<double> db) {
    const std::size_t n = std::min(h.size(), db.size());
    for (std::size_t base = 0; base < n; base += kBlock) {
        const std::size_t m = std::min(kBlock, n - base);
        double power[kBlock], ln[kBlock];
        for (std::size_t j = 0; j < m; ++j) {
            const Complex v = h[base + j];
            power[j] = v.real() * v.real() + v.imag() * v.imag();
        }
        kernels::Log(power, m, ln);
        for (std::size_t j = 0; j < m; ++j) {
            const double value = power[j] > 0.0 ? kDbPerNeper * ln[j] : kCurveMinDb;
            db[base + j] = std::clamp(value, kCurveMinDb, kCurveMaxDb);
        }
    }
}

void PhaseDeg(std::span<const Complex> h, std::span<double> degrees) {
    const std::size_t n = std::min(h.size(), degrees.size());
    for (std::size_t base = 0; base < n; base += kBlock) {
        const std::size_t m = std::min(kBlock, n - base);
        double re[kBlock], im[kBlock], angle[kBlock];
        for (std::size_t j = 0; j < m; ++j) {
            re[j] = h[base + j].real();
            im[j] = h[base + j].imag();
        }
        kernels::Atan2(im, re, m, angle);
        for (std::size_t j = 0; j < m; ++j) {
            double value = angle[j] * (180.0 / std::numbers::pi);
            if (value <= -180.0)
                value += 360.0; // -180 and +180 are one phase; the range is (-180, 180]
            degrees[base + j] = value;
        }
    }
}

void GroupDelayMs(std::span<const Complex> h, std::span<const Complex> ht, std::span<double> ms) {
    const std::size_t n = std::min({h.size(), ht.size(), ms.size()});
    for (std::size_t k = 0; k < n; ++k) {
        const double power = std::norm(h[k]);
        // Re(ht / h) = Re(ht conj(h)) / |h|^2
        const double samples =
            power > 0.0 ? (ht[k].real() * h[k].real() + ht[k].imag() * h[k].imag()) / power : 0.0;
        ms[k] = std::isfinite(samples) ? samples * kMsPerSample : 0.0;
    }
}

} // namespace sonalis
