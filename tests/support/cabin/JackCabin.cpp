/*
 * Feeds a CabinModel from a JACK client's process callback, frame by frame. Open works in stages:
 * connect, check the rate, register the ports, hand JACK a raw pointer to the object, activate.
 * From then until the destructor deactivates the client, Process uses the model and ports on a
 * JACK thread. When a stage fails, Open returns null and the destructor of the half-built object
 * closes the client if there is one.
 */
#include "JackCabin.h"

#include <jack/jack.h>

#include <pthread.h>

namespace sonalis::test {

struct JackCabin::Ports {
    jack_client_t* client = nullptr;
    jack_port_t* speaker = nullptr;
    jack_port_t* loopbackIn = nullptr;
    jack_port_t* microphone = nullptr;
    jack_port_t* loopbackOut = nullptr;
};

JackCabin::JackCabin(const CabinSettings& settings) : model_(settings) {}

std::unique_ptr<JackCabin> JackCabin::Open(const std::string& clientName, const CabinSettings& settings,
                                           std::string& error) {
    std::unique_ptr<JackCabin> cabin(new JackCabin(settings));
    cabin->ports_ = std::make_unique<Ports>();
    jack_status_t status{};
    jack_client_t* client = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
    if (client == nullptr) {
        error = "no JACK server running";
        return nullptr;
    }
    Ports& p = *cabin->ports_;
    // Stored before the next check can fail, since the destructor closes only a client it finds
    // here.
    p.client = client;
    // Read back because JACK may make a name already in use unique.
    cabin->name_ = jack_get_client_name(client);
    // Nothing here resamples, so a server at 44100 with settings of 48000 is refused.
    if (double(jack_get_sample_rate(client)) != settings.rateHz) {
        error = "the JACK server runs at " + std::to_string(jack_get_sample_rate(client)) + " Hz, not " +
                std::to_string(int(settings.rateHz));
        return nullptr;
    }
    p.speaker = jack_port_register(client, "speaker", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    p.loopbackIn = jack_port_register(client, "loopback_in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    p.microphone = jack_port_register(client, "microphone", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    p.loopbackOut = jack_port_register(client, "loopback_out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    // Activation comes last: callbacks may begin at once and need all four ports. The raw pointer
    // stays valid because moving the unique_ptr does not move the object.
    if (p.speaker == nullptr || p.loopbackIn == nullptr || p.microphone == nullptr ||
        p.loopbackOut == nullptr ||
        jack_set_process_callback(client, &JackCabin::Process, cabin.get()) != 0 ||
        jack_activate(client) != 0) {
        error = "the cabin's JACK ports cannot be set up";
        return nullptr;
    }
    return cabin;
}

JackCabin::~JackCabin() {
    if (ports_ && ports_->client != nullptr) {
        jack_deactivate(ports_->client);
        jack_client_close(ports_->client);
    }
}

int JackCabin::Process(unsigned frames, void* self) {
    // Closing the client cancels a process thread that overruns (as a slow,
    // instrumented build does); unwinding through the model's C++ frames would
    // abort the program, so the cancel waits until the cycle is done.
    int cancelState = 0;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &cancelState);
    auto& cabin = *static_cast<JackCabin*>(self);
    Ports& p = *cabin.ports_;
    // Fetched in every cycle, as JACK buffer addresses may not be kept between cycles.
    const auto* speaker = static_cast<const float*>(jack_port_get_buffer(p.speaker, frames));
    const auto* loopIn = static_cast<const float*>(jack_port_get_buffer(p.loopbackIn, frames));
    auto* mic = static_cast<float*>(jack_port_get_buffer(p.microphone, frames));
    auto* loopOut = static_cast<float*>(jack_port_get_buffer(p.loopbackOut, frames));
    for (unsigned i = 0; i < frames; ++i) {
        mic[i] = float(cabin.model_.Microphone(speaker[i]));
        loopOut[i] = float(cabin.model_.Loopback(loopIn[i]));
    }
    // Restores the state found on entry instead of forcing cancellation on.
    pthread_setcancelstate(cancelState, nullptr);
    return 0;
}

} // namespace sonalis::test
