#pragma once
// A sound card with the virtual cabin behind it, in process: output `speaker`
// plays into the cabin, whose microphone is input `mic`; output `loopback` is
// cabled to input `loopback`. Both directions carry the device's latency.
#include "CabinModel.h"
#include "audio/AudioIo.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace sonalis::test {

class SimulatedSoundCard final : public IAudioIo {
public:
    CabinSettings cabin;
    int speaker = 1, mic = 1, loopback = 2;
    std::size_t latencyFrames = 77;
    std::size_t droppedBuffers = 0;
    // A USB microphone beside the card: it records on a clock of its own.
    static constexpr const char* kUsbMicrophone = "USB microphone";
    std::atomic<std::size_t> runs{0};
    AudioStreamSpec lastSpec;
    // Runs as the sound starts (on the caller's thread, a measurement's worker).
    std::function<void()> onPlay;
    // Plays until cancelled, as a long sweep would.
    bool holdUntilCancelled = false;
    std::atomic<bool> playing{false};

    // Devices plugged in later.
    std::vector<AudioDeviceInfo> pluggedIn;

    AudioDeviceList Devices() override {
        AudioDeviceList list{true,
                             "",
                             {{"Simulated", "Simulated", 2, 2, cabin.rateHz},
                              {kUsbMicrophone, "Simulated", 1, 0, cabin.rateHz}}};
        list.devices.insert(list.devices.begin(), pluggedIn.begin(), pluggedIn.end());
        return list;
    }

    AudioRun PlayAndRecord(const AudioStreamSpec& spec, std::span<const float> play,
                           const std::atomic<bool>& cancel,
                           const std::function<void(const AudioProgress&)>& onProgress) override {
        ++runs;
        lastSpec = spec;
        AudioRun run;
        if (onPlay)
            onPlay();
        playing.store(true);
        // Reports as a real stream does, about 30 times a second, while it holds.
        for (auto next = std::chrono::steady_clock::now(); holdUntilCancelled && !cancel.load();) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (onProgress && std::chrono::steady_clock::now() >= next) {
                onProgress({0, play.size() / std::size_t(spec.outputChannels),
                            std::vector<float>(std::size_t(spec.inputChannels), 0.25f)});
                next += std::chrono::milliseconds(30);
            }
        }
        playing.store(false);
        if (cancel.load()) {
            run.cancelled = true;
            return run;
        }
        const std::size_t out = std::size_t(spec.outputChannels), in = std::size_t(spec.inputChannels);
        const std::size_t frames = play.size() / out;
        CabinModel model(cabin);
        run.recorded.assign(frames * in, 0.0f);
        // A USB microphone starts on its own: its recording is offset further.
        const bool sameClock = spec.inputDevice.empty() || spec.inputDevice == spec.device;
        const std::size_t latency = latencyFrames + (sameClock ? 0 : 1234);
        for (std::size_t f = 0; f < frames; ++f) {
            const double s = speaker <= spec.outputChannels ? play[f * out + std::size_t(speaker - 1)] : 0.0;
            const double m = model.Microphone(s);
            const std::size_t at = f + latency;
            if (at >= frames)
                continue;
            if (mic <= spec.inputChannels)
                run.recorded[at * in + std::size_t(mic - 1)] = float(m);
            if (loopback <= spec.inputChannels && loopback <= spec.outputChannels)
                run.recorded[at * in + std::size_t(loopback - 1)] =
                    float(model.Loopback(play[f * out + std::size_t(loopback - 1)]));
        }
        if (onProgress) {
            std::vector<float> peaks(in, 0.0f);
            for (std::size_t i = 0; i < run.recorded.size(); ++i)
                peaks[i % in] = std::max(peaks[i % in], std::fabs(run.recorded[i]));
            onProgress({frames, frames, peaks});
        }
        run.droppedBuffers = droppedBuffers;
        run.sameClock = sameClock;
        run.ok = true;
        return run;
    }
};

} // namespace sonalis::test
