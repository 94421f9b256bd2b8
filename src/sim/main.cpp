// sonalis-sim: runs the emulated amplifier until interrupted and prints the
// device path of its pseudo-terminal on the first line of standard output.
#include "AurivoxSim.h"
#include "SonalisVersion.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pthread.h>
#include <unistd.h>

namespace {

// Turns the command line into options, fixed clip flags and a list of faults, then builds the
// simulator from them, arms it, starts it and sleeps until a signal ends the run. The simulator is
// built only after every argument has parsed, so a bad word leaves with status 2 and no device
// created. Flags, faults and the signal mask are set before Start; the port path is printed after
// it, because only a successful start reaches that line. A failed start gives status 1, an
// ordinary stop 0.
constexpr const char* kUsage =
    "usage: sonalis-sim [--link PATH] [--slots FILE] [--pace] [--hw HEX] [--sw HEX]\n"
    "                   [--clip INDEX[,INDEX...]] [--fault NAME[=COUNT]]...\n"
    "       sonalis-sim --help | --version\n"
    "--clip: fixed clip-status bytes (0..33); without it the flags follow the set\n"
    "faults: silence, wrong-req, nak-frame (COUNT = frame number), nak-request,\n"
    "        bad-crc, bad-complement, short-answer, drop-line, wrong-receipt,\n"
    "        bad-digest, no-disconnect-ack, garbage, forget-save\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// Base 0 lets strtoul take hexadecimal and octal as well: "0x1F" gives 31 and "010" gives 8. errno
// is cleared first because strtoul sets it on overflow but does not reset it. Empty text and
// trailing characters are refused; the range is left to each caller.
bool ParseNumber(const char* text, unsigned long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtoul(text, &end, 0);
    return errno == 0 && end != text && *end == '\0';
}

struct FaultName {
    std::string_view name;
    sonalis::sim::Fault fault;
};
// The usage text spells out the same words by hand, so a new entry here needs its word there too.
constexpr FaultName kFaults[] = {
    {"silence", sonalis::sim::Fault::Silence},
    {"wrong-req", sonalis::sim::Fault::WrongRequestByte},
    {"nak-frame", sonalis::sim::Fault::NakFrame},
    {"nak-request", sonalis::sim::Fault::NakRequest},
    {"bad-crc", sonalis::sim::Fault::CorruptAnswerCrc},
    {"bad-complement", sonalis::sim::Fault::CorruptAnswerComplement},
    {"short-answer", sonalis::sim::Fault::ShortAnswer},
    {"drop-line", sonalis::sim::Fault::DropLine},
    {"wrong-receipt", sonalis::sim::Fault::WrongReceipt},
    {"bad-digest", sonalis::sim::Fault::DigestMismatchOnLoad},
    {"no-disconnect-ack", sonalis::sim::Fault::NoDisconnectAnswer},
    {"garbage", sonalis::sim::Fault::GarbageBeforeAck},
    {"forget-save", sonalis::sim::Fault::ForgetSave},
};

} // namespace

int main(int argc, char** argv) {
    using namespace sonalis::sim;
    SimOptions options;
    std::optional<sonalis::ClipStatus> clip; // fixed flags; without them the flags follow the set
    struct Armed {
        Fault fault;
        int count;
    };
    // Collected first and injected later, since the simulator they go to is built from the
    // finished options.
    std::vector<Armed> faults;

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // An option that needs a value but stands last matches no branch and ends in the usage
        // message.
        const bool hasValue = i + 1 < argc;
        unsigned long number = 0;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("sonalis-sim %s\n", kSonalisVersion);
            return 0;
        } else if (arg == "--pace") {
            options.paceLineRate = true;
        } else if (arg == "--link" && hasValue) {
            options.linkPath = argv[++i];
        } else if (arg == "--slots" && hasValue) {
            options.slotFile = argv[++i];
        } else if ((arg == "--hw" || arg == "--sw") && hasValue) {
            if (!ParseNumber(argv[++i], number) || number > 0xFFFFFFFFul)
                return Usage();
            (arg == "--hw" ? options.hardwareVersion : options.softwareVersion) =
                static_cast<std::uint32_t>(number);
        } else if (arg == "--clip" && hasValue) {
            std::string list = argv[++i];
            // Running up to and including size() makes an empty list or a trailing comma yield one
            // empty item, which ParseNumber refuses. "3,7" gives items at 0 and 2, then start
            // becomes 4 and the loop ends.
            for (std::size_t start = 0; start <= list.size();) {
                const std::size_t comma = std::min(list.find(',', start), list.size());
                const std::string item = list.substr(start, comma - start);
                // Created by the first item and kept afterwards, so a second --clip adds to the
                // flags of the first.
                if (!clip)
                    clip.emplace();
                if (!ParseNumber(item.c_str(), number) || number >= clip->size())
                    return Usage();
                (*clip)[number] = 1;
                start = comma + 1;
            }
        } else if (arg == "--fault" && hasValue) {
            std::string_view spec = argv[++i];
            int count = 1;
            // Without "=COUNT" the count stays 1; a count of 0 or above 1000000 is refused, which
            // also keeps the cast to int in range.
            if (const std::size_t eq = spec.find('='); eq != std::string_view::npos) {
                const std::string tail(spec.substr(eq + 1));
                if (!ParseNumber(tail.c_str(), number) || number == 0 || number > 1000000)
                    return Usage();
                count = static_cast<int>(number);
                spec = spec.substr(0, eq);
            }
            const FaultName* found = nullptr;
            for (const FaultName& f : kFaults)
                if (f.name == spec)
                    found = &f;
            if (found == nullptr)
                return Usage();
            faults.push_back({found->fault, count});
        } else {
            return Usage();
        }
    }

    CAurivoxSim sim(options);
    if (clip)
        sim.SetClipFlags(*clip);
    for (const Armed& armed : faults) {
        // For nak-frame the number is the frame to refuse, once.
        if (armed.fault == Fault::NakFrame)
            sim.InjectFault(armed.fault, 1, armed.count);
        else
            sim.InjectFault(armed.fault, armed.count);
    }
    // The signals that end the run are taken by sigwait below, not by a handler:
    // blocked before the target's thread starts, so it inherits the mask and the
    // main thread sleeps without waking until one arrives.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::string error;
    if (!sim.Start(&error)) {
        std::fprintf(stderr, "sonalis-sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", sim.PortPath().c_str());
    // Standard output is fully buffered when it is a pipe, so without the flush a program waiting
    // for the path would not get it while the simulator runs.
    std::fflush(stdout);
    int received = 0;
    // A nonzero result is an error of sigwait, not a signal, so the wait is repeated.
    while (sigwait(&stopSignals, &received) != 0) {
    }
    sim.Stop();
    return 0;
}
