// Feeds arbitrary bytes to the receive path as the target's side of one
// exchange: the announcement, the answer to the request, the answer to EOT.
#include "ScriptedLine.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const scripted::Outcome outcome = scripted::Exercise(data, size);
    if (!outcome.fault.empty()) {
        std::fprintf(stderr, "receive path: %s\n", outcome.fault.c_str());
        __builtin_trap();
    }
    return 0;
}
