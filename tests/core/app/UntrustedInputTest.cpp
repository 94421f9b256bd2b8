// Settings files come from anywhere: random images must never crash the
// reader, the block packer, the designs or the curve.
#include "ModelFixture.h"

#include "app/SettingsFile.h"

#include <cmath>
#include <random>

using namespace sonalis;

namespace {

// Packs the set with each of the three generators and computes the response of output 3's filters,
// whose gains must all be finite. An ASSERT here leaves only this helper; the calling test goes on
// with its next round.
void ExerciseDownstream(const ParameterSet& set) {
    BilinearGenerator bzt;
    MatchedZGenerator mzt;
    MixedGenerator mixed;
    // The list type is spelled out because three different pointer types in braces have no common
    // type to deduce.
    for (ICoefficientGenerator* gen : std::initializer_list<ICoefficientGenerator*>{&bzt, &mzt, &mixed}) {
        const TargetBlock block = BuildTargetBlock(set, *gen);
        ASSERT_EQ(block.blockSize, kTargetBlockSize);
        std::vector<BiquadCoefficients> chain(std::begin(block.outputs[3].filterCoefficients),
                                              std::end(block.outputs[3].filterCoefficients));
        ResponseCurve curve;
        ComputeResponse(chain, curve);
        for (double g : curve.gainDb)
            ASSERT_TRUE(std::isfinite(g));
    }
}

} // namespace

TEST(UntrustedSettings, RandomImagesAreSafeEndToEnd) {
    // A fixed seed repeats the same images on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 rng(20261218);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int trial = 0; trial < 60; ++trial) {
        // Odd trials lose trial % 5 sets: trial 1 keeps four, 3 keeps two, 7 keeps three, 9 keeps
        // one, and 5 keeps all five.
        std::vector<std::uint8_t> image(kSettingsFileSize);
        for (auto& b : image)
            b = static_cast<std::uint8_t>(byte(rng));
        std::uint32_t recordSize = kParameterSetSize;
        std::memcpy(image.data(), &recordSize, 4); // pass the compatibility test for slot 0
        ParameterSet sets[kSetCount];
        // Images of one to five whole sets.
        const std::size_t size =
            trial % 2 ? image.size() - static_cast<std::size_t>(trial % kSetCount) * kParameterSetSize
                      : image.size();
        ASSERT_TRUE(ParseSettingsImage(image.data(), size, 0, sets).ok());
        // The image holds random bytes here, so the zero at the end of each text has to come from
        // the parser.
        EXPECT_EQ(sets[0].description[kTextLength - 1], 0);
        EXPECT_EQ(sets[0].versionText[kTextLength - 1], 0);
        ExerciseDownstream(sets[0]);
    }
}

TEST(UntrustedSettings, NonFiniteAndOutOfRangeFieldsAreSafe) {
    ParameterSet set = StartupSets(0)[0];
    // NaN fails each ordered comparison and so can slip through a plain range check; 1e30 is
    // finite but fits no 32-bit integer; zero matters where a quality is used as a divisor.
    const float nasty[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 0.0f};
    for (float v : nasty) {
        for (OutputChannel& ch : set.outputs) {
            ch.volume = ch.delay = ch.outputDelay = ch.outputGain = v;
            for (FilterParams& f : ch.filters) {
                f.gain = f.quality = v;
                // The integer fields get the same extreme values in each round, so they meet each
                // of the floats above.
                f.kind = 200;
                f.frequency = 0xFFFF;
            }
            ch.crossovers[0].frequency = 0;
            ch.crossovers[1].order = 99;
        }
        set.inputGain = v;
        for (FilterParams& f : set.inputEqBands)
            f.gain = v;
        set.surroundMode = 250;
        set.roomSize = 250;
        set.compressor.compressorCrossover = 65535;
        ExerciseDownstream(set);
    }
}
