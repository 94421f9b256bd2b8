#include "dsp/ChannelResponse.h"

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
// Points evaluated together, so that the compiler keeps them in vector registers.
constexpr std::size_t kBlock = 8;
constexpr double kDbPerNeper = 10.0 / std::numbers::ln10; // 10 log10(x) = kDbPerNeper ln(x)
constexpr double kMsPerSample = 1000.0 / kCurveSampleRate;

// The section loop runs on every redraw of every shown channel; where the processor has them it
// uses 256-bit vectors and fused multiply-adds (one clone per target, picked at load time).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__ELF__)
#define SONALIS_SECTION_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define SONALIS_SECTION_CLONES
#endif

// Plain complex products: std::complex's operator* checks for infinities and NaNs through a
// library call at every product, which would cost more than the sections themselves.
inline Complex Mul(Complex a, Complex b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// One second-order polynomial k0 + k1 e + k2 e^2 (e = e^(-jw)) multiplied into the running product
// (pr, pi), and by the product rule into its derivative form (qr, qi) with q = k1 e + 2 k2 e^2.
inline void Polynomial(double k0, double k1, double k2, double c1, double s1, double c2, double s2,
                       double& pr, double& pi, double& qr, double& qi) {
    const double t1r = k1 * c1, t1i = k1 * s1;
    const double t2r = k2 * c2, t2i = k2 * s2;
    const double vr = k0 + t1r + t2r, vi = -(t1i + t2i);
    const double dr = t1r + 2.0 * t2r, di = -(t1i + 2.0 * t2i);
    const double nqr = qr * vr - qi * vi + pr * dr - pi * di;
    qi = qr * vi + qi * vr + pr * di + pi * dr;
    qr = nqr;
    const double npr = pr * vr - pi * vi;
    pi = pr * vi + pi * vr;
    pr = npr;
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

SONALIS_SECTION_CLONES
void ChainResponse(const CResponseGrid& grid, std::span<const BiquadCoefficients> sections,
                   std::span<Complex> h, std::span<Complex> ht) {
    const std::size_t n = grid.size();
    assert(h.size() >= n && ht.size() >= n);
    const double* gc1 = grid.c1();
    const double* gs1 = grid.s1();
    const double* gc2 = grid.c2();
    const double* gs2 = grid.s2();

    constexpr std::size_t kMaxSections = 32;
    BiquadValues values[kMaxSections];
    for (std::size_t first = 0; first == 0 || first < sections.size(); first += kMaxSections) {
        // Longer chains than any channel has are taken a part at a time.
        const std::size_t count = std::min(kMaxSections, sections.size() - first);
        for (std::size_t s = 0; s < count; ++s)
            values[s] = ValuesOf(sections[first + s]);

        for (std::size_t base = 0; base < n; base += kBlock) {
            const std::size_t m = std::min(kBlock, n - base);
            // The products N of the numerators and D of the denominators, and by the product
            // rule their derivatives in the form NQ = N sum(Q_N / n) (likewise DQ), where
            // Q = sum of k c_k e^(-jkw) of a section's polynomial: no division per section.
            double nr[kBlock], ni[kBlock], dr[kBlock], di[kBlock];
            double nqr[kBlock], nqi[kBlock], dqr[kBlock], dqi[kBlock];
            double c1[kBlock], s1[kBlock], c2[kBlock], s2[kBlock];
            for (std::size_t j = 0; j < kBlock; ++j) {
                const std::size_t k = base + (j < m ? j : 0);
                c1[j] = gc1[k];
                s1[j] = gs1[k];
                c2[j] = gc2[k];
                s2[j] = gs2[k];
                nr[j] = dr[j] = 1.0;
                ni[j] = di[j] = nqr[j] = nqi[j] = dqr[j] = dqi[j] = 0.0;
            }
            for (std::size_t s = 0; s < count; ++s) {
                const BiquadValues& c = values[s];
                for (std::size_t j = 0; j < kBlock; ++j) {
                    // With e = e^(-jw): n = b0 + b1 e + b2 e^2, q = b1 e + 2 b2 e^2; likewise the
                    // denominator with 1, a1, a2.
                    Polynomial(c.b0, c.b1, c.b2, c1[j], s1[j], c2[j], s2[j], nr[j], ni[j], nqr[j], nqi[j]);
                    Polynomial(1.0, c.a1, c.a2, c1[j], s1[j], c2[j], s2[j], dr[j], di[j], dqr[j], dqi[j]);
                }
            }
            for (std::size_t j = 0; j < m; ++j) {
                // H = N / D and H t = H (NQ / N - DQ / D) = (NQ D - DQ N) / D^2.
                const Complex num(nr[j], ni[j]), den(dr[j], di[j]);
                const Complex nq(nqr[j], nqi[j]), dq(dqr[j], dqi[j]);
                const double dd = std::norm(den);
                const Complex conj = std::conj(den);
                Complex value = Mul(num, conj) / dd;
                Complex delay = Mul(Mul(Mul(nq, den) - Mul(dq, num), conj), conj) / (dd * dd);
                // Only a chain of degenerate records takes D out of the double range; it reads
                // as the highest level the plot shows.
                if (!std::isfinite(value.real()) || !std::isfinite(value.imag()) ||
                    !std::isfinite(delay.real()) || !std::isfinite(delay.imag())) {
                    value = Complex(kHighest, 0.0);
                    delay = Complex{};
                }
                const std::size_t k = base + j;
                if (first == 0) {
                    h[k] = value;
                    ht[k] = delay;
                } else {
                    // A further part of a long chain: the product rule again.
                    ht[k] = Mul(ht[k], value) + Mul(h[k], delay);
                    h[k] = Mul(h[k], value);
                }
            }
        }
    }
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
    ChainResponse(grid, sections, h, ht);
    const double gain = static_cast<double>(playback.gainCode) * 0x1p-24 * (playback.inverted ? -1.0 : 1.0);
    const double delay = static_cast<double>(playback.delaySamples);
    const double* w = grid.w();
    for (std::size_t k = 0; k < n; ++k) {
        // A delay of D samples multiplies by e^(-jwD) and adds D to the complex delay.
        const Complex shift = delay == 0.0 ? Complex(gain, 0.0) : gain * std::polar(1.0, -w[k] * delay);
        h[k] = Mul(h[k], shift);
        ht[k] = Mul(ht[k], shift) + h[k] * delay;
    }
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
    for (std::size_t k = 0; k < n; ++k) {
        const double power = std::norm(h[k]);
        const double value = power > 0.0 ? kDbPerNeper * std::log(power) : kCurveMinDb;
        db[k] = std::clamp(value, kCurveMinDb, kCurveMaxDb);
    }
}

void PhaseDeg(std::span<const Complex> h, std::span<double> degrees) {
    const std::size_t n = std::min(h.size(), degrees.size());
    for (std::size_t k = 0; k < n; ++k) {
        double value = std::atan2(h[k].imag(), h[k].real()) * (180.0 / std::numbers::pi);
        if (value <= -180.0)
            value += 360.0; // -180 and +180 are one phase; the range is (-180, 180]
        degrees[k] = value;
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
