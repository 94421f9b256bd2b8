/*
 * Resets the output side of all sets and of the running block to start-up values while the input
 * side survives. It saves each set, overwrites it whole, then puts the saved input fields back;
 * the block is rebuilt and patched the same way. A field missing from the copy helpers therefore
 * falls back to its start-up value.
 */
#include "app/Startup.h"

#include "app/BlockBuilder.h"
#include "app/Defaults.h"

#include <cstring>

namespace sonalis {

void CopyInputSection(const ParameterSet& from, ParameterSet& to) {
    to.inputEqEnabled = from.inputEqEnabled;
    std::memcpy(to.inputExtraFilters, from.inputExtraFilters, sizeof to.inputExtraFilters);
    std::memcpy(to.inputEqBands, from.inputEqBands, sizeof to.inputEqBands);
    to.inputGain = from.inputGain;
    to.powerampGain = from.powerampGain;
    to.preampGain = from.preampGain;
    to.lineInGain = from.lineInGain;
    to.suppressionStep = from.suppressionStep;
    to.gainDetectionLevel = from.gainDetectionLevel;
    to.compressor = from.compressor;
}

void CopyInputSection(const TargetBlock& from, TargetBlock& to) {
    std::memcpy(to.input, from.input, sizeof to.input);
    to.preampGain = from.preampGain;
    to.powerampGain = from.powerampGain;
    to.lineInGain = from.lineInGain;
    to.suppressionStep = from.suppressionStep;
    to.gainDetectionLevel = from.gainDetectionLevel;
    std::memcpy(to.compressor, from.compressor, sizeof to.compressor);
    std::memcpy(to.compressorCrossover, from.compressorCrossover, sizeof to.compressorCrossover);
}

void ApplyOutputStartupDefaults(CSonalisApp& app) {
    const auto startup = StartupSets(static_cast<int>(app.currentSet));
    auto lock = app.LockBlock();
    for (int s = 0; s < kSetCount; ++s) {
        // A full copy, because the next assignment overwrites the input fields that have to be
        // restored.
        const ParameterSet kept = app.sets[s];
        app.sets[s] = startup[s];
        CopyInputSection(kept, app.sets[s]);
    }
    // The output side of the block, and the coefficient stores the curves read.
    TargetBlock block = BuildTargetBlock(app.current(), app.generator());
    // The input bytes come from the running block, so its equaliser-off bytes survive too. This
    // must precede InstallBlock, which replaces that block.
    CopyInputSection(app.targetBlock, block);
    app.InstallBlock(block);
}

} // namespace sonalis
