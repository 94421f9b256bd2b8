#include "dsp/CoefficientGenerator.h"

#include "dsp/PlayedDesign.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

namespace sonalis {

// Records come from settings files and may hold any gain, Q or frequency. A Q that is not
// above zero is refused before the design; other degenerate values (a normaliser that
// cancels to 0) divide by zero, and with IEEE arithmetic that yields inf or NaN, which the
// range test of the conversion rejects or turns into 0.
static_assert(std::numeric_limits<double>::is_iec559);

namespace {

// Every design except the bilinear equaliser runs at the amplifier's nominal 44.1 kHz;
// the bilinear equaliser is prewarped for the 49.5 kHz the curves are plotted at.
constexpr double kDesignRate = DesignRate(Transform::Bilinear, DesignUse::Crossover);
constexpr double kBilinearEqRate = DesignRate(Transform::Bilinear, DesignUse::Equaliser);

// Unscaled section: H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
struct Section {
    double b0, b1, b2, a1, a2;
};

// What a design reads of a record: the kind (shelf, peak) or the pass mode, and the frequency.
struct Fields {
    std::uint8_t kind;
    std::uint8_t passMode;
    double frequency; // hertz, signed: records come from files and may hold anything
};

double SignedFrequency(std::uint16_t frequency) {
    return static_cast<double>(static_cast<std::int16_t>(frequency));
}

Fields EqFields(const FilterParams& filter) {
    return {filter.kind, 0, SignedFrequency(filter.frequency)};
}

Fields CrossoverFields(const CrossoverParams& crossover) {
    return {0, crossover.passMode, SignedFrequency(crossover.frequency)};
}

bool IsEqKind(std::uint8_t kind) {
    return kind == kHighShelf || kind == kLowShelf || kind == kPeak;
}

// Round to single precision without relying on an out-of-range double->float conversion
// (undefined behaviour); a finite value past the float range rounds to infinity as IEEE does.
float ToSingle(double x) {
    constexpr double kOverflow = 0x1.ffffffp127; // FLT_MAX plus half an ulp: the rounding boundary
    if (std::isnan(x))
        return std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    if (std::fabs(x) >= kOverflow)
        return x > 0.0 ? kInf : -kInf;
    return static_cast<float>(x);
}

// Linear shelf/peak factor V = 10^(|G|/20); both the exponent and V are kept in single
// precision, as the amplifier's tuning data has always been computed.
double LinearGain(float gainDb) {
    const float exponent = ToSingle(std::fabs(static_cast<double>(gainDb)) / 20.0);
    return static_cast<double>(ToSingle(std::pow(10.0, static_cast<double>(exponent))));
}

using Scaled = std::array<double, 5>; // b0/8, b1/8, b2/8, a1/2, a2/2: the ranges of the Q31 words

Scaled Scale(const Section& s) {
    return {s.b0 / 8.0, s.b1 / 8.0, s.b2 / 8.0, s.a1 / 2.0, s.a2 / 2.0};
}

// ---- bilinear transform with prewarping ----

Section BilinearPass(const Fields& in, double fs) {
    const double k = std::tan(std::numbers::pi * in.frequency / fs);
    const double k2 = k * k;
    const double d = 1.0 + std::numbers::sqrt2 * k + k2;
    Section s{};
    s.a1 = 2.0 * (k2 - 1.0) / d;
    s.a2 = (1.0 - std::numbers::sqrt2 * k + k2) / d;
    if (in.passMode == kHighPass) {
        s.b0 = 1.0 / d;
        s.b1 = -2.0 / d;
        s.b2 = 1.0 / d;
    } else {
        s.b0 = k2 / d;
        s.b1 = 2.0 * k2 / d;
        s.b2 = k2 / d;
    }
    return s;
}

// Caller guarantees IsEqKind(in.kind).
Section BilinearEq(const Fields& in, float gainDb, float quality, double fs) {
    const double k = std::tan(std::numbers::pi * in.frequency / fs);
    const double k2 = k * k;
    const double q = quality;
    const double v = LinearGain(gainDb);
    const double sv = std::sqrt(v);
    const bool boost = !(gainDb < 0.0f); // 0 dB (and NaN) take the boost form
    Section s{};
    switch (in.kind) {
    case kHighShelf:
        if (boost) {
            const double d = 1.0 + k / q + k2;
            s = {(v + sv * k / q + k2) / d, 2.0 * (k2 - v) / d, (v - sv * k / q + k2) / d,
                 2.0 * (k2 - 1.0) / d, (1.0 - k / q + k2) / d};
        } else {
            const double dn = v + sv * k / q + k2;
            const double dd = 1.0 + k / (q * sv) + k2 / v;
            s = {(1.0 + k / q + k2) / dn, 2.0 * (k2 - 1.0) / dn, (1.0 - k / q + k2) / dn,
                 2.0 * (k2 / v - 1.0) / dd, (1.0 - k / (q * sv) + k2 / v) / dd};
        }
        break;
    case kLowShelf:
        if (boost) {
            const double d = 1.0 + k / q + k2;
            s = {(1.0 + sv * k / q + v * k2) / d, 2.0 * (v * k2 - 1.0) / d, (1.0 - sv * k / q + v * k2) / d,
                 2.0 * (k2 - 1.0) / d, (1.0 - k / q + k2) / d};
        } else {
            const double d = 1.0 + sv * k / q + v * k2;
            s = {(1.0 + k / q + k2) / d, 2.0 * (k2 - 1.0) / d, (1.0 - k / q + k2) / d,
                 2.0 * (v * k2 - 1.0) / d, (1.0 - sv * k / q + v * k2) / d};
        }
        break;
    default: // kPeak
        if (boost) {
            const double d = 1.0 + k / q + k2;
            s = {(1.0 + v * k / q + k2) / d, 2.0 * (k2 - 1.0) / d, (1.0 - v * k / q + k2) / d,
                 2.0 * (k2 - 1.0) / d, (1.0 - k / q + k2) / d};
        } else {
            const double d = 1.0 + v * k / q + k2;
            s = {(1.0 + k / q + k2) / d, 2.0 * (k2 - 1.0) / d, (1.0 - k / q + k2) / d, 2.0 * (k2 - 1.0) / d,
                 (1.0 - v * k / q + k2) / d};
        }
        break;
    }
    return s;
}

// ---- matched z-transform ----

struct Factor {
    double c1, c2; // 1 + c1 z^-1 + c2 z^-2
};

// Maps the analog factor s^2 + 2 sigma s + wr^2 (sigma = wr / (2 qr), d = sigma^2 - wr^2)
// root by root onto z = e^(sT). No gain normalisation.
Factor MatchedFactor(double sigma, double d) {
    constexpr double t = 1.0 / kDesignRate;
    const double c2 = std::exp(-2.0 * sigma * t);
    if (d >= 0.0) {
        const double root = std::sqrt(d);
        return {-(std::exp((-sigma + root) * t) + std::exp((-sigma - root) * t)), c2};
    }
    const double wd = std::sqrt(-d); // NaN lands here too and stays NaN
    return {-2.0 * std::exp(-sigma * t) * std::cos(wd * t), c2};
}

Section FromFactors(const Factor& zeros, const Factor& poles) {
    return {1.0, zeros.c1, zeros.c2, poles.c1, poles.c2};
}

Section MatchedPass(const Fields& in) {
    constexpr double t = 1.0 / kDesignRate;
    const double w0 = 2.0 * std::numbers::pi * in.frequency;
    const double q = static_cast<double>(static_cast<float>(std::numbers::sqrt2));
    const double sigma = w0 * q / 2.0;
    const Factor poles = MatchedFactor(sigma, sigma * sigma - w0 * w0);
    const Factor zeros =
        in.passMode == kHighPass ? Factor{-2.0, 1.0} : Factor{2.0 * std::exp(-t), std::exp(-2.0 * t)};
    return FromFactors(zeros, poles);
}

// Caller guarantees IsEqKind(in.kind).
Section MatchedEq(const Fields& in, float gainDb, float quality) {
    const double w0 = 2.0 * std::numbers::pi * in.frequency;
    const double w02 = w0 * w0;
    const double q = quality;
    const double v = LinearGain(gainDb);
    const double sv = std::sqrt(v);
    const bool boost = !(gainDb < 0.0f);

    const double plainSigma = w0 / (2.0 * q);
    const Factor plain = MatchedFactor(plainSigma, plainSigma * plainSigma - w02);
    Factor shaped{};
    switch (in.kind) {
    case kHighShelf: {
        const double sigma = w0 / (2.0 * q * sv);
        shaped = MatchedFactor(sigma, sigma * sigma - w02 / v);
        break;
    }
    case kLowShelf: {
        const double sigma = sv * w0 / (2.0 * q);
        shaped = MatchedFactor(sigma, sigma * sigma - v * w02);
        break;
    }
    default: { // kPeak
        const double sigma = v * w0 / (2.0 * q);
        shaped = MatchedFactor(sigma, sigma * sigma - w02);
        break;
    }
    }
    return boost ? FromFactors(shaped, plain) : FromFactors(plain, shaped);
}

// The mixed design averages the scaled coefficients (not the responses, not the words).
Scaled MeanOfScaled(const Section& bilinear, const Section& matched) {
    const Scaled a = Scale(bilinear);
    const Scaled b = Scale(matched);
    Scaled mean{};
    for (std::size_t i = 0; i < mean.size(); ++i)
        mean[i] = (a[i] + b[i]) / 2.0;
    return mean;
}

} // namespace

bool quantizeCoefficients(const double scaled[5], BiquadCoefficients& out) {
    for (int i = 0; i < 5; ++i) {
        out.words[i] = 0;
        const double x = scaled[i];
        if (x < -1.0 || x >= 1.0)
            return false;
        if (std::isnan(x))
            continue; // passes the range test, stays 0
        // The amplifier's conversion builds the word bit by bit from the most significant bit,
        // doubling the remainder each time. Every step of that is exact in double precision, so
        // it equals |x| * 2^31 (an exact scaling) truncated toward zero, done here in one step.
        // |x| <= 1, so the product fits in 32 unsigned bits; unsigned negation keeps
        // -1 -> 0x80000000 well defined.
        std::uint32_t word = static_cast<std::uint32_t>(std::fabs(x) * 0x1p31);
        if (x < 0.0)
            word = ~word + 1u;
        std::int32_t value;
        std::memcpy(&value, &word, sizeof value);
        out.words[i] = value;
    }
    return true;
}

namespace {

struct PendingWarning {
    WarningHandler handler;
    std::string_view message;
};

struct DeferredWarnings {
    int depth = 0;
    std::vector<PendingWarning> pending;
};

thread_local DeferredWarnings deferred;

} // namespace

WarningDeferral::WarningDeferral() {
    ++deferred.depth;
}

WarningDeferral::~WarningDeferral() {
    if (--deferred.depth > 0)
        return;
    // Handlers may design again (and warn); what they raise goes out directly.
    std::vector<PendingWarning> due;
    due.swap(deferred.pending);
    for (const PendingWarning& warning : due)
        warning.handler(warning.message);
}

bool IsDesignableQuality(float quality) {
    return std::isfinite(quality) && quality > 0.0f;
}

void ICoefficientGenerator::warnOnce() {
    if (!warnUnstable_)
        return;
    warnUnstable_ = 0;
    if (!warningHandler_)
        return;
    if (deferred.depth > 0)
        deferred.pending.push_back({warningHandler_, kUnstableFilterWarning});
    else
        warningHandler_(kUnstableFilterWarning);
}

bool ICoefficientGenerator::finish(const double scaled[5], BiquadCoefficients& out) {
    if (!quantizeCoefficients(scaled, out)) {
        warnOnce();
        return false;
    }
    // Words in range can still describe a section far too loud to send (an unnormalised
    // matched-z low-pass reaches +90 dB): refused like an unstable one, the record cleared.
    if (PlaysTooLoud(out))
        return refuse(out);
    return true;
}

bool ICoefficientGenerator::refuse(BiquadCoefficients& out) {
    out = BiquadCoefficients{};
    warnOnce();
    return false;
}

// Kinds other than 0..2 are not designed: the record stays as it was and no warning is shown.

bool BilinearGenerator::designCrossover(const CrossoverParams& crossover, BiquadCoefficients& out) {
    return finish(Scale(BilinearPass(CrossoverFields(crossover), kDesignRate)).data(), out);
}

bool BilinearGenerator::designEq(const FilterParams& filter, BiquadCoefficients& out) {
    const Fields in = EqFields(filter);
    if (!IsEqKind(in.kind))
        return false;
    if (!IsDesignableQuality(filter.quality))
        return refuse(out);
    return finish(Scale(BilinearEq(in, filter.gain, filter.quality, kBilinearEqRate)).data(), out);
}

bool MatchedZGenerator::designCrossover(const CrossoverParams& crossover, BiquadCoefficients& out) {
    return finish(Scale(MatchedPass(CrossoverFields(crossover))).data(), out);
}

bool MatchedZGenerator::designEq(const FilterParams& filter, BiquadCoefficients& out) {
    const Fields in = EqFields(filter);
    if (!IsEqKind(in.kind))
        return false;
    if (!IsDesignableQuality(filter.quality))
        return refuse(out);
    return finish(Scale(MatchedEq(in, filter.gain, filter.quality)).data(), out);
}

bool MixedGenerator::designCrossover(const CrossoverParams& crossover, BiquadCoefficients& out) {
    const Fields in = CrossoverFields(crossover);
    return finish(MeanOfScaled(BilinearPass(in, kDesignRate), MatchedPass(in)).data(), out);
}

bool MixedGenerator::designEq(const FilterParams& filter, BiquadCoefficients& out) {
    // Both halves at 44.1 kHz, the bilinear one included.
    const Fields in = EqFields(filter);
    if (!IsEqKind(in.kind))
        return false;
    if (!IsDesignableQuality(filter.quality))
        return refuse(out);
    return finish(MeanOfScaled(BilinearEq(in, filter.gain, filter.quality, kDesignRate),
                               MatchedEq(in, filter.gain, filter.quality))
                      .data(),
                  out);
}

std::unique_ptr<ICoefficientGenerator> MakeGenerator(Transform transform) {
    switch (transform) {
    case Transform::MatchedZ:
        return std::make_unique<MatchedZGenerator>();
    case Transform::Mixed:
        return std::make_unique<MixedGenerator>();
    case Transform::Bilinear:
        break;
    }
    return std::make_unique<BilinearGenerator>();
}

} // namespace sonalis
