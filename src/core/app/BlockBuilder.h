#pragma once
// Packing of set fields into the target block, and unpacking back, each
// unpack next to its pack. The conversions and the pages use these pieces for
// single fields; BuildTargetBlock uses all of them and is the reference for
// "the block mirrors the set"; LoadSetFromBlock is made of the unpacks.
#include "app/ParameterSet.h"
#include "app/TargetBlock.h"
#include "dsp/ChannelResponse.h"
#include "dsp/CoefficientGenerator.h"

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace sonalis {

void PackOutputGain(const OutputChannel& channel, OutputBlock& out);
void PackOutputDelay(const OutputChannel& channel, OutputBlock& out);
// The channel's records, volume, delay, mute and phase back from its block record; the
// group values must be unpacked first, since volume and delay are what remains of the totals.
void UnpackOutput(const OutputBlock& in, OutputChannel& channel);
// Both design into `out` cleared first, so a failed design gives the same words whatever it held.
void DesignEqFilter(ICoefficientGenerator& gen, const FilterParams& filter, BiquadCoefficients& out);
void DesignCrossover(ICoefficientGenerator& gen, const CrossoverParams& crossover, BiquadCoefficients& out);

// Input gain word and the thirteen whole-dB filter gains, in both input copies.
void PackInputGain(float db, TargetBlock& block);
void PackInputFilterGain(int index, float db, TargetBlock& block);
void PackInputGainBytes(const ParameterSet& set, TargetBlock& block); // preamp..gain detection
// The thirteen filter gains and the input gain (whole dB), and the gain bytes.
void UnpackInputGains(const TargetBlock& block, ParameterSet& set);

// Compressor fields in both copies (without the crossover filters).
void PackCompressorFields(const Compressor& compressor, TargetBlock& block);
// Crossover words and the band-split filters (high-pass at trunc(0.9 f),
// low-pass at trunc(1.1 f)) in both compressor copies, designed by `gen`.
void PackCompressorCrossover(std::uint16_t frequency, BilinearGenerator& gen, TargetBlock& block);
// The compressor fields and crossover word of the first copy.
void UnpackCompressor(const TargetBlock& block, Compressor& compressor);

void PackRoutingCodes(const ParameterSet& set, TargetBlock& block);
// The codes as sources, as the amplifier keeps them (no remapping back).
void UnpackRoutingCodes(const TargetBlock& block, ParameterSet& set);
// Room size, mode, decoder gains and delay size 1 of the current mode and room, delay 2, rear flag.
void PackSurround(const ParameterSet& set, TargetBlock& block);
// The block carries one mode's table entries: they go to every mode and room.
void UnpackSurround(const TargetBlock& block, ParameterSet& set);
void PackTurnOffDelay(std::uint16_t ms, TargetBlock& block);
// Turn-off delay and its mode, and the channels 7/8 switch.
void UnpackTurnOffDelay(const TargetBlock& block, ParameterSet& set);
// Group words 3304..3383: gain in tenths of a dB, delay in tenths of a ms, group bytes.
void PackGroups(const ParameterSet& set, TargetBlock& block);
void UnpackGroups(const TargetBlock& block, ParameterSet& set);
std::int32_t OutputGainTenths(float db);
std::uint32_t OutputDelayTenths(float ms);

// Every field of one output record (limiter aside) packed from the channel, its
// filters and crossovers designed with `gen`; the Fields variant without the designs.
void PackOutputRecord(const OutputChannel& channel, ICoefficientGenerator& gen, OutputBlock& out);
void PackOutputFields(const OutputChannel& channel, OutputBlock& out);

// How often a crossover's one second-order section runs on the signal: not at
// all when it is off, twice for order 4 (the amplifier gets one section and the
// order; 24 dB/oct is that section run twice), once otherwise.
int CrossoverPasses(const CrossoverParams& crossover);

// At most eight filters and two crossovers that each run twice.
inline constexpr std::size_t kMaxChannelSections = kFiltersPerOutput + 2 * 2;
struct ChannelSections {
    std::array<BiquadCoefficients, kMaxChannelSections> sections{};
    std::size_t count = 0;
    std::span<const BiquadCoefficients> span() const { return {sections.data(), count}; }
};

// The sections of an output channel as they act on the signal: filters that are
// not bypassed, then each crossover as often as it runs.
ChannelSections ActiveOutputSections(const OutputChannel& channel,
                                     const BiquadCoefficients (&filters)[kFiltersPerOutput],
                                     const BiquadCoefficients (&crossovers)[2]);
// The same from a block record alone: its own switches and words, as the amplifier runs them.
ChannelSections ActiveOutputSections(const OutputBlock& record);
// Gain factor, polarity, delay and mute of a block record.
ChannelPlayback PlaybackOf(const OutputBlock& record);
// The response of a block record as the amplifier plays it (sections, gain, polarity, delay, mute).
void PlayedResponse(const CResponseGrid& grid, const OutputBlock& record, std::span<Complex> h,
                    std::span<Complex> ht);
// False for channels 7 and 8 while the block switches them to line-out use: their own power
// stages are off (for clipping), while their signal still leaves through the DSP at line level
// to feed an outside amplifier.
bool ReachesAmplifier(const TargetBlock& block, int record);
// True when the routing gives record `record` no source ("Silenced"): it carries no signal.
bool IsSilenced(const TargetBlock& block, int record);
// The response of record `record` of the block as it plays: the record's own (line outputs
// included), and nothing for a silenced channel.
void PlayedResponse(const CResponseGrid& grid, const TargetBlock& block, int record, std::span<Complex> h,
                    std::span<Complex> ht);
// The same behind the chain every channel shares (`before`, none when empty), kept with the
// record's delay in `kept` between calls.
void PlayedResponse(const CResponseGrid& grid, const TargetBlock& block, int record,
                    std::span<const BiquadCoefficients> before, CKeptResponse& kept, std::span<Complex> h,
                    std::span<Complex> ht);

// The whole set, as the pages write it when they show it, every filter
// designed with `gen` and the compressor split with a separate bilinear generator.
TargetBlock BuildTargetBlock(const ParameterSet& set, ICoefficientGenerator& gen);
// The same without the filter designs (their words stay zero). The designs follow from
// the filter and crossover bytes and the compressor crossover word, which are packed.
TargetBlock PackSetFields(const ParameterSet& set);

// The block's decoding over `set`: every field the block carries (routing into `set` only);
// fields it does not carry (names, input filter shapes, the surround switch) stay.
void UnpackSet(const TargetBlock& block, ParameterSet& set);

// One field of the set record, by its bytes.
struct SetField {
    std::size_t offset;
    std::size_t size;
};
// Every field of the record, padding included, in layout order: together they cover it.
const std::vector<SetField>& SetFields();

// Loads a block from the amplifier into `set` without losing what the block cannot carry:
// a field keeps its value wherever that value packs into the bytes the amplifier sent
// (a -3.5 dB band sent as -3, a routing folded while surround is off, the other surround
// modes' tables); elsewhere it takes the block's decoding. Returns how many fields took
// a value from the block.
int MergeBlockIntoSet(const TargetBlock& block, ParameterSet& set);

} // namespace sonalis
