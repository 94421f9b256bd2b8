// Feeds arbitrary text through the distance list of the alignment command. A
// read list must align or be refused with a message, never anything between:
// every delay of an accepted alignment lies on the output delay column's range.
#include "tune/TimeAlignment.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sonalis;
    const DistanceList list = ParseDistanceList(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!list.ok())
        return 0;
    for (DistanceUnit unit : {DistanceUnit::Centimetres, DistanceUnit::Inches}) {
        AlignmentRequest request;
        request.distance = list.distance;
        request.unit = unit;
        const AlignmentResult result = ComputeAlignment(request);
        if (!result.ok()) {
            if (result.message.empty())
                __builtin_trap();
            continue;
        }
        for (const ChannelAlignment& c : result.channels)
            if (c.takesPart && (c.tenths < 0 || c.tenths > kAlignmentMaxTenths || c.samples < 0))
                __builtin_trap();
    }
    return 0;
}
