// Feeds arbitrary bytes to the frame check that every answer of the line passes.
#include "comm/BlockProtocol.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sonalis;
    DecodedFrame record;
    if (ParseFrame(data, size, record)) {
        // Accepted frames must describe exactly the bytes they came from.
        const std::size_t n = record.dataLength;
        if (n != FrameDataSize(data[0]) || n + kFrameOverhead > size)
            __builtin_trap();
        if (std::memcmp(record.data.data(), data + 3, n) != 0)
            __builtin_trap();
        if (ComputeCrc16(data + 3, n) != record.crc)
            __builtin_trap();
    }
    return 0;
}
