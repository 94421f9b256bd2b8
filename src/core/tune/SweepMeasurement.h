#pragma once
// One acoustic measurement with an exponential sweep: the sweep to play, the
// processing of what came back, and the run through an IAudioIo.
//
// The sweep goes out on the play channel (into the amplifier) and on the
// loopback channel (a cable from that output straight back into an input).
// The impulse response is the microphone's spectrum divided by the
// loopback's, so it starts at the moment the sound left the interface: the
// interface's own latency cancels, and arrivals of different channels share
// one time base. A microphone on another device than the output has no such
// reference: its response is divided by the sweep as played, keeps its
// magnitude and has "no timing reference".
//
// Before anything is stored the recording is checked: dropped buffers,
// clipping on either input, a loopback that carries nothing, a signal too
// weak against the noise heard in the silence before the sweep. A refusal
// names the cause and the remedy.
#include "audio/AudioIo.h"
#include "tune/ImpulseResponse.h"
#include "tune/MicCalibration.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sonalis {

inline constexpr double kSweepRatesHz[] = {44100.0, 48000.0, 96000.0};
inline constexpr double kSweepDefaultLevelDbfs = -12.0;
inline constexpr std::size_t kSweepDefaultLength = std::size_t{1} << 18;
inline constexpr double kSweepMinSnrDb = 40.0;
// Silence around each sweep: before it for the noise floor (and the devices'
// latency), after it for the cabin's decay.
inline constexpr double kSweepLeadSeconds = 0.3, kSweepTailSeconds = 1.0;
// The impulse response keeps this much before time zero, so an analysis
// window can open well before the arrival.
inline constexpr double kImpulsePreSeconds = 0.25;

struct SweepSettings {
    double rateHz = 48000.0;
    std::size_t length = kSweepDefaultLength; // samples of one sweep, a power of two
    double levelDbfs = kSweepDefaultLevelDbfs;
    int repeats = 1;
    double fromHz = 20.0, toHz = 20000.0;
};

// Why the settings cannot be played; empty when they can.
std::string CheckSweepSettings(const SweepSettings& settings);

// The sweep itself, `length` samples at the settings' level: from half an
// octave below `fromHz` to half an octave above `toHz` (at most 0.96 of half
// the rate), faded in and out over those extensions.
std::vector<double> MakeSweep(const SweepSettings& settings);

// Where things are in what is played: `repeats` blocks of lead, sweep, tail.
struct SweepPlan {
    SweepSettings settings;
    std::vector<double> sweep;
    std::size_t lead = 0, tail = 0;
    std::size_t block() const { return lead + sweep.size() + tail; }
    // The start of the lead, where devices settle: kept out of the noise floor and the dropout count.
    std::size_t settle() const { return lead / 3; }
    std::size_t frames() const { return block() * std::size_t(settings.repeats); }
};
SweepPlan PlanSweep(const SweepSettings& settings);

// Channels are counted from 1 as the interface labels them; 0 means none.
struct SweepChannels {
    int play = 1;
    int mic = 1;
    int loopback = 2; // used for output and input alike
};

// The interleaved buffer to play: the sweep on the play and loopback channels.
std::vector<float> PlayBuffer(const SweepPlan& plan, int outputChannels, const SweepChannels& channels);

enum class SweepRefusal { None, Settings, Device, Cancelled, Dropped, Clipping, NoLoopback, TooQuiet };

struct SweepResult {
    bool ok = false;
    SweepRefusal refusal = SweepRefusal::None;
    std::string error; // what went wrong and what to do
    // Microphone over reference; time zero empty: "no timing reference". Its
    // level offset takes the calibration's sensitivity off the level.
    ImpulseResponse response;
    double snrDb = 0.0;
    double micPeakDbfs = 0.0, loopbackPeakDbfs = 0.0;
    bool timingReference() const { return response.timeZero.has_value(); }
};

// Checks and deconvolves a recording of `plan` (interleaved, plan.frames()
// frames of `inputChannels`). `channels.loopback` 0 divides by the sweep as
// played instead (no timing reference).
SweepResult ProcessSweepRecording(const SweepPlan& plan, std::span<const float> recorded, int inputChannels,
                                  const SweepChannels& channels, std::size_t droppedBuffers,
                                  const MicCalibration* calibration);

struct SweepSetup {
    AudioStreamSpec stream; // the channel counts are worked out from `channels`
    SweepChannels channels;
    SweepSettings settings;
    std::optional<MicCalibration> calibration;
};

// The stream a setup opens: enough output and input channels for the ones it
// uses; a separate input device records the microphone only.
AudioStreamSpec StreamFor(const SweepSetup& setup);

// A sine of `hz` at the setup's level on its play and loopback channels, to set the
// levels by (interleaved, as StreamFor(setup) plays).
std::vector<float> ToneBuffer(const SweepSetup& setup, double hz, double seconds);

// Plays, records, checks and deconvolves. `onProgress` runs on the calling thread.
SweepResult MeasureSweep(IAudioIo& audio, const SweepSetup& setup, const std::atomic<bool>& cancel,
                         const std::function<void(const AudioProgress&)>& onProgress);

} // namespace sonalis
