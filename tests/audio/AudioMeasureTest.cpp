// The measurement end to end through a real sound system: PortAudio's JACK
// host API, the virtual cabin as a JACK client, the server's dummy backend as
// the clock. Skipped, with the reason, when no JACK server runs.
#include "CabinCheck.h"
#include "CabinProcess.h"
#include "audio/PortAudioIo.h"
#include "tune/SweepMeasurement.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace sonalis {
namespace {

using test::CabinProcess;
using test::CabinSettings;

// Starts a virtual cabin for each test, points a sweep at it by its device name and checks either
// the recovered response or the reason for refusal. OpenCabin must come first, since Setup reads
// the name from the running cabin. GTEST_SKIP inside OpenCabin returns from that helper alone,
// which is why the tests ask IsSkipped before they go on. Measure leaves its progress reports in
// the fixture for the test to inspect.
class AudioMeasure : public ::testing::Test {
protected:
    // Opens the cabin; the test skips when there is no server to open it on.
    void OpenCabin(const CabinSettings& settings = {}) {
        std::string error;
        cabin_ = CabinProcess::Start(SONALIS_CABIN_EXE, "sonalis-cabin", settings, error);
        if (!cabin_)
            GTEST_SKIP() << error << " (start one: jackd -r -d dummy -r 48000 -p 256)";
    }
    SweepSetup Setup(std::size_t length) const {
        SweepSetup setup;
        setup.stream.device = cabin_->name();
        setup.stream.hostApi = "jack";
        setup.settings.length = length;
        return setup;
    }
    // As a user would, measures again after a dropout (a loaded machine
    // without real-time scheduling drops the odd buffer).
    SweepResult Measure(const SweepSetup& setup) {
        std::atomic<bool> cancel{false};
        SweepResult r;
        // Only a dropout earns another attempt; success or any other refusal ends the loop at
        // once. After five dropouts the last result is returned as it is, so the test fails on it.
        for (int attempt = 0; attempt < 5; ++attempt) {
            r = MeasureSweep(audio_, setup, cancel, [this](const AudioProgress& p) {
                lastProgress_ = p;
                // Counts over all attempts of the test, as nothing resets it between them.
                ++reports_;
            });
            if (r.refusal != SweepRefusal::Dropped)
                break;
        }
        return r;
    }

    CPortAudioIo audio_;
    // Declared after audio_, so it is destroyed first.
    std::unique_ptr<CabinProcess> cabin_;
    AudioProgress lastProgress_;
    int reports_ = 0;
};

TEST_F(AudioMeasure, ListsTheCabinWithItsChannels) {
    OpenCabin();
    if (IsSkipped())
        return;
    const AudioDeviceList list = audio_.Devices();
    ASSERT_TRUE(list.ok) << list.error;
    const auto it = std::find_if(list.devices.begin(), list.devices.end(),
                                 [&](const AudioDeviceInfo& d) { return d.name == cabin_->name(); });
    // An assertion rather than an expectation, because the lines below dereference the iterator.
    ASSERT_NE(it, list.devices.end());
    EXPECT_TRUE(HostApiMatches("jack", it->hostApi)) << it->hostApi;
    EXPECT_EQ(it->maxInputChannels, 2);
    EXPECT_EQ(it->maxOutputChannels, 2);
}

TEST_F(AudioMeasure, RecoversTheCabin) {
#ifdef SONALIS_AUDIO_CALLBACKS_SLOWED
    GTEST_SKIP() << "the thread sanitizer makes the audio callbacks miss the server's period; "
                    "core_sweep_tests checks the recovery on the simulated card in this build";
#endif
    OpenCabin();
    if (IsSkipped())
        return;
    const SweepResult r = Measure(Setup(kSweepDefaultLength));
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_TRUE(r.timingReference());
    // Shows that progress arrives during the sweep and not just once at its end.
    EXPECT_GT(reports_, 10);
    EXPECT_EQ(lastProgress_.framesDone, lastProgress_.framesTotal);
    const test::CabinErrors e = test::CompareWithCabin(r.response, cabin_->model());
    ASSERT_TRUE(e.ok);
    EXPECT_LT(e.levelDb, 0.1);
    EXPECT_LT(e.phaseDeg, 1.0);
    EXPECT_LT(e.arrivalSamples, 0.1);
}

// One row of the refusal table: the cabin to start, the sweep level, the refusal expected and a
// fragment its error text must contain.
struct Refusal {
    const char* name;
    CabinSettings cabin;
    double levelDbfs;
    SweepRefusal refusal;
    const char* says;
};

TEST_F(AudioMeasure, RefusesWhatCannotBeMeasured) {
    CabinSettings unplugged, loud, quiet;
    unplugged.loopbackConnected = false;
    // With the sweep at -12 dBFS, 20 dB of gain aims at +8 dBFS, above full scale, before anything
    // else in the cabin acts on it; the quiet case aims at -42 dBFS.
    loud.micGainDb = 20.0;
    quiet.micGainDb = -30.0;
    const Refusal cases[] = {
        {"missing loopback", unplugged, -12.0, SweepRefusal::NoLoopback, "connect output 2 to input 2"},
        {"clipping microphone", loud, -12.0, SweepRefusal::Clipping, "microphone input 1 clips"},
        {"too quiet", quiet, -12.0, SweepRefusal::TooQuiet, "at least 40 dB"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        OpenCabin(c.cabin);
        if (IsSkipped())
            return;
        SweepSetup setup = Setup(std::size_t{1} << 16);
        setup.settings.levelDbfs = c.levelDbfs;
        const SweepResult r = Measure(setup);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.refusal, c.refusal);
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
        // A refused sweep must not hand over a partial response that a caller could take for a
        // result.
        EXPECT_TRUE(r.response.samples.empty());
        // Ends this cabin before the next one starts. Without it OpenCabin would start the new
        // process while the old one still runs, since the assignment releases the old pointer
        // last.
        cabin_.reset();
    }
}

TEST_F(AudioMeasure, UnknownDeviceIsNamed) {
    OpenCabin();
    if (IsSkipped())
        return;
    SweepSetup setup = Setup(std::size_t{1} << 16);
    // Replaces the name of the running cabin, so the server and host API are in order and the
    // device name alone is at fault.
    setup.stream.device = "no such card";
    const SweepResult r = Measure(setup);
    EXPECT_EQ(r.refusal, SweepRefusal::Device);
    EXPECT_NE(r.error.find("no sound device \"no such card\" (host API jack)"), std::string::npos) << r.error;
}

} // namespace
} // namespace sonalis
