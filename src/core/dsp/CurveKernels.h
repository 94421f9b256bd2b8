#pragma once
// The vector loops behind the response curves and the complex responses, one copy per processor
// level, the fastest this processor runs picked at run time (see ResponseCurve.cpp). Every array
// holds n points; n may be any count.
#include <cstddef>
#include <numbers>

namespace sonalis::kernels {

// 10 log10(x) through the natural logarithm, which is cheaper and comes in vector form.
inline constexpr double kDbPerNeper = 10.0 / std::numbers::ln10;

// A biquad turned by e^(jw) in numerator and denominator alike, which leaves its response and
// its complex delay alone: x0 e^jw + x1 + x2 e^-jw = even cos w + middle + j odd sin w.
struct TurnedSection {
    double numEven, numMiddle, numOdd;
    double denEven, denMiddle, denOdd;
};

// A chain of `count` sections (at most kMaxChainSections) played with a gain factor and a
// delay of `delay` samples, at the points (sin^2(w/2), sin w, w): h = H g e^(-jwD) and ht = h t,
// t = j d/dw ln h, as interleaved complex numbers (2n doubles each). Points where degenerate
// words leave an infinity or a NaN read as kDegenerateLevel before the gain and delay.
inline constexpr std::size_t kMaxChainSections = 32;
// A degenerate stored record (zeroed words, a pole on the unit circle) must give a level the
// plot can place, never an infinity or a NaN: +200 dB.
inline constexpr double kDegenerateLevel = 1e10;
// With `thenH` and `thenHt` (interleaved complex, n points each) the chain is followed by that
// response, kept from an earlier call, in place of the delay.
void PlayedChain(const TurnedSection* sections, std::size_t count, const double* halfSin2, const double* sinW,
                 const double* w, std::size_t n, double gain, double delay, double* h, double* ht,
                 const double* thenH = nullptr, const double* thenHt = nullptr);

// Of n interleaved complex numbers h: scale ln |h|^2 held in [lowest, highest] (lowest where
// |h| is 0); the angle in degrees in (-180, 180]; and scale Re(ht / h) (0 where h is 0 or the
// quotient is not finite).
void MagnitudeDb(const double* h, std::size_t n, double scale, double lowest, double highest, double* out);
void PhaseDeg(const double* h, std::size_t n, double* out);
void GroupDelay(const double* h, const double* ht, std::size_t n, double scale, double* out);

} // namespace sonalis::kernels
