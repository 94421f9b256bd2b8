/*
 * Turns a mismatch between two blocks of memory into text, so that a test can expect an empty
 * string and print the result when it fails. BlockDifferences is the entry for target blocks: it
 * passes both, with the table from WholeBlock, to Differences, which knows nothing of the layout
 * and also serves other structures through a range list of their own. Bytes outside the ranges are
 * not compared. Several sizes in the table are plain numbers, so a change to the block layout has
 * to be carried over here by hand.
 */
#pragma once
// Byte-range comparison of target blocks (and sets) for readable test failures:
// each named range reports its first differing byte. Core and GUI tests share it.
#include "app/TargetBlock.h"

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

namespace block_diff {

// Offset and size count bytes, the offset from the start of the whole structure. Nothing checks
// them against its end, so a range must lie inside both objects.
struct Range {
    std::string name;
    std::size_t offset;
    std::size_t size;
};

// Empty when the ranges agree, else the first differing byte of each range.
inline std::string Differences(const void* expected, const void* actual, const std::vector<Range>& ranges) {
    // Read as unsigned char, so the bytes print as 0 to 255.
    const auto* e = static_cast<const unsigned char*>(expected);
    const auto* a = static_cast<const unsigned char*>(actual);
    std::ostringstream out;
    for (const Range& range : ranges) {
        for (std::size_t i = range.offset; i < range.offset + range.size; ++i) {
            if (e[i] != a[i]) {
                out << range.name << " at offset " << i << ": expected " << int(e[i]) << ", got " << int(a[i])
                    << "; ";
                // Leaves the inner loop only; the remaining ranges are still compared, so one
                // message can name several fields.
                break;
            }
        }
    }
    return out.str();
}

// The whole block in named pieces. The EQ on/off bytes are left out: sets do
// not carry that switch (the input page tests it on its own).
inline std::vector<Range> WholeBlock() {
    using sonalis::TargetBlock;
    std::vector<Range> ranges;
    for (int i = 0; i < 2; ++i) {
        const std::size_t base =
            offsetof(TargetBlock, input) + static_cast<std::size_t>(i) * sizeof(sonalis::InputBlock);
        ranges.push_back({"input[" + std::to_string(i) + "].inputGain", base, 2});
        // The gain takes base and base + 1, this range base + 3 to base + 15; base + 2 stays
        // uncovered.
        ranges.push_back({"input[" + std::to_string(i) + "].filterGains", base + 3, 13});
    }
    for (int r = 0; r < sonalis::kOutputCount; ++r) {
        const std::size_t base =
            offsetof(TargetBlock, outputs) + static_cast<std::size_t>(r) * sizeof(sonalis::OutputBlock);
        const std::string name = "outputs[" + std::to_string(r) + "]";
        // Runs from the start of the record up to its filters, so the offset of `filters` is also
        // the size.
        ranges.push_back({name + " gain/mute/phase/delay", base, offsetof(sonalis::OutputBlock, filters)});
        ranges.push_back({name + ".filters", base + offsetof(sonalis::OutputBlock, filters), 128});
        ranges.push_back({name + ".crossovers", base + offsetof(sonalis::OutputBlock, crossovers), 12});
        ranges.push_back({name + ".crossoverCoefficients",
                          base + offsetof(sonalis::OutputBlock, crossoverCoefficients), 44});
        // Reaches to the end of the record, including whatever follows the coefficients.
        ranges.push_back({name + ".filterCoefficients",
                          base + offsetof(sonalis::OutputBlock, filterCoefficients),
                          sizeof(sonalis::OutputBlock) - offsetof(sonalis::OutputBlock, filterCoefficients)});
    }
    const std::size_t tail = offsetof(TargetBlock, routingCodes);
    ranges.push_back({"routing codes", tail, 32});
    ranges.push_back({"room size, surround mode", offsetof(TargetBlock, roomSize), 8});
    ranges.push_back({"gain bytes 2956..2963", offsetof(TargetBlock, preampGain), 8});
    ranges.push_back({"turn-off delay", offsetof(TargetBlock, turnOffDelayMode), 6});
    ranges.push_back({"surround delays", offsetof(TargetBlock, surroundDelay1), 4});
    ranges.push_back({"decoder gains", offsetof(TargetBlock, decoderGains), 8});
    ranges.push_back({"rear for surround", offsetof(TargetBlock, useRearForSurround), 1});
    ranges.push_back(
        {"compressor records", offsetof(TargetBlock, compressor), 2 * sizeof(sonalis::CompressorBlock)});
    ranges.push_back({"compressor crossover words", offsetof(TargetBlock, compressorCrossover), 4});
    ranges.push_back({"limiters", offsetof(TargetBlock, limiters), sizeof(sonalis::LimiterParams) * 8});
    ranges.push_back({"channels 7/8 off", offsetof(TargetBlock, channels78Off), 1});
    // Covers everything from outputGain to the end of the block, so fields added there are
    // compared without a new entry.
    ranges.push_back({"group words", offsetof(TargetBlock, outputGain),
                      sonalis::kTargetBlockSize - offsetof(TargetBlock, outputGain)});
    return ranges;
}

inline std::string BlockDifferences(const sonalis::TargetBlock& expected,
                                    const sonalis::TargetBlock& actual) {
    // Built on the first call and kept, since the table does not depend on the blocks compared.
    static const std::vector<Range> ranges = WholeBlock();
    return Differences(&expected, &actual, ranges);
}

} // namespace block_diff
