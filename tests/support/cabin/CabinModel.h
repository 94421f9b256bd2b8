#pragma once
// The virtual car cabin the measurement tests listen to: what goes into the
// "speaker" comes out of the "microphone" through three peaking filters, a
// delay of a fractional number of samples and a little noise; the loopback
// comes back untouched. Both the in-process simulated sound card and the JACK
// client run this model, and the tests compare what they measure with
// `Response`, the model's own formula.
#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <random>
#include <vector>

namespace sonalis::test {

struct CabinBiquad {
    double b0, b1, b2, a1, a2;
    // A peaking filter by the audio-EQ cookbook.
    static CabinBiquad Peaking(double hz, double db, double q, double rateHz) {
        const double a = std::pow(10.0, db / 40.0);
        const double w = 2.0 * std::numbers::pi * hz / rateHz;
        const double alpha = std::sin(w) / (2.0 * q);
        const double a0 = 1.0 + alpha / a;
        return {(1.0 + alpha * a) / a0, -2.0 * std::cos(w) / a0, (1.0 - alpha * a) / a0,
                -2.0 * std::cos(w) / a0, (1.0 - alpha / a) / a0};
    }
    std::complex<double> At(double hz, double rateHz) const {
        const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * hz / rateHz);
        return (b0 + b1 * z1 + b2 * z1 * z1) / (1.0 + a1 * z1 + a2 * z1 * z1);
    }
};

struct CabinSettings {
    double rateHz = 48000.0;
    double delaySamples = 300.37; // the speaker's arrival at the microphone
    double noiseDbfs = -60.0;     // rms of the microphone's noise
    double micGainDb = 0.0;       // the microphone preamp
    bool loopbackConnected = true;
};

class CabinModel {
public:
    // The fractional part of the delay is a Kaiser-windowed sinc of this many
    // taps, flat to well above 20 kHz at 44.1 kHz; the integer part is a line.
    static constexpr int kTaps = 255;
    static constexpr double kBeta = 9.0;

    // `settings.delaySamples` is at least half the taps.
    explicit CabinModel(const CabinSettings& settings) : settings_(settings), noise_(0.0, 1.0) {
        const double r = settings.rateHz;
        filters_ = {CabinBiquad::Peaking(120.0, 6.0, 1.4, r), CabinBiquad::Peaking(2500.0, -5.0, 2.0, r),
                    CabinBiquad::Peaking(8000.0, 3.0, 0.9, r)};
        const double centre = (kTaps - 1) / 2.0;
        const double whole = std::floor(settings.delaySamples - centre);
        const double fraction = settings.delaySamples - centre - whole;
        line_.assign(std::size_t(whole) + kTaps, 0.0);
        for (int n = 0; n < kTaps; ++n) {
            const double x = n - centre - fraction;
            const double edge = x / (centre + 1.0);
            const double window =
                BesselI0(kBeta * std::sqrt(std::max(0.0, 1.0 - edge * edge))) / BesselI0(kBeta);
            const double sinc = x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
            fir_[std::size_t(n)] = sinc * window;
        }
        whole_ = std::size_t(whole);
        gain_ = std::pow(10.0, settings.micGainDb / 20.0);
        noiseRms_ = std::pow(10.0, settings.noiseDbfs / 20.0);
    }

    // One sample in at the speaker, one out of the microphone.
    double Microphone(double speaker) {
        double x = speaker;
        for (std::size_t i = 0; i < filters_.size(); ++i) {
            auto& f = filters_[i];
            auto& s = state_[i];
            const double y = f.b0 * x + s[0];
            s[0] = f.b1 * x - f.a1 * y + s[1];
            s[1] = f.b2 * x - f.a2 * y;
            x = y;
        }
        // The delay line, newest at `head_`.
        head_ = (head_ + line_.size() - 1) % line_.size();
        line_[head_] = x;
        double y = 0.0;
        for (int n = 0; n < kTaps; ++n)
            y += fir_[std::size_t(n)] * line_[(head_ + whole_ + std::size_t(n)) % line_.size()];
        return gain_ * y + noiseRms_ * noise_(random_);
    }
    double Loopback(double in) const { return settings_.loopbackConnected ? in : 0.0; }

    // What the microphone hears of the speaker, noise aside: the model's formula.
    std::complex<double> Response(double hz) const {
        std::complex<double> h =
            gain_ * std::polar(1.0, -2.0 * std::numbers::pi * hz * settings_.delaySamples / settings_.rateHz);
        for (const auto& f : filters_)
            h *= f.At(hz, settings_.rateHz);
        return h;
    }
    const CabinSettings& settings() const { return settings_; }

private:
    static double BesselI0(double x) {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 60; ++k) {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }
        return sum;
    }

    CabinSettings settings_;
    std::array<CabinBiquad, 3> filters_{};
    std::array<std::array<double, 2>, 3> state_{};
    std::array<double, kTaps> fir_{};
    std::vector<double> line_;
    std::size_t head_ = 0, whole_ = 0;
    double gain_ = 1.0, noiseRms_ = 0.0;
    std::mt19937 random_{12345};
    std::normal_distribution<double> noise_;
};

} // namespace sonalis::test
