#pragma once
// Impulse responses with known answers, and the files measurement programs
// write them to, for the impulse tests and benchmarks. The WAV writer is
// written out by hand, so the reader is checked against bytes it did not make.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace sonalis::synthetic {

inline constexpr double kImpulseRate = 48000.0;

// A pulse band-limited to 0.8 of half the rate, centred on fractional index
// `at`, of height `height`: its largest value lies exactly at `at`.
inline std::vector<double> DelayedPulse(std::size_t length, double at, double height = 1.0) {
    std::vector<double> x(length);
    for (std::size_t n = 0; n < length; ++n) {
        const double t = static_cast<double>(n) - at;
        const double a = 0.8 * std::numbers::pi * t;
        const double sinc = std::fabs(a) < 1e-12 ? 1.0 : std::sin(a) / a;
        x[n] = height * sinc * std::exp(-(t / 24.0) * (t / 24.0));
    }
    return x;
}

// The impulse response of one biquad (b0 b1 b2 / 1 a1 a2), starting at index `at`.
struct Biquad {
    double b0, b1, b2, a1, a2;
    std::complex<double> At(double hz, double rate) const {
        const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * hz / rate);
        return (b0 + b1 * z1 + b2 * z1 * z1) / (1.0 + a1 * z1 + a2 * z1 * z1);
    }
};
inline std::vector<double> BiquadImpulse(const Biquad& c, std::size_t length, std::size_t at) {
    std::vector<double> y(length, 0.0);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (std::size_t n = at; n < length; ++n) {
        const double x0 = n == at ? 1.0 : 0.0;
        const double y0 = c.b0 * x0 + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        y[n] = y0;
        x2 = x1;
        x1 = x0;
        y2 = y1;
        y1 = y0;
    }
    return y;
}

// The common second-order band-pass of the audio cookbook (0 dB at the centre).
inline Biquad BandPass(double hz, double q, double rate) {
    const double w = 2.0 * std::numbers::pi * hz / rate, alpha = std::sin(w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    return {alpha / a0, 0.0, -alpha / a0, -2.0 * std::cos(w) / a0, (1.0 - alpha) / a0};
}

// A first-order low-pass by the bilinear transform; 1 minus it is the matching high-pass.
inline Biquad FirstOrderLowPass(double hz, double rate) {
    const double k = std::tan(std::numbers::pi * hz / rate);
    return {k / (1.0 + k), k / (1.0 + k), 0.0, (k - 1.0) / (k + 1.0), 0.0};
}

// The text export: header fields, "* Data start", the samples divided by their peak.
inline std::string ImpulseText(const std::vector<double>& x, double rate, double timeZeroIndex,
                               double offsetDb = 0.0) {
    std::size_t peak = 0;
    for (std::size_t n = 0; n < x.size(); ++n)
        if (std::fabs(x[n]) > std::fabs(x[peak]))
            peak = n;
    const double scale = std::fabs(x[peak]);
    char line[128];
    std::string out = "* Impulse Response data saved by a measurement program\n* IR is normalised\n";
    std::snprintf(line, sizeof line, "%.17g // Peak value before normalisation\n", scale);
    out += line;
    out += std::to_string(peak) + " // Peak index\n";
    out += std::to_string(x.size()) + " // Response length\n";
    std::snprintf(line, sizeof line, "%.17g // Sample interval (seconds)\n", 1.0 / rate);
    out += line;
    std::snprintf(line, sizeof line, "%.17g // Start time (seconds)\n", -timeZeroIndex / rate);
    out += line;
    std::snprintf(line, sizeof line, "%.17g // Data offset (dB)\n", offsetDb);
    out += line;
    out += "* Data start\n";
    for (double v : x) {
        std::snprintf(line, sizeof line, "%.12g\n", v / scale);
        out += line;
    }
    return out;
}

enum class WavFormat { Int16, Int24, Int32, Float32 };

// A WAV file with `channels` channels, the first holding `x` (clipped to full scale), the others silence.
inline std::vector<std::uint8_t> WavBytes(const std::vector<double>& x, int rate, WavFormat format,
                                          int channels = 1) {
    const int bytes = format == WavFormat::Int16 ? 2 : format == WavFormat::Int24 ? 3 : 4;
    const std::uint32_t data = static_cast<std::uint32_t>(x.size() * bytes * channels);
    std::vector<std::uint8_t> out;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    out.reserve(44 + data);
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(t[i]));
    };
    tag("RIFF");
    u32(36 + data);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(format == WavFormat::Float32 ? 3 : 1);
    u16(static_cast<std::uint32_t>(channels));
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate * bytes * channels));
    u16(static_cast<std::uint32_t>(bytes * channels));
    u16(static_cast<std::uint32_t>(bytes * 8));
    tag("data");
    u32(data);
    for (double v : x) {
        for (int c = 0; c < channels; ++c) {
            const double s = c == 0 ? std::clamp(v, -1.0, 1.0) : 0.0;
            if (format == WavFormat::Float32) {
                const float f = static_cast<float>(s);
                std::uint32_t bits;
                std::memcpy(&bits, &f, 4);
                u32(bits);
                continue;
            }
            const double full = std::ldexp(1.0, 8 * bytes - 1);
            const auto code = static_cast<std::int64_t>(std::clamp(std::round(s * full), -full, full - 1));
            for (int i = 0; i < bytes; ++i)
                out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(code) >> (8 * i)));
        }
    }
    return out;
}

} // namespace sonalis::synthetic
