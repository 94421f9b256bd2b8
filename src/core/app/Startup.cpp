#include "app/Startup.h"

#include "app/BlockBuilder.h"
#include "app/Defaults.h"

#include <cstring>

namespace sonalis {

void ApplyOutputStartupDefaults(CSonalisApp& app) {
    const auto startup = StartupSets(static_cast<int>(app.currentSet));
    auto lock = app.LockBlock();
    for (int s = 0; s < kSetCount; ++s) {
        ParameterSet& set = app.sets[s];
        const ParameterSet& fresh = startup[s];
        std::memcpy(set.outputs, fresh.outputs, sizeof set.outputs);
        std::memcpy(set.limiters, fresh.limiters, sizeof set.limiters);
        std::memcpy(set.routing, fresh.routing, sizeof set.routing);
        std::memcpy(set.description, fresh.description, sizeof set.description);
        std::memcpy(set.versionText, fresh.versionText, sizeof set.versionText);
        std::memcpy(set.decoderGains, fresh.decoderGains, sizeof set.decoderGains);
        std::memcpy(set.surroundDelay1, fresh.surroundDelay1, sizeof set.surroundDelay1);
        set.surroundOff = fresh.surroundOff;
        set.surroundMode = fresh.surroundMode;
        set.roomSize = fresh.roomSize;
        set.surroundDelay2 = fresh.surroundDelay2;
        set.useRearForSurround = fresh.useRearForSurround;
        set.turnOffDelay = fresh.turnOffDelay;
        set.turnOffDelayMode = fresh.turnOffDelayMode;
        set.channels78Off = fresh.channels78Off;
    }
    // The output side of the block, and the coefficient stores the curves read.
    const TargetBlock packed = BuildTargetBlock(app.current(), app.generator());
    TargetBlock& block = app.targetBlock;
    std::memcpy(block.outputs, packed.outputs, sizeof block.outputs);
    std::memcpy(block.routingCodes, packed.routingCodes, sizeof block.routingCodes);
    block.roomSize = packed.roomSize;
    block.surroundMode = packed.surroundMode;
    block.turnOffDelayMode = packed.turnOffDelayMode;
    block.turnOffDelaySamples = packed.turnOffDelaySamples;
    block.turnOffDelayMs = packed.turnOffDelayMs;
    block.surroundDelay1 = packed.surroundDelay1;
    block.surroundDelay2 = packed.surroundDelay2;
    std::memcpy(block.decoderGains, packed.decoderGains, sizeof block.decoderGains);
    block.useRearForSurround = packed.useRearForSurround;
    std::memcpy(block.limiters, packed.limiters, sizeof block.limiters);
    block.channels78Off = packed.channels78Off;
    std::memcpy(block.outputGain, packed.outputGain, sizeof block.outputGain);
    std::memcpy(block.outputDelay, packed.outputDelay, sizeof block.outputDelay);
    std::memcpy(block.outputGainGroup, packed.outputGainGroup, sizeof block.outputGainGroup);
    std::memcpy(block.outputDelayGroup, packed.outputDelayGroup, sizeof block.outputDelayGroup);
    for (int r = 0; r < kOutputCount; ++r) {
        std::memcpy(app.filterCoefficients[r], packed.outputs[r].filterCoefficients, sizeof app.filterCoefficients[r]);
        std::memcpy(app.crossoverCoefficients[r], packed.outputs[r].crossoverCoefficients,
                    sizeof app.crossoverCoefficients[r]);
    }
}

} // namespace sonalis
