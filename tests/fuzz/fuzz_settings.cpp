// Feeds arbitrary bytes through the settings reader and everything that
// consumes a loaded set: packing, all three designs and the curve.
#include "app/BlockBuilder.h"
#include "app/SettingsFile.h"
#include "dsp/ResponseCurve.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sonalis;
    if (size < 1) return 0;
    const std::uint32_t slot = data[0] % kSetCount;
    ParameterSet sets[kSetCount];
    std::memset(sets, 0, sizeof sets);
    if (!ParseSettingsImage(data + 1, size - 1, slot, sets).ok()) return 0;
    coeffBZT2 bzt;
    coeffMZT mzt;
    coeffBZTMZT mixed;
    IcoefficientGenerator* gens[] = {&bzt, &mzt, &mixed};
    const TargetBlock block = BuildTargetBlock(sets[slot], *gens[data[0] % 3]);
    BiquadCoefficients chain[10];
    std::memcpy(chain, block.outputs[data[0] % kOutputCount].filterCoefficients, sizeof(BiquadCoefficients) * 8);
    std::memcpy(chain + 8, block.outputs[data[0] % kOutputCount].crossoverCoefficients, sizeof(BiquadCoefficients) * 2);
    ResponseCurve curve;
    ComputeResponse(chain, curve);
    return 0;
}
