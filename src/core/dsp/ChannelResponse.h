#pragma once
// Complex response of an output channel as the amplifier plays it: its chain
// of stored biquads, its gain factor, polarity and delay, or nothing when it is
// muted; and the complex sum of channels fed by the same source.
//
// A response at n frequencies is two arrays of n complex numbers:
//   h[k]   the complex gain,
//   ht[k]  h[k] times the complex delay t[k] = j d/dw ln H (in samples), whose
//          real part is the group delay. Keeping h t instead of t lets the
//          responses of several channels simply be added: the group delay of a
//          sum is Re(sum of ht / sum of h).
// Callers own every array; nothing here allocates per point. Frequencies are
// evaluated at the plot's 49500 Hz.
#include "dsp/BiquadCoefficients.h"

#include <complex>
#include <cstdint>
#include <span>
#include <vector>

namespace sonalis {

using Complex = std::complex<double>;

// Q8.24 factor of 0 dB.
inline constexpr std::uint32_t kUnityGainCode = 1u << 24;

// `count` frequencies spaced evenly on a log scale from `first` to `last` Hz,
// both ends exact (the grid of the response curves with 1000, 20, 20000).
std::vector<double> LogSpacedHz(std::size_t count, double first, double last);

// The frequencies of a response and their per-point cosines and sines, worked out once.
class CResponseGrid {
public:
    CResponseGrid() = default;
    explicit CResponseGrid(std::span<const double> hz) { Assign(hz); }
    // New frequencies (in Hz, any order, 0 up to half of 49500); the buffers are reused.
    void Assign(std::span<const double> hz);

    std::size_t size() const { return hz_.size(); }
    std::span<const double> hz() const { return hz_; }
    // w = 2 pi f / 49500 and the cosines and sines of w and 2w, point by point.
    const double* w() const { return w_.data(); }
    const double* c1() const { return c1_.data(); }
    const double* s1() const { return s1_.data(); }
    const double* c2() const { return c2_.data(); }
    const double* s2() const { return s2_.data(); }
    // sin^2(w/2) = (1 - cos w) / 2, point by point, to full precision near 0 Hz.
    const double* halfSin2() const { return u_.data(); }
    // Differs between any two sets of frequencies this process assigned: what was kept for
    // one grid is not taken for another.
    std::uint64_t stamp() const { return stamp_; }

private:
    std::vector<double> hz_, w_, c1_, s1_, c2_, s2_, u_;
    std::uint64_t stamp_ = 0;
};

// What the amplifier does to a channel beyond its filters, in the block's words.
struct ChannelPlayback {
    std::uint32_t gainCode = kUnityGainCode; // Q8.24 factor
    bool inverted = false;
    std::uint32_t delaySamples = 0;
    bool muted = false;
};

// The response of `sections` in a row (h and ht hold grid.size() points each).
void ChainResponse(const CResponseGrid& grid, std::span<const BiquadCoefficients> sections,
                   std::span<Complex> h, std::span<Complex> ht);

// The response of a channel: its sections, then gain, polarity and delay; zero when muted.
void ChannelResponse(const CResponseGrid& grid, std::span<const BiquadCoefficients> sections,
                     const ChannelPlayback& playback, std::span<Complex> h, std::span<Complex> ht);

// A response kept between calls: sections and then a delay, worked out again only when the words,
// the delay or the grid changed. The input chain stays as it is while an output filter is
// dragged, and so do the channels' delays: more than half of a step's work otherwise.
class CKeptResponse {
public:
    // The response of `sections` followed by a delay of `delaySamples` at the grid's points.
    void Update(const CResponseGrid& grid, std::span<const BiquadCoefficients> sections,
                std::uint32_t delaySamples = 0);
    std::span<const Complex> h() const { return h_; }
    std::span<const Complex> ht() const { return ht_; }

private:
    std::uint64_t grid_ = 0; // no grid has stamp 0
    std::vector<BiquadCoefficients> sections_;
    std::uint32_t delay_ = 0;
    std::vector<Complex> h_, ht_;
};

// The same as ChainResponse of `before` multiplied into ChannelResponse: a channel behind the
// chain it shares with the others. `kept` holds `before` and the channel's delay for the next
// call, one CKeptResponse per channel.
void ChannelResponse(const CResponseGrid& grid, std::span<const BiquadCoefficients> before,
                     std::span<const BiquadCoefficients> sections, const ChannelPlayback& playback,
                     CKeptResponse& kept, std::span<Complex> h, std::span<Complex> ht);

// (h, ht) becomes the response of (h, ht) followed by (h2, ht2), for example a
// channel behind the input chain it shares with the others.
void MultiplyResponse(std::span<Complex> h, std::span<Complex> ht, std::span<const Complex> h2,
                      std::span<const Complex> ht2);

// (sumH, sumHt) += (h, ht): the acoustic sum of channels fed by one signal.
void AddResponse(std::span<Complex> sumH, std::span<Complex> sumHt, std::span<const Complex> h,
                 std::span<const Complex> ht);

// Magnitude in dB, held in [-200, 200] as the magnitude curve is (a muted channel reads -200).
void MagnitudeDb(std::span<const Complex> h, std::span<double> db);
// Phase in degrees wrapped to (-180, 180]; 0 where the response is zero.
void PhaseDeg(std::span<const Complex> h, std::span<double> degrees);
// Group delay in ms at 49500 Hz; 0 where the response is zero.
void GroupDelayMs(std::span<const Complex> h, std::span<const Complex> ht, std::span<double> ms);

} // namespace sonalis
