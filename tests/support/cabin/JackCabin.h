#pragma once
// The virtual cabin as a JACK client: inputs "speaker" and "loopback_in",
// outputs "microphone" and "loopback_out", in that order, so a sound card
// opened on it has the speaker on output 1, the loopback cable on output and
// input 2, and the microphone on input 1. It never starts a server: with no
// JACK server running, Open fails and says so.
#include "CabinModel.h"

#include <memory>
#include <string>

namespace sonalis::test {

class JackCabin {
public:
    static std::unique_ptr<JackCabin> Open(const std::string& clientName, const CabinSettings& settings,
                                           std::string& error);
    ~JackCabin();
    JackCabin(const JackCabin&) = delete;
    JackCabin& operator=(const JackCabin&) = delete;
    // The name JACK gave the client (the sound card's device name).
    const std::string& name() const { return name_; }
    const CabinModel& model() const { return model_; }

private:
    explicit JackCabin(const CabinSettings& settings);
    static int Process(unsigned frames, void* self);

    CabinModel model_;
    std::string name_;
    struct Ports;
    std::unique_ptr<Ports> ports_;
};

} // namespace sonalis::test
