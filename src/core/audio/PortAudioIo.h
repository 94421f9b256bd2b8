#pragma once
// IAudioIo on PortAudio (ALSA and JACK host APIs on Debian). PortAudio is set
// up for each call and taken down after it, so a device plugged in (or a JACK
// client started) since the last call is listed.
#include "audio/AudioIo.h"

namespace sonalis {

class CPortAudioIo final : public IAudioIo {
public:
    AudioDeviceList Devices() override;
    AudioRun PlayAndRecord(const AudioStreamSpec& spec, std::span<const float> play,
                           const std::atomic<bool>& cancel,
                           const std::function<void(const AudioProgress&)>& onProgress) override;
};

// True when `wanted` ("alsa", "jack", or a host API's full name) names `hostApi`;
// an empty `wanted` names every host API.
bool HostApiMatches(const std::string& wanted, const std::string& hostApi);

} // namespace sonalis
