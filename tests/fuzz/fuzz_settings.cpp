// Feeds arbitrary bytes through the settings reader and everything that
// consumes a loaded set: packing, all three designs and the curve.
#include "app/BlockBuilder.h"
#include "app/SettingsFile.h"
#include "dsp/ResponseCurve.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sonalis;
    if (size < 1)
        return 0;
    const std::uint8_t control = data[0];
    const std::uint32_t slot = control % kSetCount;
    // The fuzzer's bytes land on the slot's record (short inputs repeat), so
    // mutations reach the fields rather than dying at the size check.
    std::vector<std::uint8_t> image(kSettingsFileSize, 0);
    if (size > 1)
        for (std::size_t i = 0; i < kParameterSetSize; ++i)
            image[slot * kParameterSetSize + i] = data[1 + i % (size - 1)];
    if ((control & 0x80) == 0)
        std::memcpy(image.data() + slot * kParameterSetSize, &kParameterSetSize, 4);
    ParameterSet sets[kSetCount];
    std::memset(sets, 0, sizeof sets);
    if (!ParseSettingsImage(image.data(), image.size(), slot, sets).ok())
        return 0;
    BilinearGenerator bzt;
    MatchedZGenerator mzt;
    MixedGenerator mixed;
    ICoefficientGenerator* gens[] = {&bzt, &mzt, &mixed};
    const ParameterSet& set = sets[slot];
    const TargetBlock block = BuildTargetBlock(set, *gens[(control >> 3) % 3]);
    const int record = (control >> 2) % kOutputCount;
    const ChannelSections chain =
        ActiveOutputSections(set.outputs[record], block.outputs[record].filterCoefficients,
                             block.outputs[record].crossoverCoefficients);
    ResponseCurve curve;
    ComputeResponse(chain.span(), curve);
    for (double g : curve.gainDb)
        if (!(g >= -200.0 && g <= 200.0))
            __builtin_trap(); // the curve must stay finite and bounded
    return 0;
}
