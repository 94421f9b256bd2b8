#pragma once
// The vector loops behind the response curves and the complex responses, one copy per processor
// level, the fastest this processor runs picked at run time (see ResponseCurve.cpp). Every array
// holds n points; n may be any count.
#include <cstddef>

namespace sonalis::kernels {

// A biquad turned by e^(jw) in numerator and denominator alike, which leaves its response and
// its complex delay alone: x0 e^jw + x1 + x2 e^-jw = even cos w + middle + j odd sin w.
struct TurnedSection {
    double numEven, numMiddle, numOdd;
    double denEven, denMiddle, denOdd;
};

// The product H of `count` sections (at most kMaxChainSections) at the points (cos w, sin w),
// and H t with t = j d/dw ln H, as real and imaginary parts. Degenerate words can leave
// infinities or NaNs, which the caller sorts out.
inline constexpr std::size_t kMaxChainSections = 32;
void ComplexChain(const TurnedSection* sections, std::size_t count, const double* cosW, const double* sinW,
                  std::size_t n, double* hr, double* hi, double* tr, double* ti);

void Log(const double* x, std::size_t n, double* out);
void Atan2(const double* y, const double* x, std::size_t n, double* out);
void SinCos(const double* x, std::size_t n, double* sine, double* cosine);

} // namespace sonalis::kernels
