#pragma once
// Parametric filters as text, in the format room-measurement programs write
// ("Filter  1: ON  PK  Fc 63.0 Hz  Gain -3.5 dB  Q 4.00", one filter a line),
// to and from the eight filters of one output channel.
//
// Import = read the text, then map it onto eight records:
//   - the n-th filter line that is not "None" becomes filter n; "OFF" lines
//     become switched-off filters (bypass 1) that keep their values;
//   - frequency is rounded to 1 Hz, gain to 0.1 dB, Q to 0.1, then limited to
//     what the output page offers (kMin/kMax below), with a warning per limit;
//   - "BW Oct N" is converted to Q; a shelf given by slope instead of Q gets the
//     Q of the amplifier's second-order shelf: 12 dB/oct is exactly Q 1/sqrt(2),
//     6 dB/oct cannot be built and gets the best-fitting Q, with a warning that
//     states the worst deviation; a shelf with neither Q nor slope is taken as
//     12 dB/oct, with a warning;
//   - filters the text does not fill are switched off at their start-up values;
//   - more than eight filters is an error unless `keepFirstEight` is set.
// Any error (unknown type, missing frequency, a number that does not read)
// names the line and its text, and the result holds no filters: callers
// change nothing then.
#include "app/ParameterSet.h"
#include "app/RegularFile.h"
#include "app/ValueRanges.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sonalis {

// The output page's ranges: an imported filter is one the page could have set.
inline constexpr int kFilterTextMinHz = static_cast<int>(kFilterFrequencyRange.minimum);
inline constexpr int kFilterTextMaxHz = static_cast<int>(kFilterFrequencyRange.maximum);
inline constexpr double kFilterTextMinGainDb = kFilterGainRange.minimum,
                        kFilterTextMaxGainDb = kFilterGainRange.maximum;
inline constexpr double kFilterTextMinQ = kFilterQualityRange.minimum,
                        kFilterTextMaxQ = kFilterQualityRange.maximum;

struct FilterImportResult {
    bool ok = false;
    int errorLine = 0; // 1-based line of the error; 0 when it concerns the text as a whole
    std::string error; // "line 7: unknown filter type \"LP\" (Filter 7: ON LP Fc 100 Hz)"
    FilterParams filters[kFiltersPerOutput]{};
    std::vector<std::string> warnings; // "line 4: gain -25.0 dB limited to -18.0 dB", in line order
    // Warnings past the first kFilterTextListedWarnings, counted, not kept: a
    // file of junk lines must not cost memory or a box higher than the screen.
    std::size_t moreWarnings = 0;
};

inline constexpr std::size_t kFilterTextListedWarnings = 20;

// The warnings as the user reads them: the listed ones, then "and 499990 more
// warnings" when some were only counted.
std::vector<std::string> WarningLines(const FilterImportResult& result);

// A line of text as an error message quotes it: control bytes as spaces, a long
// line cut (at a character boundary) with "...". Shared by the text importers.
std::string QuoteTextLine(std::string_view line);

// Reads a whole text (UTF-8, with or without byte-order mark, any line ends).
FilterImportResult ImportFilterText(std::string_view text, bool keepFirstEight = false);

// Writes the eight filters with the "Equaliser: Generic" header; switched-off
// filters are written as OFF lines, so ImportFilterText gives back the same
// eight records for every filter within the page's ranges and steps. A kind
// outside 0..2 (a damaged settings file) is written as "None".
std::string ExportFilterText(const FilterParams (&filters)[kFiltersPerOutput],
                             std::string_view lineEnd = "\r\n");

// Filter files are a few hundred bytes; anything past this is not one.
inline constexpr std::size_t kFilterTextMaxBytes = std::size_t{1} << 20;

// A filter file read whole: a regular file only, at most kFilterTextMaxBytes.
using FilterTextFile = RegularTextFile;
inline FilterTextFile ReadFilterTextFile(const std::string& path) {
    return ReadRegularTextFile(path, kFilterTextMaxBytes);
}

// Copies the eight filters into every record r of `set` with bit (1 << r) set
// in `recordMask`; nothing else of the set changes.
void ApplyOutputFilters(ParameterSet& set, std::uint8_t recordMask,
                        const FilterParams (&filters)[kFiltersPerOutput]);

} // namespace sonalis
