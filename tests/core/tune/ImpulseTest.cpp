// Impulse responses: the two file kinds read alike, their faults refused with
// their line or field, and the analysis checked against responses whose
// arrival, polarity and phase are known in closed form.
#include "SyntheticImpulse.h"
#include "tune/ImpulseAnalysis.h"
#include "tune/ImpulseResponse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

using namespace sonalis;
using namespace sonalis::synthetic;

namespace {

constexpr double kRate = kImpulseRate;

// This is a view and not a copy, so the string must outlive it. A temporary passed straight into
// an import call lives until that call has returned; keeping the span any longer would leave it
// dangling.
std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Phase difference folded into (-180, 180].
double PhaseError(double a, double b) {
    // Phases that differ by whole turns are the same phase: 179 against -179 degrees is a raw
    // difference of 358, which folds to -2.
    return std::remainder(a - b, 360.0);
}

TEST(ImpulseAnalysis, PeakOfAFractionalDelayToAHundredthOfASample) {
    // Whole, quarter, half and odd fractions of a sample: picking the largest sample would miss
    // 1000.5 by half a sample, so the peak has to be found between samples.
    for (double at : {1000.0, 1000.25, 1000.5, 1000.73, 2047.91}) {
        SCOPED_TRACE(at);
        const auto x = DelayedPulse(8192, at, 0.5);
        const ImpulseAnalysis a = AnalyseImpulse(x, kRate, 200.25, {});
        ASSERT_TRUE(a.ok) << a.error;
        EXPECT_NEAR(a.peakIndex, at, 0.01);
        // Time counts from the stated zero, which may itself fall between samples. For a peak at
        // 1000, (1000 - 200.25) / 48000 s is 16.66 ms. The tolerance is the same hundredth of a
        // sample, expressed in milliseconds.
        EXPECT_NEAR(a.peakMs, (at - 200.25) / kRate * 1000.0, 0.01 / kRate * 1000.0);
        EXPECT_TRUE(a.absoluteTime);
        EXPECT_EQ(a.polarity, 1);
        EXPECT_NEAR(a.peakDbfs, 20.0 * std::log10(0.5), 0.01);
        // A pure delay: flat, with the phase of the delay from time zero.
        for (std::size_t k = 0; k < a.frequencyHz.size(); k += 97) {
            if (a.frequencyHz[k] > 15000.0)
                continue;
            // A delay turns the phase by 360 degrees per cycle. At 1 kHz, 799.75 samples are 16.66
            // cycles or -5998.1 degrees, which the analysis may equally report as 121.9, hence the
            // folded comparison.
            const double want = -360.0 * a.frequencyHz[k] * (at - 200.25) / kRate;
            EXPECT_NEAR(PhaseError(a.phaseDeg[k], want), 0.0, 0.5) << a.frequencyHz[k];
        }
    }
}

TEST(ImpulseAnalysis, NoTimeReferenceCountsFromTheFirstSample) {
    // Sample 480 at 48 kHz lies 10 ms after the first sample. Without a reference the time is
    // still given, but absoluteTime says that it cannot be compared between measurements.
    const auto x = DelayedPulse(4096, 480.0);
    const ImpulseAnalysis a = AnalyseImpulse(x, kRate, std::nullopt, {});
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_FALSE(a.absoluteTime);
    EXPECT_NEAR(a.peakMs, 10.0, 1e-4);
}

TEST(ImpulseAnalysis, InvertedDriversReadNegative) {
    const Biquad bp = BandPass(1000.0, 1.4, kRate);
    // The pulse is a bare arrival, while the band-pass rings to both signs after its start, so its
    // polarity is harder to tell. The cases own their samples because the loop negates them in
    // place.
    struct Case {
        const char* name;
        std::vector<double> x;
    } cases[] = {{"pulse", DelayedPulse(4096, 900.4)}, {"band-pass", BiquadImpulse(bp, 16384, 600)}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to run before the samples are negated, since both analyses read the same vector.
        const ImpulseAnalysis upright = AnalyseImpulse(c.x, kRate, 0.0, {});
        for (double& v : c.x)
            v = -v;
        const ImpulseAnalysis inverted = AnalyseImpulse(c.x, kRate, 0.0, {});
        ASSERT_TRUE(upright.ok && inverted.ok);
        EXPECT_EQ(upright.polarity, 1);
        EXPECT_EQ(inverted.polarity, -1);
        EXPECT_NEAR(inverted.peakMs, upright.peakMs, 1e-9);
        // Inversion adds half a turn at every frequency and leaves the timing alone; one point
        // well inside the grid is enough to show it.
        EXPECT_NEAR(PhaseError(inverted.phaseDeg[500], upright.phaseDeg[500] + 180.0), 0.0, 1e-6);
    }
}

TEST(ImpulseAnalysis, BandPassPhaseFollowsItsFormula) {
    const Biquad bp = BandPass(800.0, 2.0, kRate);
    const std::size_t at = 3000;
    // The half sample gives the phase a slope of its own: at 8 kHz it is 360 * 8000 * 0.5 / 48000
    // = 30 degrees, so an analysis that rounded time zero to a whole sample would fail.
    const double t0 = 2999.5; // half a sample before the response starts
    const auto x = BiquadImpulse(bp, 65536, at);
    ImpulseAnalysisOptions options;
    // The window keeps 500 ms after the peak, or 24000 samples, so that the ringing has died away
    // before it is cut. A short window would smear the response and miss the closed form.
    options.window = {20.0, 500.0};
    const ImpulseAnalysis a = AnalyseImpulse(x, kRate, t0, options);
    ASSERT_TRUE(a.ok) << a.error;
    int checked = 0;
    for (std::size_t k = 0; k < a.frequencyHz.size(); ++k) {
        const double f = a.frequencyHz[k];
        if (f < 100.0 || f > 8000.0)
            continue;
        // The expected response is the filter's own, turned by the time from t0 to the sample
        // where it starts. The delay changes the phase and not the level.
        const std::complex<double> h =
            bp.At(f, kRate) * std::polar(1.0, -2.0 * std::numbers::pi * f * (at - t0) / kRate);
        EXPECT_NEAR(PhaseError(a.phaseDeg[k], std::arg(h) * 180.0 / std::numbers::pi), 0.0, 0.5) << f;
        EXPECT_NEAR(a.levelDb[k], 20.0 * std::log10(std::abs(h)), 0.05) << f;
        ++checked;
    }
    // Guards against passing without a check: a grid with no points in the range would skip every
    // comparison above.
    EXPECT_GT(checked, 500);
}

TEST(ImpulseAnalysis, TwoDriversThroughACrossoverSumAsTheirClosedForm) {
    // A first-order pair: the low-pass L and the high-pass 1 - L add to the impulse itself;
    // with the tweeter inverted, the difference is 2L - 1, an all-pass.
    const Biquad lp = FirstOrderLowPass(2000.0, kRate);
    const std::size_t at = 2400;
    const auto woofer = BiquadImpulse(lp, 32768, at);
    std::vector<double> tweeter(woofer.size());
    // Subtracting the woofer from a unit impulse at the same sample builds 1 - L directly in time,
    // so the pair adds up to the impulse by construction.
    for (std::size_t n = 0; n < woofer.size(); ++n)
        tweeter[n] = (n == at ? 1.0 : 0.0) - woofer[n];
    ImpulseAnalysisOptions options;
    options.window = {40.0, 200.0};
    // Both drivers use the same time zero and the same window. Their complex responses can be
    // added only because each keeps its delay from that common zero.
    const ImpulseAnalysis w = AnalyseImpulse(woofer, kRate, 0.0, options);
    const ImpulseAnalysis t = AnalyseImpulse(tweeter, kRate, 0.0, options);
    ASSERT_TRUE(w.ok && t.ok);
    for (std::size_t k = 0; k < w.frequencyHz.size(); k += 37) {
        const double f = w.frequencyHz[k];
        // The impulse sits at sample 2400, so even a perfect sum is not 1 but a pure delay of that
        // many samples.
        const std::complex<double> delay = std::polar(1.0, -2.0 * std::numbers::pi * f * at / kRate);
        const std::complex<double> low = lp.At(f, kRate);
        const std::complex<double> sum = w.response[k] + t.response[k];
        const std::complex<double> difference = w.response[k] - t.response[k];
        EXPECT_NEAR(std::abs(sum - delay), 0.0, 0.01) << f;
        EXPECT_NEAR(std::abs(difference - (2.0 * low - 1.0) * delay), 0.0, 0.01) << f;
    }
}

TEST(ImpulseAnalysis, OnsetIsTheFirstArrivalAboveItsFraction) {
    // A weak early arrival 2 ms before the main one, a fifth of its height.
    auto x = DelayedPulse(16384, 4000.0);
    // 96 samples at 48 kHz are 2 ms. At a height of 0.2 this arrival lies between the two onset
    // fractions tried below, 0.1 and 0.3, so the fraction decides which arrival counts as the
    // onset.
    const auto early = DelayedPulse(16384, 4000.0 - 96.0, 0.2);
    for (std::size_t n = 0; n < x.size(); ++n)
        x[n] += early[n];
    ImpulseAnalysisOptions options;
    options.onsetFraction = 0.1;
    const ImpulseAnalysis low = AnalyseImpulse(x, kRate, 0.0, options);
    options.onsetFraction = 0.3;
    const ImpulseAnalysis high = AnalyseImpulse(x, kRate, 0.0, options);
    ASSERT_TRUE(low.ok && high.ok);
    const double earlyMs = 3904.0 / kRate * 1000.0, mainMs = 4000.0 / kRate * 1000.0;
    // The onset is where the rising edge crosses the threshold, so it comes before the top of its
    // pulse, but by less than 0.1 ms, about 5 samples.
    EXPECT_NEAR(low.onsetMs, earlyMs, 0.1);
    EXPECT_LT(low.onsetMs, earlyMs);
    EXPECT_NEAR(high.onsetMs, mainMs, 0.1);
    EXPECT_LT(high.onsetMs, mainMs);
    // The early arrival moves the onset but not the peak, which stays at the highest point.
    EXPECT_NEAR(high.peakMs, mainMs, 1e-3);
}

TEST(ImpulseAnalysis, RefusesWhatHoldsNoResponse) {
    const auto x = DelayedPulse(4096, 1000.0);
    const std::vector<double> silent(4096, 0.0);
    ImpulseAnalysisOptions badWindow;
    badWindow.window.afterMs = 0.0;
    ImpulseAnalysisOptions badRange;
    // 30 kHz lies above half the sample rate of 48 kHz, where the samples hold no information.
    badRange.fromHz = 30000.0;
    struct Case {
        const char* name;
        // A view into x or silent, both of which outlive the cases; the too-short case looks at
        // the first 8 samples of a good response.
        std::span<const double> x;
        double rate;
        ImpulseAnalysisOptions options;
        const char* error;
    } cases[] = {
        {"silent", silent, kRate, {}, "silent"},
        {"too short", std::span(x).first(8), kRate, {}, "only 8 samples"},
        {"rate", x, 10.0, {}, "sample rate"},
        {"window", x, kRate, badWindow, "window"},
        {"range", x, kRate, badRange, "frequency range"},
    };
    for (const Case& c : cases) {
        const ImpulseAnalysis a = AnalyseImpulse(c.x, c.rate, 0.0, c.options);
        EXPECT_FALSE(a.ok) << c.name;
        EXPECT_NE(a.error.find(c.error), std::string::npos) << c.name << ": " << a.error;
        // A refusal must leave no half-made response that a caller could plot or add to another.
        EXPECT_TRUE(a.response.empty()) << c.name;
    }
}

TEST(ImpulseWindows, SuitTheDriversBand) {
    // Low frequencies need long windows, because a window resolves little below the inverse of its
    // length. A band up to 80 Hz gets 500 ms after the peak and 125 ms before it, and the higher
    // bands get less and less.
    EXPECT_EQ(DefaultImpulseWindow(0.0, 80.0).afterMs, 500.0);
    EXPECT_EQ(DefaultImpulseWindow(0.0, 80.0).beforeMs, 125.0);
    EXPECT_LT(DefaultImpulseWindow(3000.0, 0.0).afterMs, DefaultImpulseWindow(300.0, 3000.0).afterMs);
    EXPECT_LT(DefaultImpulseWindow(300.0, 3000.0).afterMs, DefaultImpulseWindow(60.0, 300.0).afterMs);
}

// ---- files -----------------------------------------------------------------------------

TEST(ImpulseFiles, TextExportAndWavReadAlike) {
    const auto x = DelayedPulse(12000, 2400.3, 0.7);
    const double t0 = 480.0;
    const ImpulseImport text = ImportImpulseBytes(Bytes(ImpulseText(x, kRate, t0)));
    ASSERT_TRUE(text.ok) << text.error;
    ASSERT_TRUE(text.response.timeZero.has_value());
    EXPECT_NEAR(*text.response.timeZero, t0, 1e-9);
    // The text stores the sample interval, not the rate, so 2.0833333333333333e-05 s has to come
    // back as exactly 48000 Hz.
    EXPECT_EQ(text.response.sampleRateHz, kRate);
    const ImpulseAnalysis fromText = AnalyseImpulse(text.response, {});
    ASSERT_TRUE(fromText.ok);
    EXPECT_NEAR(fromText.peakDbfs, 20.0 * std::log10(0.7), 0.01);

    struct Case {
        WavFormat format;
        int channels;
        double levelDb; // how close the quantised samples come
    } cases[] = {{WavFormat::Int16, 1, 0.05},
                 {WavFormat::Int24, 2, 0.01},
                 {WavFormat::Int32, 1, 0.01},
                 {WavFormat::Float32, 3, 0.01}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        const auto bytes = WavBytes(x, static_cast<int>(kRate), c.format, c.channels);
        ImpulseImport wav = ImportImpulseBytes(bytes);
        ASSERT_TRUE(wav.ok) << wav.error;
        // A WAV carries no time zero, so the import leaves it unset instead of assuming the first
        // sample. A file with several channels also gives one warning, whether it has two or
        // three.
        EXPECT_FALSE(wav.response.timeZero.has_value());
        EXPECT_EQ(wav.warnings.size(), c.channels > 1 ? 1u : 0u);
        std::string error;
        // Has to come before the analysis: with time zero at 480 the peak reads (2400.3 - 480) /
        // 48 = 40.0 ms, without it 50.0 ms, and the phases would disagree as well.
        ASSERT_TRUE(StateTimeZero(wav.response, t0, error)) << error;
        const ImpulseAnalysis fromWav = AnalyseImpulse(wav.response, {});
        ASSERT_TRUE(fromWav.ok);
        EXPECT_NEAR(fromWav.peakMs, fromText.peakMs, 1e-4);
        EXPECT_EQ(fromWav.polarity, fromText.polarity);
        for (std::size_t k = 0; k < fromText.levelDb.size(); k += 50) {
            if (fromText.frequencyHz[k] > 15000.0)
                continue;
            EXPECT_NEAR(fromWav.levelDb[k], fromText.levelDb[k], c.levelDb) << fromText.frequencyHz[k];
            EXPECT_NEAR(PhaseError(fromWav.phaseDeg[k], fromText.phaseDeg[k]), 0.0, 0.2);
        }
    }
}

TEST(ImpulseFiles, TextExportKeepsItsOffsetAndFractionalTimeZero) {
    const auto x = DelayedPulse(2000, 700.0);
    // The 94.5 dB offset is kept in its own field and not applied to the samples, so the peak
    // still reads 1.0 below.
    const ImpulseImport r = ImportImpulseText(ImpulseText(x, 44100.0, 123.4, 94.5));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_NEAR(*r.response.timeZero, 123.4, 1e-9);
    EXPECT_NEAR(r.response.sampleRateHz, 44100.0, 1e-6);
    EXPECT_EQ(r.response.levelOffsetDb, 94.5);
    EXPECT_EQ(r.response.samples.size(), 2000u);
    EXPECT_NEAR(r.response.samples[700], 1.0, 1e-9);
}

// Replaces the first occurrence of `from` in `text`.
std::string With(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    // An expectation does not stop the function, but replace() throws std::out_of_range when given
    // npos. A pattern that no longer matches therefore fails the test and never passes the text on
    // unchanged.
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

TEST(ImpulseFiles, FaultsNameTheirLineOrFieldAndGiveNothing) {
    const std::string good = ImpulseText(DelayedPulse(100, 30.0), kRate, 10.0);
    // Lines: 1-2 comments, 3 peak value, 4 peak index, 5 length, 6 interval, 7 start,
    // 8 offset, 9 "* Data start", samples from 10.
    struct Case {
        const char* name;
        std::string text;
        int line;
        const char* error;
    } cases[] = {
        {"header only", good.substr(0, good.find("* Data start")), 0, "no \"* Data start\" line"},
        {"no data start", With(good, "* Data start\n", ""), 9,
         "expected \"VALUE // NAME\" or \"* Data start\""},
        {"missing field", With(good, "// Sample interval (seconds)", "// Something else"), 0,
         "no \"Sample interval (seconds)\" line"},
        {"field not a number", With(good, "100 // Response length", "1OO // Response length"), 5,
         "\"1OO\" is not a number (Response length)"},
        {"field twice", With(good, "* Data start", "0 // Data offset (dB)\n* Data start"), 9, "given twice"},
        {"not a header line", With(good, "* IR is normalised", "IR is normalised"), 2, "VALUE // NAME"},
        {"zero interval", With(good, "2.0833333333333333e-05 // Sample", "0 // Sample"), 6,
         "Sample interval (seconds) 0 is out of range"},
        {"length short", With(good, "100 // Response length", "101 // Response length"), 109,
         "ends after 100 samples"},
        {"length long", With(good, "100 // Response length", "99 // Response length"), 109,
         "more samples than the Response length (99)"},
        {"bad sample", With(good, "* Data start\n", "* Data start\n0.5x\n"), 10, "\"0.5x\" is not a sample"},
        {"nan sample", With(good, "* Data start\n", "* Data start\nnan\n"), 10, "\"nan\" is not a sample"},
        {"peak index outside", With(good, "30 // Peak index", "100 // Peak index"), 4,
         "Peak index 100 is not a sample"},
    };
    for (const Case& c : cases) {
        const ImpulseImport r = ImportImpulseText(c.text);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.errorLine, c.line) << c.name << ": " << r.error;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
        EXPECT_TRUE(r.response.samples.empty()) << c.name;
    }
}

TEST(ImpulseFiles, WavFaultsAreRefused) {
    const auto x = DelayedPulse(200, 50.0);
    auto truncated = WavBytes(x, 48000, WavFormat::Int16);
    // 30 bytes end inside the format chunk, so not even the sample format can be read in full.
    truncated.resize(30);
    auto eightBit = WavBytes(x, 48000, WavFormat::Int16);
    // Both bytes change together, since one channel of 8 bits takes one byte per frame. The header
    // stays consistent, and the sample format is what gets refused.
    eightBit[34] = 8; // bits per sample
    eightBit[32] = 1; // block align
    // A well-formed file, so the refusal must come from the length of the response and not from
    // the WAV reader.
    auto tiny = WavBytes(std::vector<double>(4, 0.1), 48000, WavFormat::Float32);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* error;
    } cases[] = {{"truncated", truncated, "not a readable WAV"},
                 {"8 bit", eightBit, "sample format"},
                 {"too short", tiny, "only 4 samples"}};
    for (const Case& c : cases) {
        const ImpulseImport r = ImportImpulseBytes(c.bytes);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
        EXPECT_TRUE(r.response.samples.empty());
    }
}

TEST(ImpulseFiles, StatedTimeZeroMustLieWithinTheResponse) {
    ImpulseResponse r;
    // Only the number of samples matters here, as the stated index is checked against the length:
    // 12.5 lies between two samples and is accepted, 100.5 lies past the end.
    r.samples.assign(100, 0.0);
    std::string error;
    EXPECT_TRUE(StateTimeZero(r, 12.5, error));
    EXPECT_EQ(*r.timeZero, 12.5);
    EXPECT_FALSE(StateTimeZero(r, 100.5, error));
    EXPECT_NE(error.find("not a sample index"), std::string::npos);
    EXPECT_EQ(*r.timeZero, 12.5); // a refused index changes nothing
    // Stating no time zero is valid and clears an earlier one, so a user can take the statement
    // back.
    EXPECT_TRUE(StateTimeZero(r, std::nullopt, error));
    EXPECT_FALSE(r.timeZero.has_value());
}

TEST(ImpulseFiles, FileReaderRefusesWhatIsNoRegularFile) {
    // A folder exists and has a valid path, so a check for existence alone would let it through to
    // the reader.
    const ImpulseImport folder = ReadImpulseFile(std::filesystem::temp_directory_path().string());
    EXPECT_FALSE(folder.ok);
    EXPECT_NE(folder.error.find("regular file"), std::string::npos);
    const auto path = std::filesystem::temp_directory_path() / "sonalis-impulse-test.txt";
    {
        // The inner block closes the stream, which writes out its buffer before the file is read
        // back. Binary mode keeps the line ends as they were generated on every platform.
        std::ofstream out(path, std::ios::binary);
        out << ImpulseText(DelayedPulse(300, 40.0), kRate, 0.0);
    }
    const ImpulseImport read = ReadImpulseFile(path.string());
    // The samples are already in memory, so the file can go before the checks and nothing is left
    // behind if one of them fails.
    std::filesystem::remove(path);
    EXPECT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.response.samples.size(), 300u);
}

} // namespace
