#pragma once
// The sound card as the measurement sees it: a list of devices, and one call
// that plays a few output channels and records a few input channels on one
// sample clock. The PortAudio implementation lives in the `sonalis_audio`
// library; tests put a simulated room behind the same interface.
#include <atomic>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace sonalis {

struct AudioDeviceInfo {
    std::string name;
    std::string hostApi; // "ALSA", "JACK Audio Connection Kit", ...
    int maxInputChannels = 0;
    int maxOutputChannels = 0;
    double defaultRateHz = 0.0;
};

struct AudioDeviceList {
    bool ok = false;
    std::string error;
    std::vector<AudioDeviceInfo> devices;
};

// Which device plays and records. A separate input device records on its own
// clock: its recording keeps no timing against what was played.
struct AudioStreamSpec {
    std::string device;
    std::string hostApi;     // empty: the first device of that name
    std::string inputDevice; // empty: the output device records too
    double rateHz = 48000.0;
    int outputChannels = 2; // opened; the play buffer carries this many
    int inputChannels = 2;  // opened; the recording carries this many
    // Frames at the start that hold nothing of value (the devices settle
    // there): a buffer dropped in them is not counted.
    std::size_t settleFrames = 0;
};

// Sent to the caller's thread while the stream runs, about 30 times a second.
struct AudioProgress {
    std::size_t framesDone = 0;
    std::size_t framesTotal = 0;
    std::vector<float> inputPeaks; // |x| largest since the last report, per input channel
};

struct AudioRun {
    bool ok = false;
    bool cancelled = false;
    std::string error;              // the device's reason: "no device \"Scarlett\" (host API JACK)"
    std::vector<float> recorded;    // interleaved, frames * inputChannels
    std::size_t droppedBuffers = 0; // buffers the device reported lost (xruns)
    bool sameClock = true;          // false when another device recorded
};

class IAudioIo {
public:
    virtual ~IAudioIo() = default;
    virtual AudioDeviceList Devices() = 0;
    // Plays `play` (interleaved, frames * spec.outputChannels) and records as many
    // frames, frame k of the recording taken at the clock tick frame k went out.
    // Blocks until done or `cancel` is set (then stops at once, `cancelled`).
    virtual AudioRun PlayAndRecord(const AudioStreamSpec& spec, std::span<const float> play,
                                   const std::atomic<bool>& cancel,
                                   const std::function<void(const AudioProgress&)>& onProgress) = 0;
};

} // namespace sonalis
