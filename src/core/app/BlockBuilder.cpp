#include "app/BlockBuilder.h"

#include "app/Encoding.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace sonalis {
namespace {

// Bytes 4..5 of a crossover record travel as the generator's unused second word.
std::uint32_t CrossoverSecondWord(const CrossoverParams& crossover) {
    std::uint16_t word;
    std::memcpy(&word, reinterpret_cast<const std::uint8_t*>(&crossover) + 4, sizeof word);
    return word;
}

std::uint32_t FilterFourthWord(const FilterParams& filter) {
    std::uint32_t word;
    std::memcpy(&word, reinterpret_cast<const std::uint8_t*>(&filter) + 12, sizeof word);
    return word;
}

} // namespace

void PackOutputGain(const OutputChannel& channel, OutputBlock& out) {
    out.gainCode = EncodeGain(channel.volume + channel.outputGain);
}

void PackOutputDelay(const OutputChannel& channel, OutputBlock& out) {
    out.delaySamples = DelayToSamples(channel.delay + channel.outputDelay);
}

void DesignEqFilter(IcoefficientGenerator& gen, const FilterParams& filter, BiquadCoefficients& out) {
    gen.calcEqFilter(PackedWord(filter), filter.gain, filter.quality, FilterFourthWord(filter), out);
}

void DesignCrossover(IcoefficientGenerator& gen, const CrossoverParams& crossover, BiquadCoefficients& out) {
    gen.calcPassFilter(PackedWord(crossover), CrossoverSecondWord(crossover), out);
}

void PackInputGain(float db, TargetBlock& block) {
    block.input[0].inputGain = block.input[1].inputGain = WholeDb16(db);
}

void PackInputFilterGain(int index, float db, TargetBlock& block) {
    if (index < 0 || index >= kInputFilterCount) return;
    const int position = InputGainPosition(index);
    block.input[0].filterGains[position] = block.input[1].filterGains[position] = WholeDb8(db);
}

void PackInputGainBytes(const ParameterSet& set, TargetBlock& block) {
    block.preampGain = set.preampGain;
    block.powerampGain = set.powerampGain;
    block.lineInGain = set.lineInGain;
    block.suppressionStep = set.suppressionStep;
    block.gainDetectionLevel = set.gainDetectionLevel;
}

void PackCompressorFields(const Compressor& c, TargetBlock& block) {
    for (CompressorBlock& out : block.compressor) {
        out.pone = c.pone;
        out.compressorGain = c.compressorGain;
        out.compressorLowerLimit = c.compressorLowerLimit;
        out.expanderFactor = c.expanderFactor;
        out.expanderUpperLimit = c.expanderUpperLimit;
        out.attackTime = c.attackTime;
        out.releaseTime = c.releaseTime;
        out.compressorEnabled = c.compressorEnabled;
    }
}

void PackCompressorCrossover(std::uint16_t frequency, coeffBZT2& gen, TargetBlock& block) {
    block.compressorCrossover[0] = block.compressorCrossover[1] = frequency;
    const auto highHz = static_cast<std::uint16_t>(std::trunc(0.9 * frequency));
    const auto lowHz = static_cast<std::uint16_t>(std::min(std::trunc(1.1 * frequency), 65535.0));
    BiquadCoefficients high{}, low{};
    gen.calcPassFilter(PackedWord(CrossoverParams{1, kHighPass, highHz, 2, 0}), 0, high);
    gen.calcPassFilter(PackedWord(CrossoverParams{1, kLowPass, lowHz, 2, 0}), 0, low);
    for (CompressorBlock& out : block.compressor) {
        out.highPass = high;
        out.lowPass = low;
    }
}

void PackRoutingCodes(const ParameterSet& set, TargetBlock& block) {
    for (int r = 0; r < kOutputCount; ++r) block.routingCodes[r] = RoutingCode(set.routing[r], set.surroundOff != 0);
}

void PackSurround(const ParameterSet& set, TargetBlock& block) {
    block.roomSize = set.roomSize;
    block.surroundMode = set.surroundMode;
    // Indices come from files too: out-of-range ones read the nearest valid table entry.
    const int mode = std::min<int>(set.surroundMode, kSurroundModes - 1);
    const int room = std::min<int>(set.roomSize, kRoomSizes - 1);
    block.surroundDelay1 = set.surroundDelay1[mode][room];
    block.surroundDelay2 = set.surroundDelay2;
    for (int g = 0; g < kDecoderGainsPerMode; ++g) block.decoderGains[g] = set.decoderGains[mode][g];
    block.useRearForSurround = set.useRearForSurround;
}

void PackTurnOffDelay(std::uint16_t ms, TargetBlock& block) {
    block.turnOffDelayMs = ms;
    block.turnOffDelaySamples = TurnOffDelaySamples(ms);
}

std::int32_t OutputGainTenths(float db) {
    const double tenths = std::round(static_cast<double>(db) * 10.0);
    if (std::isnan(tenths)) return 0;
    return static_cast<std::int32_t>(std::clamp(tenths, -2147483648.0, 2147483647.0));
}

std::uint32_t OutputDelayTenths(float ms) {
    const double tenths = std::round(static_cast<double>(ms) * 10.0);
    if (!(tenths > 0.0)) return 0;
    return static_cast<std::uint32_t>(std::min(tenths, 4294967295.0));
}

void PackGroups(const ParameterSet& set, TargetBlock& block) {
    for (int r = 0; r < kOutputCount; ++r) {
        const OutputChannel& ch = set.outputs[r];
        block.outputGain[r] = OutputGainTenths(ch.outputGain);
        block.outputDelay[r] = OutputDelayTenths(ch.outputDelay);
        block.outputGainGroup[r] = static_cast<std::uint8_t>(ch.outputGainGroup);
        block.outputDelayGroup[r] = static_cast<std::uint8_t>(ch.outputDelayGroup);
    }
}

void PackOutputRecord(const OutputChannel& ch, IcoefficientGenerator& gen, OutputBlock& out) {
    PackOutputGain(ch, out);
    PackOutputDelay(ch, out);
    out.mute = ch.mute;
    out.invertPhase = ch.invertPhase;
    std::memcpy(out.filters, ch.filters, sizeof out.filters);
    std::memcpy(out.crossovers, ch.crossovers, sizeof out.crossovers);
    for (int x = 0; x < 2; ++x) DesignCrossover(gen, ch.crossovers[x], out.crossoverCoefficients[x]);
    for (int f = 0; f < kFiltersPerOutput; ++f) DesignEqFilter(gen, ch.filters[f], out.filterCoefficients[f]);
}

std::size_t ActiveOutputSections(const OutputChannel& channel, const BiquadCoefficients (&filters)[kFiltersPerOutput],
                                 const BiquadCoefficients (&crossovers)[2], BiquadCoefficients* out) {
    std::size_t n = 0;
    for (int f = 0; f < kFiltersPerOutput; ++f)
        if (channel.filters[f].bypass == 0) out[n++] = filters[f];
    for (int x = 0; x < 2; ++x)
        if (channel.crossovers[x].enabled != 0) out[n++] = crossovers[x];
    return n;
}

TargetBlock BuildTargetBlock(const ParameterSet& set, IcoefficientGenerator& gen) {
    TargetBlock block{};
    block.blockSize = kTargetBlockSize;

    PackInputGain(set.inputGain, block);
    for (int i = 0; i < kInputFilterCount; ++i) PackInputFilterGain(i, InputFilter(set, i).gain, block);
    // The EQ switch is a toggle on the amplifier that sets do not carry
    // reliably (a never-toggled set says 0 while the amplifier runs its EQ),
    // so a packed set starts with the EQ active, as the program does.
    block.input[0].eqBypass = block.input[1].eqBypass = 0;

    for (int r = 0; r < kOutputCount; ++r) PackOutputRecord(set.outputs[r], gen, block.outputs[r]);

    PackRoutingCodes(set, block);
    PackSurround(set, block);
    PackInputGainBytes(set, block);
    block.turnOffDelayMode = set.turnOffDelayMode;
    PackTurnOffDelay(set.turnOffDelay, block);

    PackCompressorFields(set.compressor, block);
    coeffBZT2 compressorGenerator; // the input page's own, independent of the transform choice
    PackCompressorCrossover(set.compressor.compressorCrossover, compressorGenerator, block);

    std::memcpy(block.limiters, set.limiters, sizeof block.limiters);
    block.channels78Off = set.channels78Off;
    PackGroups(set, block);
    return block;
}

} // namespace sonalis
