// sonalis-cabin: the tests' virtual cabin as a program of its own, so a test
// (or a user, `sonalis-cli measure --host-api jack --device sonalis-cabin ...`)
// measures it from another process. Prints "NAME running" once its ports are
// up, and runs until interrupted or terminated.
//   sonalis-cabin [--name NAME] [--mic-gain DB] [--noise DBFS] [--no-loopback]
#include "JackCabin.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {
volatile std::sig_atomic_t stop = 0;
void Stop(int) {
    stop = 1;
}
} // namespace

int main(int argc, char** argv) {
    std::string name = "sonalis-cabin";
    sonalis::test::CabinSettings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--name" && hasValue)
            name = argv[++i];
        else if (arg == "--mic-gain" && hasValue)
            settings.micGainDb = std::atof(argv[++i]);
        else if (arg == "--noise" && hasValue)
            settings.noiseDbfs = std::atof(argv[++i]);
        else if (arg == "--no-loopback")
            settings.loopbackConnected = false;
        else {
            std::fprintf(
                stderr,
                "usage: sonalis-cabin [--name NAME] [--mic-gain DB] [--noise DBFS] [--no-loopback]\n");
            return 2;
        }
    }
    std::string error;
    const auto cabin = sonalis::test::JackCabin::Open(name, settings, error);
    if (!cabin) {
        std::fprintf(stderr, "sonalis-cabin: %s\n", error.c_str());
        return 1;
    }
    std::signal(SIGINT, Stop);
    std::signal(SIGTERM, Stop);
    std::printf("%s running\n", cabin->name().c_str());
    std::fflush(stdout);
    while (stop == 0)
        pause();
    return 0;
}
