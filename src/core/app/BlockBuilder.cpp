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

void UnpackOutput(const OutputBlock& in, OutputChannel& channel) {
    for (int f = 0; f < kFiltersPerOutput; ++f) {
        FilterParams& filter = channel.filters[f];
        filter.kind = in.filters[f].kind;
        filter.frequency = in.filters[f].frequency;
        std::memcpy(&filter.gain, &in.filters[f].gain, sizeof(float));
        std::memcpy(&filter.quality, &in.filters[f].quality, sizeof(float));
        filter.bypass = in.filters[f].bypass;
    }
    for (int x = 0; x < 2; ++x) {
        channel.crossovers[x].enabled = in.crossovers[x].enabled;
        channel.crossovers[x].passMode = in.crossovers[x].passMode;
        channel.crossovers[x].frequency = in.crossovers[x].frequency;
        channel.crossovers[x].order = in.crossovers[x].order;
    }
    channel.volume = DecodeGain(in.gainCode) - channel.outputGain;
    const float delay = static_cast<float>(static_cast<double>(in.delaySamples) / kSamplesPerMs) - channel.outputDelay;
    channel.delay = delay > 0.0f ? delay : 0.0f;
    channel.mute = in.mute != 0 ? 1 : 0;
    channel.invertPhase = in.invertPhase != 0 ? 1 : 0;
}

// Each design starts from a cleared record: a design that fails its range test leaves
// zeros after the failing word rather than the previous design's words, so the block
// depends on the set alone, not on the edits that led to it.
void DesignEqFilter(IcoefficientGenerator& gen, const FilterParams& filter, BiquadCoefficients& out) {
    out = BiquadCoefficients{};
    gen.calcEqFilter(PackedWord(filter), filter.gain, filter.quality, FilterFourthWord(filter), out);
}

void DesignCrossover(IcoefficientGenerator& gen, const CrossoverParams& crossover, BiquadCoefficients& out) {
    out = BiquadCoefficients{};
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

void UnpackInputGains(const TargetBlock& block, ParameterSet& set) {
    for (int i = 0; i < kInputFilterCount; ++i)
        InputFilter(set, i).gain = static_cast<float>(block.input[0].filterGains[InputGainPosition(i)]);
    set.inputGain = static_cast<float>(block.input[0].inputGain);
    set.preampGain = block.preampGain;
    set.powerampGain = block.powerampGain;
    set.lineInGain = block.lineInGain;
    set.suppressionStep = block.suppressionStep;
    set.gainDetectionLevel = block.gainDetectionLevel;
}

// The compressor fields that set and block share by name: one list for both directions.
template <typename To, typename From> void CopyCompressorFields(To& to, const From& from) {
    to.pone = from.pone;
    to.compressorGain = from.compressorGain;
    to.compressorLowerLimit = from.compressorLowerLimit;
    to.expanderFactor = from.expanderFactor;
    to.expanderUpperLimit = from.expanderUpperLimit;
    to.attackTime = from.attackTime;
    to.releaseTime = from.releaseTime;
    to.compressorEnabled = from.compressorEnabled;
}

void PackCompressorFields(const Compressor& c, TargetBlock& block) {
    for (CompressorBlock& out : block.compressor) CopyCompressorFields(out, c);
}

void UnpackCompressor(const TargetBlock& block, Compressor& c) {
    CopyCompressorFields(c, block.compressor[0]);
    c.compressorCrossover = block.compressorCrossover[0];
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

void UnpackRoutingCodes(const TargetBlock& block, ParameterSet& set) {
    for (int r = 0; r < kOutputCount; ++r) set.routing[r] = static_cast<std::uint8_t>(block.routingCodes[r]);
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

void UnpackSurround(const TargetBlock& block, ParameterSet& set) {
    set.roomSize = static_cast<std::uint8_t>(block.roomSize);
    set.surroundMode = static_cast<std::uint8_t>(block.surroundMode);
    set.useRearForSurround = block.useRearForSurround;
    set.surroundDelay2 = block.surroundDelay2;
    for (int m = 0; m < kSurroundModes; ++m) {
        for (int g = 0; g < kDecoderGainsPerMode; ++g) set.decoderGains[m][g] = block.decoderGains[g];
        for (int r = 0; r < kRoomSizes; ++r) set.surroundDelay1[m][r] = block.surroundDelay1;
    }
}

void PackTurnOffDelay(std::uint16_t ms, TargetBlock& block) {
    block.turnOffDelayMs = ms;
    block.turnOffDelaySamples = TurnOffDelaySamples(ms);
}

void UnpackTurnOffDelay(const TargetBlock& block, ParameterSet& set) {
    set.turnOffDelay = block.turnOffDelayMs;
    set.turnOffDelayMode = block.turnOffDelayMode;
    set.channels78Off = block.channels78Off;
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

void UnpackGroups(const TargetBlock& block, ParameterSet& set) {
    for (int r = 0; r < kOutputCount; ++r) {
        OutputChannel& ch = set.outputs[r];
        ch.outputGain = static_cast<float>(block.outputGain[r]) / 10.0f;
        ch.outputDelay = static_cast<float>(block.outputDelay[r]) / 10.0f;
        ch.outputGainGroup = block.outputGainGroup[r];
        ch.outputDelayGroup = block.outputDelayGroup[r];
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

int CrossoverPasses(const CrossoverParams& crossover) {
    if (crossover.enabled == 0)
        return 0;
    return crossover.order == 4 ? 2 : 1;
}

namespace {
ChannelSections ActiveSections(const FilterParams (&params)[kFiltersPerOutput],
                               const CrossoverParams (&crossoverParams)[2],
                               const BiquadCoefficients (&filters)[kFiltersPerOutput],
                               const BiquadCoefficients (&crossovers)[2]) {
    ChannelSections out;
    for (int f = 0; f < kFiltersPerOutput; ++f)
        if (params[f].bypass == 0)
            out.sections[out.count++] = filters[f];
    for (int x = 0; x < 2; ++x)
        for (int pass = CrossoverPasses(crossoverParams[x]); pass > 0; --pass)
            out.sections[out.count++] = crossovers[x];
    return out;
}
} // namespace

ChannelSections ActiveOutputSections(const OutputChannel& channel,
                                     const BiquadCoefficients (&filters)[kFiltersPerOutput],
                                     const BiquadCoefficients (&crossovers)[2]) {
    return ActiveSections(channel.filters, channel.crossovers, filters, crossovers);
}

ChannelSections ActiveOutputSections(const OutputBlock& record) {
    return ActiveSections(record.filters, record.crossovers, record.filterCoefficients,
                          record.crossoverCoefficients);
}

ChannelPlayback PlaybackOf(const OutputBlock& record) {
    return {record.gainCode, record.invertPhase != 0, record.delaySamples, record.mute != 0};
}

void PlayedResponse(const CResponseGrid& grid, const OutputBlock& record, std::span<Complex> h, std::span<Complex> ht) {
    const ChannelSections chain = ActiveOutputSections(record);
    ChannelResponse(grid, chain.span(), PlaybackOf(record), h, ht);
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
