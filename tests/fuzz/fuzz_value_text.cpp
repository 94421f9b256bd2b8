// Feeds arbitrary text through the editor's reader of typed numbers. Whatever
// it reads must lie on the range's grid and within it, and its shown text must
// read back as the same value.
#include "app/ValueRanges.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sonalis;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const ValueRange* range :
         {&kFilterGainRange, &kFilterFrequencyRange, &kSuppressionRange, &kDecoderGainRange}) {
        const std::string_view floor = range == &kDecoderGainRange ? "-Inf." : "";
        const auto value = ReadTypedValue(text, *range, floor);
        if (!value)
            continue;
        if (!range->Contains(*value) || range->Nearest(*value) != *value)
            __builtin_trap();
        if (ReadTypedValue(FormatValue(*value, *range, floor), *range, floor) != value)
            __builtin_trap();
    }
    return 0;
}
