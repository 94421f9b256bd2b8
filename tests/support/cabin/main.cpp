// sonalis-cabin: the tests' virtual cabin as a program, to measure by hand
// (`sonalis-cli measure --host-api jack --device sonalis-cabin ...`). Runs
// until interrupted.
#include "JackCabin.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t stop = 0;
void Stop(int) {
    stop = 1;
}
} // namespace

int main() {
    std::string error;
    const auto cabin = sonalis::test::JackCabin::Open("sonalis-cabin", {}, error);
    if (!cabin) {
        std::fprintf(stderr, "sonalis-cabin: %s\n", error.c_str());
        return 1;
    }
    std::signal(SIGINT, Stop);
    std::signal(SIGTERM, Stop);
    std::printf("%s running; Ctrl+C ends it\n", cabin->name().c_str());
    std::fflush(stdout);
    while (stop == 0)
        pause();
    return 0;
}
