// sonalis-cli impulse, predict and align --impulses: responses with known
// arrivals in both file kinds, the prediction against a direct complex product
// of the windowed samples' transform and the channel's words, and the refusals.
#include "CliRun.h"
#include "SyntheticImpulse.h"
#include "app/BlockBuilder.h"
#include "app/SettingsFile.h"
#include "dsp/CoefficientGenerator.h"
#include "tune/Measurement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>

using namespace sonalis;
using namespace sonalis::synthetic;
using clitest::Cli;
using clitest::CliRun;

namespace {

// Sample positions in these tests are counted at this rate, where 48 samples make a millisecond:
// 144 samples are 3.0 ms and 201.6 samples are 4.2 ms.
constexpr double kRate = kImpulseRate;
constexpr double kPi = std::numbers::pi;

// The tests work on one settings file, eqs, which EditSet rewrites in place. Edits made within a
// test therefore add up, and a later step has to undo a value it no longer wants.
class ImpulseCli : public clitest::CliFolderTest {
protected:
    ImpulseCli() : CliFolderTest("sonalis-impulse-", "car.eqs") {}

    // Binary mode keeps the bytes as given, which WriteWav depends on. The temporary stream closes
    // at the end of its statement, so the file is complete before a command opens it.
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string WriteWav(const std::string& name, const std::vector<double>& x) {
        const auto bytes = WavBytes(x, static_cast<int>(kRate), WavFormat::Float32);
        // Built from an iterator range, so zero bytes in the WAV data do not cut the string short.
        return Write(name, std::string(bytes.begin(), bytes.end()));
    }
    // The figure after `key` in the report ("peak_ms 3.0000").
    static double Figure(const std::string& report, const std::string& key) {
        // The space after the key keeps a longer word that merely starts with it from matching.
        // The first match counts.
        const std::size_t at = report.find(key + " ");
        EXPECT_NE(at, std::string::npos) << key << " in " << report;
        // stod stops at the first character that is not part of the number, so text after the
        // figure does no harm. A missing key gives NaN, which fails the comparison in the caller
        // as well.
        return at == std::string::npos ? std::nan("") : std::stod(report.substr(at + key.size() + 1));
    }
    // Reads all sets, changes the first and writes all of them back, so the others keep their
    // values. A failed ASSERT returns from this helper and not from the test that called it.
    void EditSet(const std::function<void(ParameterSet&)>& edit) {
        ParameterSet sets[kSetCount];
        ASSERT_TRUE(ReadSettingsFile(eqs, 0, sets).ok());
        edit(sets[0]);
        ASSERT_TRUE(WriteSettingsFile(eqs, sets).ok());
    }
    // Takes the channel number as the command line does, counted from 1, and looks up its record,
    // since the records are stored in another order. EXPECT is used because ASSERT cannot stand in
    // a function that returns a value.
    float DelayIn(const std::string& file, int channel) {
        ParameterSet sets[kSetCount];
        EXPECT_TRUE(ReadSettingsFile(file, 0, sets).ok());
        return sets[0].outputs[channelToRecord[channel - 1]].outputDelay;
    }
};

TEST_F(ImpulseCli, ReportsArrivalPolarityAndLevelAndWritesTheResponse) {
    // 3 ms after time zero, inverted, at half of full scale.
    const auto x = DelayedPulse(9600, 480.0 + 144.0, -0.5);
    const std::string text = Write("ir.txt", ImpulseText(x, kRate, 480.0));
    const std::string meas = (dir / "meas.txt").string();
    const CliRun run = Cli({"impulse", text, "--points", "300", "-o", meas});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The peak is at sample 624 and time zero at 480, so 144 samples or 3.0 ms lie between them.
    EXPECT_NEAR(Figure(run.out, "peak_ms"), 3.0, 1e-4);
    // The band-limited pulse starts to rise before its peak, so the onset must come earlier than
    // 3.0 ms, though by less than half a millisecond.
    EXPECT_LT(Figure(run.out, "onset_ms"), 3.0);
    EXPECT_GT(Figure(run.out, "onset_ms"), 2.5);
    EXPECT_EQ(Figure(run.out, "polarity"), -1.0);
    // The level is that of the magnitude: 20 log10(0.5) is -6.02 dB, and the minus sign shows up
    // in the polarity alone.
    EXPECT_NEAR(Figure(run.out, "peak_dbfs"), -6.02, 0.01);
    // The response as the measurement import reads it, for the plot and the auto EQ.
    const MeasurementImport m = ReadMeasurementFile(meas);
    ASSERT_TRUE(m.ok) << m.error;
    EXPECT_EQ(m.measurement.frequencyHz.size(), 300u);
    // With a pulse height of 0.5 the level is 20 log10(0.625), about -4.08 dB. Point 100 of the
    // 300 is taken as one inside the band.
    EXPECT_EQ(m.measurement.phaseDeg.size(), 300u);
    // A pulse band-limited to 0.8 of half the rate has 1 / 0.8 times its height in its band.
    EXPECT_NEAR(m.measurement.levelDb[100], 20.0 * std::log10(0.5 / 0.8), 0.05);

    // The same response as a WAV: no time reference until --t0 states it.
    const std::string wav = WriteWav("ir.wav", x);
    const CliRun relative = Cli({"impulse", wav});
    ASSERT_EQ(relative.code, 0) << relative.err;
    EXPECT_NE(relative.err.find("no time reference"), std::string::npos);
    // Without a reference the time counts from the first sample: 624 samples are 13.0 ms.
    EXPECT_NEAR(Figure(relative.out, "peak_ms"), 13.0, 1e-4);
    // --t0 is a sample index, not a time. 480 restores the reference the text file carried, and
    // with it the 3.0 ms.
    const CliRun stated = Cli({"impulse", wav, "--t0", "480"});
    ASSERT_EQ(stated.code, 0) << stated.err;
    EXPECT_EQ(stated.err, "");
    EXPECT_NEAR(Figure(stated.out, "peak_ms"), 3.0, 1e-4);

    // The response on standard output moves the figures to stderr; standard input is read too.
    std::istringstream in(ImpulseText(x, kRate, 480.0));
    // RunCli is called directly here because the test has to supply the input stream itself.
    std::ostringstream out, err;
    ASSERT_EQ(cli::RunCli({"impulse", "-", "--points", "10", "-o", "-"}, in, out, err), 0) << err.str();
    EXPECT_NEAR(Figure(err.str(), "peak_ms"), 3.0, 1e-4);
    const std::string table = out.str();
    // One line for each point and nothing else: a figure or heading that strayed into the table
    // would change the count.
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 10);
}

TEST_F(ImpulseCli, RefusalsExitTwoForUsageAndOneForFiles) {
    // 2000 samples long, so the --t0 of 5000 below lies past its end.
    const std::string good = Write("ir.txt", ImpulseText(DelayedPulse(2000, 300.0), kRate, 100.0));
    // Has a length, a data start and a sample, but lacks the peak value line that the reader asks
    // for by name.
    const std::string bad = Write("bad.txt", "1 // Response length\n* Data start\n0.1\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int code;
        const char* error;
    } cases[] = {
        {"window", {"impulse", good, "--window", "125"}, 2, "--window takes BEFORE_MS,AFTER_MS"},
        {"window range", {"impulse", good, "--window", "0,500"}, 2, "--window takes"},
        {"points", {"impulse", good, "--points", "1"}, 2, "--points must be 2 to 100000"},
        {"t0 outside", {"impulse", good, "--t0", "5000"}, 2, "not a sample index"},
        {"missing file", {"impulse", (dir / "none.txt").string()}, 1, "cannot open the impulse response"},
        {"bad file", {"impulse", bad}, 1, "no \"Peak value before normalisation\" line"},
        {"predict without channel", {"predict", eqs, "--impulses", "1=" + good}, 2, "give one of --channel"},
        {"predict unmeasured channel",
         {"predict", eqs, "--impulses", "1=" + good, "--sum", "1,2"},
         2,
         "Channel 2 has no impulse response"},
        {"predict bad list",
         {"predict", eqs, "--impulses", "1", "--channel", "1"},
         2,
         "'1' is not CHANNEL=FILE"},
        {"predict unreadable", {"predict", eqs, "--impulses", "1=" + bad, "--channel", "1"}, 1, "bad.txt"},
    };
    // A refusal is one line on standard error and an empty standard output, so a script reading
    // the output never takes a message for data.
    for (const Case& c : cases) {
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.code, c.code) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << c.name << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.name << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.name;
    }
}

// One section's complex gain from its words at the plot's 49500 Hz.
std::complex<double> SectionAt(const BiquadCoefficients& c, double hz) {
    // One sample of delay at this frequency. At 12375 Hz, a quarter of the rate, it is a turn of
    // -90 degrees.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * hz / 49500.0);
    const std::complex<double> num =
        c.words[0] * 0x1p-28 + c.words[1] * 0x1p-28 * z1 + c.words[2] * 0x1p-28 * z1 * z1;
    const std::complex<double> den = 1.0 + c.words[3] * 0x1p-30 * z1 + c.words[4] * 0x1p-30 * z1 * z1;
    return num / den;
}

// The channel as the block plays it, section by section, with gain, polarity and delay.
std::complex<double> PlayedAt(const OutputBlock& record, double hz) {
    // The gain code has 24 fractional bits, so 2^24 is unity. Inverting the phase is a factor of
    // -1 on the whole channel.
    std::complex<double> h = record.gainCode * 0x1p-24 * (record.invertPhase ? -1.0 : 1.0);
    const ChannelSections sections = ActiveOutputSections(record);
    for (const BiquadCoefficients& c : sections.span())
        h *= SectionAt(c, hz);
    // A delay leaves the magnitude alone and turns the phase in proportion to frequency. It counts
    // samples at 49500 Hz, not at the rate of the impulse responses, so 49.5 samples make a
    // millisecond.
    return h * std::polar(1.0, -2.0 * kPi * hz * record.delaySamples / 49500.0);
}

// The transform of the samples under the half-Hann window around `peak`, by the direct sum,
// with the phase from time zero `t0`.
std::complex<double> WindowedAt(const std::vector<double>& x, double peak, double t0, double beforeMs,
                                double afterMs, double hz) {
    const double before = beforeMs * kRate / 1000.0, after = afterMs * kRate / 1000.0;
    std::complex<double> sum;
    for (std::size_t n = 0; n < x.size(); ++n) {
        const double t = static_cast<double>(n) - peak;
        // Past the ends the cosine would rise again and let late samples back in, so these are
        // left out altogether.
        if (t < -before || t > after)
            continue;
        // The two sides have their own lengths and meet at 1 on the peak. With 5 ms before, which
        // is 240 samples, a sample 120 before the peak is weighted 0.5 and one 240 before it 0.
        const double w = 0.5 * (1.0 + std::cos(kPi * t / (t < 0 ? before : after)));
        // The phase counts from t0 and not from the peak. This keeps the arrival time in the
        // result, which the sum of two channels depends on.
        sum += x[n] * w * std::polar(1.0, -2.0 * kPi * hz * (static_cast<double>(n) - t0) / kRate);
    }
    return sum;
}

TEST_F(ImpulseCli, PredictIsTheMeasuredResponseTimesTheChannelAsPlayed) {
    // Channel 1 a tweeter: high-pass at 2 kHz, inverted, 0.5 ms late; channel 2 a woofer:
    // low-pass at 2 kHz, a cut at 300 Hz.
    EditSet([](ParameterSet& set) {
        OutputChannel& tweeter = set.outputs[channelToRecord[0]];
        tweeter.crossovers[0] = {1, kHighPass, 2000, 2, 0};
        tweeter.invertPhase = 1;
        tweeter.outputDelay = 0.5f;
        OutputChannel& woofer = set.outputs[channelToRecord[1]];
        woofer.crossovers[1] = {1, kLowPass, 2000, 4, 0};
        woofer.filters[0] = {kPeak, 0, 300, -6.0f, 2.0f, 0, {}};
    });
    const double t0 = 240.0;
    // Half a sample off the grid, so the peak has to be found between samples. Rounding it would
    // shift the window away from the one used for the comparison.
    const auto tweeterIr = DelayedPulse(9600, t0 + 150.5, 0.4);
    const auto wooferIr = BiquadImpulse(BandPass(400.0, 0.7, kRate), 48000, 400);
    const std::string list = "1=" + Write("t.txt", ImpulseText(tweeterIr, kRate, t0)) +
                             ",2=" + Write("w.txt", ImpulseText(wooferIr, kRate, t0));
    // Both runs use the same number of points, so their rows can be read side by side below.
    const CliRun one = Cli({"predict", eqs, "--impulses", list, "--channel", "1", "--points", "120"});
    const CliRun sum = Cli({"predict", eqs, "--impulses", list, "--sum", "1,2", "--points", "120"});
    ASSERT_EQ(one.code, 0) << one.err;
    ASSERT_EQ(sum.code, 0) << sum.err;

    ParameterSet sets[kSetCount];
    ASSERT_TRUE(ReadSettingsFile(eqs, 0, sets).ok());
    BilinearGenerator bilinear;
    // Built from the edited file the commands read, so the comparison uses the coefficient words,
    // gain and delay of that very set.
    const TargetBlock block = BuildTargetBlock(sets[0], bilinear);
    // The tweeter's window for a band from 2 kHz: 5 ms before, 20 ms after its peak.
    const double wooferPeak = 400.0 + [&] {
        std::size_t p = 0;
        for (std::size_t n = 0; n < wooferIr.size(); ++n)
            if (std::fabs(wooferIr[n]) > std::fabs(wooferIr[p]))
                p = n;
        return static_cast<double>(p) - 400.0;
    }();
    std::istringstream oneLines(one.out), sumLines(sum.out);
    double hz = 0, db = 0, deg = 0;
    int rows = 0;
    while (oneLines >> hz >> db >> deg) {
        const std::complex<double> t = WindowedAt(tweeterIr, t0 + 150.5, t0, 5.0, 20.0, hz) *
                                       PlayedAt(block.outputs[channelToRecord[0]], hz);
        EXPECT_NEAR(db, 20.0 * std::log10(std::abs(t)), 0.05) << hz;
        // Far down in the stop band a tiny error turns the angle a long way, so the phase is
        // compared above -60 dB only, a magnitude of 0.001.
        if (20.0 * std::log10(std::abs(t)) > -60.0) {
            // The remainder folds the difference into -180 to 180 degrees: 179.9 against -179.9
            // counts as 0.2 apart, not 359.8.
            EXPECT_NEAR(std::remainder(deg - std::arg(t) * 180.0 / kPi, 360.0), 0.0, 0.5) << hz;
        }
        // The woofer's window for a band up to 2 kHz: 60 ms before, 250 ms after.
        const std::complex<double> w = WindowedAt(wooferIr, wooferPeak, t0, 60.0, 250.0, hz) *
                                       PlayedAt(block.outputs[channelToRecord[1]], hz);
        double sumHz = 0, sumDb = 0, sumDeg = 0;
        ASSERT_TRUE(sumLines >> sumHz >> sumDb >> sumDeg);
        EXPECT_EQ(sumHz, hz);
        // The responses are added as complex numbers before the level is taken, so the tweeter's
        // inversion and delay show as gain or cancellation around the crossover.
        EXPECT_NEAR(sumDb, 20.0 * std::log10(std::abs(t + w)), 0.05) << hz;
        ++rows;
    }
    // Without this count an empty or broken table would end the loop early and pass.
    EXPECT_EQ(rows, 120);
}

TEST_F(ImpulseCli, AlignFromImpulsesWritesTheDelaysOfTheArrivals) {
    const double t0 = 480.0;
    // Channel 1 arrives at 3.0 ms, channel 2 at 4.2 ms.
    const std::string one = Write("1.txt", ImpulseText(DelayedPulse(9600, t0 + 144.0), kRate, t0));
    const std::string two = Write("2.txt", ImpulseText(DelayedPulse(9600, t0 + 201.6), kRate, t0));
    const std::string out = (dir / "aligned.eqs").string();
    const CliRun run = Cli({"align", eqs, "--impulses", "1=" + one + ",2=" + two, "-o", out});
    ASSERT_EQ(run.code, 0) << run.err;
    // The latest arrival sets the target and gets no delay; the other gets the difference, 4.2 -
    // 3.0 = 1.2 ms. At 49.5 samples a millisecond that is 59.4, reported as 59 samples.
    EXPECT_EQ(run.out, "Channel 1: arrives 3.000 ms, delay 1.2 ms, 59 samples, residual 0.0 mm\n"
                       "Channel 2: arrives 4.200 ms, delay 0.0 ms, 0 samples, residual 0.0 mm\n");
    EXPECT_FLOAT_EQ(DelayIn(out, 1), 1.2f);
    EXPECT_FLOAT_EQ(DelayIn(out, 2), 0.0f);

    // Measured with channel 1 already 0.5 ms late: its driver arrives at 2.5 ms.
    const CliRun stated =
        Cli({"align", eqs, "--impulses", "1=" + one + ",2=" + two, "--measured-delays", "1=0.5", "-o", out});
    ASSERT_EQ(stated.code, 0) << stated.err;
    // The delay active during the measurement is taken off the arrival first: 3.0 - 0.5 = 2.5 ms,
    // and 4.2 - 2.5 = 1.7 ms.
    EXPECT_FLOAT_EQ(DelayIn(out, 1), 1.7f);

    // The set's own delays are the default: the same 0.5 ms in the file.
    EditSet([](ParameterSet& set) { set.outputs[channelToRecord[0]].outputDelay = 0.5f; });
    ASSERT_EQ(Cli({"align", eqs, "--impulses", "1=" + one + ",2=" + two, "-o", out}).code, 0);
    EXPECT_FLOAT_EQ(DelayIn(out, 1), 1.7f);

    // Measured with 0.3 ms on "Equalizing Output", which stays: the group delay is the rest.
    EditSet([](ParameterSet& set) {
        set.outputs[channelToRecord[0]].outputDelay = 0.0f;
        set.outputs[channelToRecord[0]].delay = 0.3f;
    });
    const CliRun kept = Cli({"align", eqs, "--impulses", "1=" + one + ",2=" + two, "-o", out});
    ASSERT_EQ(kept.code, 0) << kept.err;
    EXPECT_FLOAT_EQ(DelayIn(out, 1), 1.2f);
    EXPECT_NE(kept.out.find("Channel 1: arrives 2.700 ms, delay 1.2 ms (plus 0.3 ms on Equalizing Output)"),
              std::string::npos)
        << kept.out;
}

TEST_F(ImpulseCli, AlignFromImpulsesRefusesAndWritesNothing) {
    const double t0 = 480.0;
    const std::string text = Write("1.txt", ImpulseText(DelayedPulse(9600, t0 + 144.0), kRate, t0));
    const std::string wav = WriteWav("2.wav", DelayedPulse(9600, t0 + 200.0));
    // 500 samples are 10.4 ms, 7.4 ms behind the 3.0 ms of the first response.
    const std::string far = Write("3.txt", ImpulseText(DelayedPulse(9600, t0 + 500.0), kRate, t0));
    const std::string out = (dir / "aligned.eqs").string();
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        int code;
        const char* error;
    } cases[] = {
        {"mixed time references",
         {"--impulses", "1=" + text + ",2=" + wav},
         2,
         "Channel 2's response has no time reference and Channel 1's has one"},
        {"spread",
         {"--impulses", "1=" + text + ",3=" + far},
         2,
         "would need 7.4 ms of delay behind Channel 3"},
        {"both kinds", {"--impulses", "1=" + text, "--distances", "1=100"}, 2, "exclude each other"},
        {"delay of an unmeasured channel",
         {"--impulses", "1=" + text, "--measured-delays", "2=1"},
         2,
         "Channel 2 has no impulse response"},
        {"unreadable", {"--impulses", "1=" + (dir / "none.txt").string()}, 1, "none.txt"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"align", eqs, "-o", out};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const CliRun run = Cli(args);
        EXPECT_EQ(run.code, c.code) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << c.name << ": " << run.err;
        // The output path is shared by the cases, so it must stay absent throughout: a refusal has
        // to come before the file is created.
        EXPECT_FALSE(std::filesystem::exists(out)) << c.name;
    }
}

} // namespace
