// The sweep measurement against the virtual cabin on a simulated sound card:
// what it recovers, and what it refuses.
#include "tune/SweepMeasurement.h"
#include "CabinCheck.h"
#include "SimulatedSoundCard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace sonalis {
namespace {

using test::CompareWithCabin;
using test::SimulatedSoundCard;

// Runs MeasureSweep on a simulated sound card and compares the recovered response with a model of
// the cabin the card simulates. The tests take a setup from ShortSweep, alter it or the card, run
// the measurement, then look at the result and at what the card noted of the call (lastSpec,
// runs). Alterations have to come before MeasureSweep, and the CabinModel is built from the same
// card.cabin, so both sides describe one cabin. Refusals are rows of one table, and the last test
// examines the samples of MakeSweep without a card.
SweepSetup ShortSweep(std::size_t length = std::size_t{1} << 16) {
    SweepSetup setup;
    setup.stream.device = "Simulated";
    setup.settings.length = length;
    return setup;
}

TEST(SweepMeasurement, RecoversTheCabinOnTheLoopbackTimeBase) {
    // One pass and three averaged passes must meet the same tolerances, so repeating may not shift
    // the response in time or change its level.
    for (int repeats : {1, 3}) {
        SCOPED_TRACE(repeats);
        SimulatedSoundCard card;
        SweepSetup setup = ShortSweep();
        setup.settings.repeats = repeats;
        std::atomic<bool> cancel{false};
        int reports = 0;
        const SweepResult r = MeasureSweep(card, setup, cancel, [&](const AudioProgress&) { ++reports; });
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_GT(reports, 0);
        EXPECT_EQ(card.lastSpec.outputChannels, 2);
        EXPECT_EQ(card.lastSpec.inputChannels, 2);
        ASSERT_TRUE(r.timingReference());
        EXPECT_GT(r.snrDb, 40.0);
        const test::CabinErrors e = CompareWithCabin(r.response, test::CabinModel(card.cabin));
        ASSERT_TRUE(e.ok);
        EXPECT_LT(e.levelDb, 0.1);
        EXPECT_LT(e.phaseDeg, 1.0);
        EXPECT_LT(e.arrivalSamples, 0.1);
    }
}

TEST(SweepMeasurement, MicrophoneOnAnotherDeviceKeepsMagnitudeOnly) {
    SimulatedSoundCard card;
    SweepSetup setup = ShortSweep();
    setup.stream.inputDevice = SimulatedSoundCard::kUsbMicrophone;
    std::atomic<bool> cancel{false};
    // The empty callback means that a measurement must also run with nobody listening to its
    // progress.
    const SweepResult r = MeasureSweep(card, setup, cancel, {});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_FALSE(r.timingReference());
    EXPECT_EQ(card.lastSpec.inputChannels, 1); // no loopback opened
    // Its arrival includes the device's own start: only the magnitude is the cabin's.
    const test::CabinErrors e = CompareWithCabin(r.response, test::CabinModel(card.cabin), true);
    ASSERT_TRUE(e.ok);
    EXPECT_LT(e.levelDb, 0.1);
}

TEST(SweepMeasurement, CalibrationCorrectsLevelAndPhase) {
    SimulatedSoundCard card;
    SweepSetup setup = ShortSweep();
    MicCalibration cal;
    // The points run from 10 Hz to about 22.2 kHz (10 * 1.5^19). The curve is flat, so
    // interpolating between them gives 2 dB and -10 degrees wherever the analysis looks.
    for (double hz = 10.0; hz < 30000.0; hz *= 1.5) {
        cal.curve.frequencyHz.push_back(hz);
        cal.curve.levelDb.push_back(2.0);
        cal.curve.phaseDeg.push_back(-10.0);
    }
    // The sensitivity comes back with its sign turned: -1.5 dB here is a level offset of +1.5 dB
    // in the response.
    cal.sensitivityDb = -1.5;
    setup.calibration = cal;
    std::atomic<bool> cancel{false};
    const SweepResult r = MeasureSweep(card, setup, cancel, {});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_DOUBLE_EQ(r.response.levelOffsetDb, 1.5);
    test::CabinModel cabin(card.cabin);
    const ImpulseAnalysis a = AnalyseImpulse(r.response, {});
    ASSERT_TRUE(a.ok) << a.error;
    for (std::size_t i = 0; i < a.frequencyHz.size(); i += 100) {
        // Dividing by the cabin's own response leaves just the correction: -2.0 dB from the curve
        // plus 1.5 dB of offset is -0.5 dB, and subtracting -10 degrees leaves +10.
        const std::complex<double> ratio = a.response[i] / cabin.Response(a.frequencyHz[i]);
        // The level offset (the sensitivity) is in the analysis' level.
        EXPECT_NEAR(20.0 * std::log10(std::abs(ratio)), -2.0 + 1.5, 0.1) << a.frequencyHz[i];
        EXPECT_NEAR(std::arg(ratio) * 180.0 / std::numbers::pi, 10.0, 1.0) << a.frequencyHz[i];
    }
}

struct RefusalCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture; whatever a case
    // changes has to be reached through the two arguments.
    void (*arrange)(SimulatedSoundCard&, SweepSetup&);
    SweepRefusal refusal;
    const char* says;
};

// Each Settings row breaks one rule and keeps the others: 100000 lies inside the length range but
// is no power of two, while 1 << 21 is a power of two but twice the upper limit.
const RefusalCase kRefusals[] = {
    {"no loopback", [](SimulatedSoundCard& c, SweepSetup&) { c.cabin.loopbackConnected = false; },
     SweepRefusal::NoLoopback, "connect output 2 to input 2"},
    {"loopback on input 3", [](SimulatedSoundCard&, SweepSetup& s) { s.channels.loopback = 3; },
     SweepRefusal::NoLoopback, "connect output 3 to input 3"},
    {"clipping microphone", [](SimulatedSoundCard& c, SweepSetup&) { c.cabin.micGainDb = 20.0; },
     SweepRefusal::Clipping, "microphone input 1 clips"},
    {"too quiet", [](SimulatedSoundCard&, SweepSetup& s) { s.settings.levelDbfs = -40.0; },
     SweepRefusal::TooQuiet, "at least 40 dB"},
    {"dropped buffer", [](SimulatedSoundCard& c, SweepSetup&) { c.droppedBuffers = 2; },
     SweepRefusal::Dropped, "measure again"},
    {"louder than -3 dBFS", [](SimulatedSoundCard&, SweepSetup& s) { s.settings.levelDbfs = -2.9; },
     SweepRefusal::Settings, "-60.0 to -3.0 dBFS"},
    {"length not a power of two", [](SimulatedSoundCard&, SweepSetup& s) { s.settings.length = 100000; },
     SweepRefusal::Settings, "power of two"},
    {"too long", [](SimulatedSoundCard&, SweepSetup& s) { s.settings.length = std::size_t{1} << 21; },
     SweepRefusal::Settings, "65536 to 1048576"},
    {"nine repeats", [](SimulatedSoundCard&, SweepSetup& s) { s.settings.repeats = 9; },
     SweepRefusal::Settings, "1 to 8"},
    {"rate", [](SimulatedSoundCard&, SweepSetup& s) { s.settings.rateHz = 22050.0; }, SweepRefusal::Settings,
     "44100, 48000 or 96000"},
    {"loopback shares the microphone", [](SimulatedSoundCard&, SweepSetup& s) { s.channels.loopback = 1; },
     SweepRefusal::Settings, "channel of its own"},
};

TEST(SweepMeasurement, RefusesNamingCauseAndRemedyWithNothingKept) {
    for (const RefusalCase& c : kRefusals) {
        SCOPED_TRACE(c.name);
        SimulatedSoundCard card;
        SweepSetup setup = ShortSweep();
        // Runs after ShortSweep, so the row's change overrides the defaults.
        c.arrange(card, setup);
        std::atomic<bool> cancel{false};
        const SweepResult r = MeasureSweep(card, setup, cancel, {});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.refusal, c.refusal);
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
        EXPECT_TRUE(r.response.samples.empty());
        // Bad settings must be found before the card is started; the other refusals can depend on
        // what was recorded, so runs is not checked for them.
        if (c.refusal == SweepRefusal::Settings) {
            EXPECT_EQ(card.runs, 0u); // nothing played
        }
    }
}

TEST(SweepMeasurement, CancelledBeforeAnythingIsKept) {
    SimulatedSoundCard card;
    // Set before the call, so the outcome does not depend on timing between threads.
    std::atomic<bool> cancel{true};
    const SweepResult r = MeasureSweep(card, ShortSweep(), cancel, {});
    EXPECT_EQ(r.refusal, SweepRefusal::Cancelled);
    EXPECT_TRUE(r.response.samples.empty());
}

TEST(SweepMeasurement, SweepStaysAtItsLevelInsideTheBand) {
    SweepSettings s;
    s.length = std::size_t{1} << 16;
    s.levelDbfs = -12.0;
    const std::vector<double> sweep = MakeSweep(s);
    ASSERT_EQ(sweep.size(), s.length);
    double peak = 0.0;
    for (double x : sweep)
        peak = std::max(peak, std::fabs(x));
    // -12 dBFS is a peak of about 0.251 of full scale.
    EXPECT_NEAR(20.0 * std::log10(peak), -12.0, 0.01);
    // Faded in and out: it starts and ends in silence.
    EXPECT_LT(std::fabs(sweep.front()), 1e-9);
    EXPECT_LT(std::fabs(sweep.back()), 1e-3);
}

} // namespace
} // namespace sonalis
