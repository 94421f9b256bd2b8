#pragma once
// Curves as text: one line per frequency, the frequency first, then the
// columns of each curve (level in dB, and its phase in degrees and group
// delay in ms where it has them), separated by spaces. Room-measurement
// programs read this layout; lines starting with '*' are comments to them.
#include <ostream>
#include <span>
#include <string>

namespace sonalis {

struct CurveColumns {
    std::string label;               // for the header
    std::span<const double> db;      // one per frequency
    std::span<const double> degrees; // empty: no phase column
    std::span<const double> ms;      // empty: no group delay column
};

// Writes the table for `hz` (every column as long as hz); with a non-empty
// `title` a comment header names the table and its columns first.
void WriteCurveTable(std::ostream& out, std::span<const double> hz, std::span<const CurveColumns> curves,
                     const std::string& title = {});

} // namespace sonalis
