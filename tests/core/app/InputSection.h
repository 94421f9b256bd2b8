#pragma once
// The input part of the target block: both input records, the gain bytes
// 2956..2963, both compressor records with their band-split filters and the
// crossover words. Used by the model tests and the page tests alike.
#include "app/TargetBlock.h"

#include <cstddef>
#include <cstring>
#include <sstream>
#include <string>

namespace input_section {

struct Range {
    const char* name;
    std::size_t offset;
    std::size_t size;
};

// The EQ on/off byte is left out: sets do not carry it (see BuildTargetBlock);
// the EQ switch is tested on its own.
inline constexpr Range kRanges[] = {
    {"input[0].inputGain", offsetof(sonalis::TargetBlock, input) + 0, 2},
    {"input[0].filterGains", offsetof(sonalis::TargetBlock, input) + 3, 13},
    {"input[1].inputGain", offsetof(sonalis::TargetBlock, input) + 16, 2},
    {"input[1].filterGains", offsetof(sonalis::TargetBlock, input) + 19, 13},
    {"gain bytes 2956..2963", offsetof(sonalis::TargetBlock, preampGain), 8},
    {"compressor records", offsetof(sonalis::TargetBlock, compressor), 2 * sizeof(sonalis::CompressorBlock)},
    {"compressor crossover words", offsetof(sonalis::TargetBlock, compressorCrossover), 4},
};

// Empty when the input sections agree, else the first differing byte of each range.
inline std::string Differences(const sonalis::TargetBlock& expected, const sonalis::TargetBlock& actual) {
    const auto* e = reinterpret_cast<const unsigned char*>(&expected);
    const auto* a = reinterpret_cast<const unsigned char*>(&actual);
    std::ostringstream out;
    for (const Range& range : kRanges) {
        for (std::size_t i = range.offset; i < range.offset + range.size; ++i) {
            if (e[i] != a[i]) {
                out << range.name << " at block offset " << i << ": expected " << int(e[i]) << ", got "
                    << int(a[i]) << "; ";
                break;
            }
        }
    }
    return out.str();
}

} // namespace input_section
