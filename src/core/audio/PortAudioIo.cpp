/*
 * Lists sound devices and runs one blocking play-and-record call on top of PortAudio.
 * PlayAndRecord checks the request, opens one duplex stream or two one-way streams, and hands both
 * directions to the same Callback through a StreamState on its own stack. The callback moves
 * samples and advances atomic counters, while the calling thread polls those counters to report
 * progress, notice a cancel or a stall, and detect the end. The session must outlive the streams,
 * and the state and the recording buffer must stay in place until the streams are closed.
 */
#include "audio/PortAudioIo.h"

#include <portaudio.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace sonalis {
namespace {

// Channels a stream may carry; the meters are a fixed array so the callback never allocates.
constexpr int kMaxChannels = 64;
// A device that delivers nothing for this long has stopped: the call gives up instead of hanging.
constexpr auto kStallLimit = std::chrono::seconds(5);
// Also sets how often the polling loop looks at the cancel flag, the end of the run and the stall
// limit.
constexpr auto kReportPeriod = std::chrono::milliseconds(30);

std::string Lower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 can become.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Pa_Initialize / Pa_Terminate around one call.
class PortAudioSession {
public:
    PortAudioSession() : error_(Pa_Initialize()) {}
    ~PortAudioSession() {
        // Only a successful Pa_Initialize may be matched by Pa_Terminate.
        if (error_ == paNoError)
            Pa_Terminate();
    }
    // A copy would call Pa_Terminate a second time for one Pa_Initialize.
    PortAudioSession(const PortAudioSession&) = delete;
    PortAudioSession& operator=(const PortAudioSession&) = delete;
    bool ok() const { return error_ == paNoError; }
    std::string error() const {
        return std::string("the sound system cannot start: ") + Pa_GetErrorText(error_);
    }

private:
    PaError error_;
};

std::string HostApiName(const PaDeviceInfo& info) {
    const PaHostApiInfo* api = Pa_GetHostApiInfo(info.hostApi);
    return api != nullptr ? api->name : "";
}

// The device named `name` on `hostApi`, or paNoDevice.
PaDeviceIndex FindDevice(const std::string& name, const std::string& hostApi) {
    // A negative count is an error code; the loop then does not run and the result is paNoDevice.
    const int count = Pa_GetDeviceCount();
    for (int i = 0; i < count; ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (info != nullptr && name == info->name && HostApiMatches(hostApi, HostApiName(*info)))
            return i;
    }
    return paNoDevice;
}

// What the callbacks share with the calling thread: fixed buffers and atomics only.
struct StreamState {
    // Borrowed from the caller's span, interleaved by output channel.
    const float* play = nullptr;
    int outputChannels = 0;
    std::size_t playFrames = 0;
    // Counts frames, not samples, and is advanced only by the callback that has an output buffer.
    std::atomic<std::size_t> played{0};

    // Points into AudioRun::recorded, which is sized before the streams open and must not
    // reallocate while they run.
    float* recorded = nullptr;
    int inputChannels = 0;
    std::size_t recordFrames = 0;
    std::atomic<std::size_t> recordedFrames{0};

    std::size_t settleFrames = 0;
    // Indexed by input channel; the channel check in PlayAndRecord keeps the index below
    // kMaxChannels.
    std::array<std::atomic<float>, kMaxChannels> peaks{};
    std::atomic<std::size_t> dropped{0};
};

// Lifts the stored peak to value if that is larger. A failed exchange reloads seen, so when the
// polling thread resets the peak to 0 in between, the value is compared again and counts toward
// the next report. A NaN never compares greater and leaves the peak alone.
void RaisePeak(std::atomic<float>& peak, float value) {
    float seen = peak.load(std::memory_order_relaxed);
    while (value > seen && !peak.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
    }
}

// Serves a duplex stream and both one-way streams: a one-way stream passes null for the side it
// lacks, and that side then has no say in whether the stream is complete.
int Callback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
             PaStreamCallbackFlags flags, void* user) {
    // A sound server may cancel a callback thread that overruns while the stream
    // closes; unwinding through these frames would abort the program.
    int cancelState = 0;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &cancelState);
    auto& s = *static_cast<StreamState*>(user);
    // With two streams the counters advance separately; the one further ahead decides whether
    // settling is over.
    const std::size_t position =
        std::max(s.played.load(std::memory_order_relaxed), s.recordedFrames.load(std::memory_order_relaxed));
    // Several flags in one call still count as a single drop.
    if ((flags & (paInputOverflow | paInputUnderflow | paOutputUnderflow | paOutputOverflow)) != 0 &&
        position >= s.settleFrames)
        s.dropped.fetch_add(1, std::memory_order_relaxed);
    bool done = true;
    if (output != nullptr) {
        auto* out = static_cast<float*>(output);
        const std::size_t at = s.played.load(std::memory_order_relaxed);
        // The counter never passes playFrames, so the subtraction cannot wrap. With 1000 frames to
        // play, 960 done and a buffer of 64, n is 40 and the remaining 24 frames are filled with
        // silence.
        const std::size_t n = std::min<std::size_t>(frames, s.playFrames - at);
        const std::size_t width = std::size_t(s.outputChannels);
        std::copy_n(s.play + at * width, n * width, out);
        std::fill(out + n * width, out + frames * width, 0.0f);
        s.played.store(at + n, std::memory_order_release);
        done = done && at + n >= s.playFrames;
    }
    if (input != nullptr) {
        const auto* in = static_cast<const float*>(input);
        const std::size_t at = s.recordedFrames.load(std::memory_order_relaxed);
        // Input beyond the requested length is discarded, so the recording buffer is never
        // overrun.
        const std::size_t n = std::min<std::size_t>(frames, s.recordFrames - at);
        const std::size_t width = std::size_t(s.inputChannels);
        std::copy_n(in, n * width, s.recorded + at * width);
        for (std::size_t f = 0; f < n; ++f)
            for (std::size_t c = 0; c < width; ++c)
                RaisePeak(s.peaks[c], std::fabs(in[f * width + c]));
        // Published after the copy; the release pairs with the acquire load in PlayAndRecord, so
        // frames counted there are already written.
        s.recordedFrames.store(at + n, std::memory_order_release);
        done = done && at + n >= s.recordFrames;
    }
    // Restores the thread's earlier setting; a return added above this line would leave
    // cancellation disabled.
    pthread_setcancelstate(cancelState, nullptr);
    return done ? paComplete : paContinue;
}

struct StreamCloser {
    // Aborting discards pending buffers instead of waiting for them to play out. The results are
    // ignored, so a stream that was opened but never started takes the same path.
    void operator()(PaStream* stream) const {
        Pa_AbortStream(stream);
        Pa_CloseStream(stream);
    }
};
using StreamHandle = std::unique_ptr<PaStream, StreamCloser>;

std::string DeviceError(const std::string& what, PaError error) {
    return what + ": " + Pa_GetErrorText(error);
}

} // namespace

bool HostApiMatches(const std::string& wanted, const std::string& hostApi) {
    if (wanted.empty())
        return true;
    const std::string want = Lower(wanted);
    const std::string api = Lower(hostApi);
    // Matches the full name or its leading words up to a space: "jack" matches "JACK Audio
    // Connection Kit", but "jac" does not.
    return api == want || api.rfind(want + " ", 0) == 0;
}

AudioDeviceList CPortAudioIo::Devices() {
    AudioDeviceList list;
    PortAudioSession session;
    if (!session.ok()) {
        list.error = session.error();
        return list;
    }
    const int count = Pa_GetDeviceCount();
    if (count < 0) {
        list.error = DeviceError("the devices cannot be listed", count);
        return list;
    }
    for (int i = 0; i < count; ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (info == nullptr)
            continue;
        // The names are copied into strings because PortAudio's device records are gone once the
        // session ends.
        list.devices.push_back({info->name, HostApiName(*info), info->maxInputChannels,
                                info->maxOutputChannels, info->defaultSampleRate});
    }
    // Set even when no device was found, so an empty list with ok true means there are none.
    list.ok = true;
    return list;
}

AudioRun CPortAudioIo::PlayAndRecord(const AudioStreamSpec& spec, std::span<const float> play,
                                     const std::atomic<bool>& cancel,
                                     const std::function<void(const AudioProgress&)>& onProgress) {
    AudioRun run;
    // The range tests come first so the remainder never divides by zero. Ten samples on 4 channels
    // are refused, as 10 % 4 leaves 2, while an empty buffer passes as zero frames.
    if (spec.outputChannels < 1 || spec.outputChannels > kMaxChannels || spec.inputChannels < 1 ||
        spec.inputChannels > kMaxChannels || play.size() % std::size_t(spec.outputChannels) != 0) {
        run.error = "the stream's channels do not fit the sound to play";
        return run;
    }
    PortAudioSession session;
    if (!session.ok()) {
        run.error = session.error();
        return run;
    }
    const std::string apiText = spec.hostApi.empty() ? "" : " (host API " + spec.hostApi + ")";
    const PaDeviceIndex out = FindDevice(spec.device, spec.hostApi);
    if (out == paNoDevice) {
        run.error = "no sound device \"" + spec.device + "\"" + apiText;
        return run;
    }
    // Naming the output device as input too still gives one duplex stream on one clock.
    const bool separateInput = !spec.inputDevice.empty() && spec.inputDevice != spec.device;
    const PaDeviceIndex in = separateInput ? FindDevice(spec.inputDevice, spec.hostApi) : out;
    if (in == paNoDevice) {
        run.error = "no sound device \"" + spec.inputDevice + "\"" + apiText;
        return run;
    }
    const PaDeviceInfo& outInfo = *Pa_GetDeviceInfo(out);
    const PaDeviceInfo& inInfo = *Pa_GetDeviceInfo(in);
    if (outInfo.maxOutputChannels < spec.outputChannels) {
        run.error = "\"" + spec.device + "\" has " + std::to_string(outInfo.maxOutputChannels) +
                    " output channels, " + std::to_string(spec.outputChannels) + " are needed";
        return run;
    }
    if (inInfo.maxInputChannels < spec.inputChannels) {
        run.error = "\"" + std::string(inInfo.name) + "\" has " + std::to_string(inInfo.maxInputChannels) +
                    " input channels, " + std::to_string(spec.inputChannels) + " are needed";
        return run;
    }

    StreamState state;
    state.play = play.data();
    state.outputChannels = spec.outputChannels;
    state.playFrames = play.size() / std::size_t(spec.outputChannels);
    state.inputChannels = spec.inputChannels;
    state.recordFrames = state.playFrames;
    state.settleFrames = spec.settleFrames;
    // Sized in full and zeroed before its address is taken, so the callback never has to grow it.
    run.recorded.assign(state.recordFrames * std::size_t(spec.inputChannels), 0.0f);
    state.recorded = run.recorded.data();

    PaStreamParameters outParams{out, spec.outputChannels, paFloat32, outInfo.defaultLowOutputLatency,
                                 nullptr};
    PaStreamParameters inParams{in, spec.inputChannels, paFloat32, inInfo.defaultLowInputLatency, nullptr};
    // Declared after session and state, so on every return the streams are closed before the state
    // goes away and PortAudio is terminated.
    std::vector<StreamHandle> streams;
    auto open = [&](const PaStreamParameters* i, const PaStreamParameters* o) {
        PaStream* stream = nullptr;
        const PaError e = Pa_OpenStream(&stream, i, o, spec.rateHz, paFramesPerBufferUnspecified, paClipOff,
                                        Callback, &state);
        if (e != paNoError) {
            run.error = DeviceError("\"" + spec.device + "\" cannot be opened at " +
                                        std::to_string(int(std::lround(spec.rateHz))) + " Hz",
                                    e);
            return false;
        }
        // Owned from here on, so if the second stream fails to open, the first is still closed.
        streams.emplace_back(stream);
        return true;
    };
    if (separateInput ? !(open(&inParams, nullptr) && open(nullptr, &outParams))
                      : !open(&inParams, &outParams))
        return run;
    // With two devices the input was opened first and so starts first; recording is under way
    // before playback is started.
    for (auto& stream : streams) {
        const PaError e = Pa_StartStream(stream.get());
        if (e != paNoError) {
            run.error = DeviceError("\"" + spec.device + "\" cannot start", e);
            return run;
        }
    }

    AudioProgress progress;
    progress.framesTotal = state.playFrames;
    progress.inputPeaks.assign(std::size_t(spec.inputChannels), 0.0f);
    std::size_t lastDone = 0;
    auto lastMove = std::chrono::steady_clock::now();
    for (;;) {
        std::this_thread::sleep_for(kReportPeriod);
        const std::size_t done = state.recordedFrames.load(std::memory_order_acquire);
        progress.framesDone = done;
        // Reading and zeroing in one step makes each report cover only the time since the previous
        // one.
        for (int c = 0; c < spec.inputChannels; ++c)
            progress.inputPeaks[std::size_t(c)] = state.peaks[std::size_t(c)].exchange(0.0f);
        if (onProgress)
            onProgress(progress);
        if (cancel.load()) {
            run.cancelled = true;
            run.error = "cancelled";
            // clear() keeps the allocation, which matters because the callback may still be
            // writing through state.recorded until the handles close the streams.
            run.recorded.clear();
            return run; // the handles abort the streams at once
        }
        // Both directions must be complete, since two devices reach the end at different times.
        const bool finished =
            done >= state.recordFrames && state.played.load(std::memory_order_acquire) >= state.playFrames;
        if (finished)
            break;
        const auto now = std::chrono::steady_clock::now();
        // Movement is judged by recorded frames alone, on a steady clock that ignores changes to
        // the system time.
        if (done != lastDone) {
            lastDone = done;
            lastMove = now;
        } else if (now - lastMove > kStallLimit) {
            run.error = "\"" + spec.device + "\" stopped delivering sound";
            run.recorded.clear();
            return run;
        }
    }
    // Closing the streams first means no callback can still change the drop count or the
    // recording.
    streams.clear();
    run.droppedBuffers = state.dropped.load();
    run.sameClock = !separateInput;
    run.ok = true;
    return run;
}

} // namespace sonalis
