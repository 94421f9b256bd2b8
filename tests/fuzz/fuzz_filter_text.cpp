// Feeds arbitrary text through the filter-file import. Whatever it accepts must
// be within the output page's ranges and must come back unchanged through
// export and import; whatever it refuses must leave no filters behind.
#include "app/FilterText.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sonalis;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (bool keepFirstEight : {false, true}) {
        const FilterImportResult r = ImportFilterText(text, keepFirstEight);
        if (!r.ok) {
            const FilterParams none[kFiltersPerOutput]{};
            if (r.error.empty() || std::memcmp(r.filters, none, sizeof none) != 0 || !r.warnings.empty())
                __builtin_trap();
            continue;
        }
        for (const FilterParams& f : r.filters) {
            const bool inRange = f.kind <= kPeak && f.frequency >= kFilterTextMinHz &&
                                 f.frequency <= kFilterTextMaxHz && f.gain >= kFilterTextMinGainDb &&
                                 f.gain <= kFilterTextMaxGainDb &&
                                 f.quality >= static_cast<float>(kFilterTextMinQ) &&
                                 f.quality <= static_cast<float>(kFilterTextMaxQ) && f.bypass <= 1;
            if (!inRange)
                __builtin_trap();
        }
        const FilterImportResult back = ImportFilterText(ExportFilterText(r.filters));
        if (!back.ok || !back.warnings.empty() || std::memcmp(back.filters, r.filters, sizeof r.filters) != 0)
            __builtin_trap();
    }
    return 0;
}
