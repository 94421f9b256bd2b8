/*
 * Translates a ParameterSet into the TargetBlock layout and back, and works out which filter
 * sections and playback settings a packed output applies. PackSetFields fills the plain fields
 * from the small pack functions, and BuildTargetBlock adds the coefficient designs on top.
 * UnpackSet runs the reverse pieces, with group values ahead of the channel totals that include
 * them. Some conversions round or fold values, so MergeBlockIntoSet unpacks a block and then tries
 * each old field value again, using SetFields as the list of byte ranges and PackSetFields as the
 * test. The response functions read block records, not the set.
 */
#include "app/BlockBuilder.h"

#include "app/Encoding.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace sonalis {

void PackOutputGain(const OutputChannel& channel, OutputBlock& out) {
    // The block carries one total per output: a volume of -3 dB with a group gain of -2 dB is
    // encoded as -5 dB. A change to either part therefore needs this call again.
    out.gainCode = EncodeGain(channel.volume + channel.outputGain);
}

void PackOutputDelay(const OutputChannel& channel, OutputBlock& out) {
    // As with gain, the sample count covers the channel's own delay plus its group share, so both
    // must be current before the call.
    out.delaySamples = DelayToSamples(channel.delay + channel.outputDelay);
}

// Reads channel.outputGain and channel.outputDelay as well as writing the channel; stale group
// values there would end up as an error in volume and delay.
void UnpackOutput(const OutputBlock& in, OutputChannel& channel) {
    for (int f = 0; f < kFiltersPerOutput; ++f) {
        FilterParams& filter = channel.filters[f];
        filter.kind = in.filters[f].kind;
        filter.frequency = in.filters[f].frequency;
        // Gain and quality are moved as raw bytes, so their bit patterns arrive unchanged even for
        // a NaN. MergeBlockIntoSet compares fields by bytes and relies on exact copies.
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
    // Takes the group share off the decoded total: about -5 dB in the block with a group gain of
    // -2 dB leaves about -3 dB for the channel itself.
    channel.volume = DecodeGain(in.gainCode) - channel.outputGain;
    const float delay =
        static_cast<float>(static_cast<double>(in.delaySamples) / kSamplesPerMs) - channel.outputDelay;
    // Whole samples rarely match the set's milliseconds exactly, so the subtraction can end
    // slightly below zero; that becomes 0. A NaN fails the comparison and becomes 0 too.
    channel.delay = delay > 0.0f ? delay : 0.0f;
    channel.mute = in.mute != 0 ? 1 : 0;
    channel.invertPhase = in.invertPhase != 0 ? 1 : 0;
}

// Each design starts from a cleared record: a design that fails its range test leaves
// zeros after the failing word rather than the previous design's words, so the block
// depends on the set alone, not on the edits that led to it.
void DesignEqFilter(ICoefficientGenerator& gen, const FilterParams& filter, BiquadCoefficients& out) {
    out = BiquadCoefficients{};
    gen.designEq(filter, out);
}

void DesignCrossover(ICoefficientGenerator& gen, const CrossoverParams& crossover, BiquadCoefficients& out) {
    out = BiquadCoefficients{};
    gen.designCrossover(crossover, out);
}

void PackInputGain(float db, TargetBlock& block) {
    // Both input copies get the same word. UnpackInputGains reads only copy 0, so writing just one
    // of them would let the two drift apart unnoticed.
    block.input[0].inputGain = block.input[1].inputGain = WholeDb16(db);
}

void PackInputFilterGain(int index, float db, TargetBlock& block) {
    // An index outside the input filters leaves the block untouched instead of writing past the
    // gain array.
    if (index < 0 || index >= kInputFilterCount)
        return;
    // The gains sit in the block in a different index space from the set's filters.
    // UnpackInputGains goes through the same mapping, so a change to InputGainPosition affects
    // both directions together.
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
    // Only gains come back, and only as whole dB; the other members of each input filter keep what
    // the set held. Fractions lost in packing are recovered by MergeBlockIntoSet, not here.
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
    // compressorCrossover is not in this list because the block keeps it outside CompressorBlock,
    // as a pair of words. Callers have to move it separately, as UnpackCompressor and
    // PackSetFields do.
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
    for (CompressorBlock& out : block.compressor)
        CopyCompressorFields(out, c);
}

void UnpackCompressor(const TargetBlock& block, Compressor& c) {
    CopyCompressorFields(c, block.compressor[0]);
    c.compressorCrossover = block.compressorCrossover[0];
}

void PackCompressorCrossover(std::uint16_t frequency, BilinearGenerator& gen, TargetBlock& block) {
    block.compressorCrossover[0] = block.compressorCrossover[1] = frequency;
    // The two bands overlap around the crossover: 1000 Hz gives a high-pass at 900 Hz and a
    // low-pass at 1100 Hz.
    const auto highHz = static_cast<std::uint16_t>(std::trunc(0.9 * frequency));
    // 1.1 times a high 16-bit frequency no longer fits in 16 bits: 60000 gives 66000, which is
    // held at 65535. Converting an out-of-range double to an integer is undefined, so the limit
    // comes before the cast.
    const auto lowHz = static_cast<std::uint16_t>(std::min(std::trunc(1.1 * frequency), 65535.0));
    // Cleared before the design for the same reason as in DesignCrossover, which this function
    // bypasses by calling the generator directly.
    BiquadCoefficients high{}, low{};
    gen.designCrossover(CrossoverParams{1, kHighPass, highHz, 2, 0}, high);
    gen.designCrossover(CrossoverParams{1, kLowPass, lowHz, 2, 0}, low);
    for (CompressorBlock& out : block.compressor) {
        out.highPass = high;
        out.lowPass = low;
    }
}

// The code depends on surroundOff as well as on the source, so switching surround needs all
// outputs packed again even when no routing entry changed.
void PackRoutingCodes(const ParameterSet& set, TargetBlock& block) {
    for (int r = 0; r < kOutputCount; ++r)
        block.routingCodes[r] = RoutingCode(set.routing[r], set.surroundOff != 0);
}

void UnpackRoutingCodes(const TargetBlock& block, ParameterSet& set) {
    for (int r = 0; r < kOutputCount; ++r)
        set.routing[r] = static_cast<std::uint8_t>(block.routingCodes[r]);
}

void PackSurround(const ParameterSet& set, TargetBlock& block) {
    block.roomSize = set.roomSize;
    // Mode and room size go into the block as they stand; only the table lookups below use limited
    // indices. An out-of-range value is thus still visible in the block.
    block.surroundMode = set.surroundMode;
    // Indices come from files too: out-of-range ones read the nearest valid table entry.
    const int mode = std::min<int>(set.surroundMode, kSurroundModes - 1);
    const int room = std::min<int>(set.roomSize, kRoomSizes - 1);
    block.surroundDelay1 = set.surroundDelay1[mode][room];
    block.surroundDelay2 = set.surroundDelay2;
    for (int g = 0; g < kDecoderGainsPerMode; ++g)
        block.decoderGains[g] = set.decoderGains[mode][g];
    block.useRearForSurround = set.useRearForSurround;
}

void UnpackSurround(const TargetBlock& block, ParameterSet& set) {
    set.roomSize = static_cast<std::uint8_t>(block.roomSize);
    set.surroundMode = static_cast<std::uint8_t>(block.surroundMode);
    set.useRearForSurround = block.useRearForSurround;
    set.surroundDelay2 = block.surroundDelay2;
    // The block does not hold the other modes' entries, so this overwrites tables it knows nothing
    // about. MergeBlockIntoSet puts the old entries back, since entries outside the current mode
    // and room do not affect the packed bytes.
    for (int m = 0; m < kSurroundModes; ++m) {
        for (int g = 0; g < kDecoderGainsPerMode; ++g)
            set.decoderGains[m][g] = block.decoderGains[g];
        for (int r = 0; r < kRoomSizes; ++r)
            set.surroundDelay1[m][r] = block.surroundDelay1;
    }
}

void PackTurnOffDelay(std::uint16_t ms, TargetBlock& block) {
    // The delay is stored twice, in milliseconds and in samples, and the two must change together.
    // Unpacking reads the milliseconds, so no rounding from the sample count gets into the set.
    block.turnOffDelayMs = ms;
    block.turnOffDelaySamples = TurnOffDelaySamples(ms);
}

void UnpackTurnOffDelay(const TargetBlock& block, ParameterSet& set) {
    set.turnOffDelay = block.turnOffDelayMs;
    set.turnOffDelayMode = block.turnOffDelayMode;
    set.channels78Off = block.channels78Off;
}

std::int32_t OutputGainTenths(float db) {
    // Halves round away from zero: -3.25 dB gives -32.5 and is stored as -33.
    const double tenths = std::round(static_cast<double>(db) * 10.0);
    // std::clamp passes a NaN through, and converting it to an integer is undefined, so it is
    // caught first. Infinities are left to the clamp.
    if (std::isnan(tenths))
        return 0;
    return static_cast<std::int32_t>(std::clamp(tenths, -2147483648.0, 2147483647.0));
}

std::uint32_t OutputDelayTenths(float ms) {
    const double tenths = std::round(static_cast<double>(ms) * 10.0);
    // Written as a negated comparison so that zero, negative values and NaN all take this exit.
    if (!(tenths > 0.0))
        return 0;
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
        // Tenths come back rounded: a group gain of -3.25 dB was packed as -33 and returns as -3.3
        // dB.
        ch.outputGain = static_cast<float>(block.outputGain[r]) / 10.0f;
        ch.outputDelay = static_cast<float>(block.outputDelay[r]) / 10.0f;
        ch.outputGainGroup = block.outputGainGroup[r];
        ch.outputDelayGroup = block.outputDelayGroup[r];
    }
}

void PackOutputFields(const OutputChannel& ch, OutputBlock& out) {
    PackOutputGain(ch, out);
    PackOutputDelay(ch, out);
    out.mute = ch.mute;
    out.invertPhase = ch.invertPhase;
    // The filter and crossover arrays are copied whole, which requires the set's and the block's
    // records to share one layout. The size is taken from the destination, so a change to either
    // array must be made on both sides.
    std::memcpy(out.filters, ch.filters, sizeof out.filters);
    std::memcpy(out.crossovers, ch.crossovers, sizeof out.crossovers);
}

void PackOutputRecord(const OutputChannel& ch, ICoefficientGenerator& gen, OutputBlock& out) {
    // Bypassed filters and disabled crossovers are designed as well; whether a section acts on the
    // signal is decided later, in ActiveSections.
    PackOutputFields(ch, out);
    for (int x = 0; x < 2; ++x)
        DesignCrossover(gen, ch.crossovers[x], out.crossoverCoefficients[x]);
    for (int f = 0; f < kFiltersPerOutput; ++f)
        DesignEqFilter(gen, ch.filters[f], out.filterCoefficients[f]);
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
    // Active sections are placed one after another without gaps. With filters 0 and 3 active, the
    // first crossover at order 4 and the second off, the result is filter 0, filter 3, crossover
    // 0, crossover 0 and a count of 4. CrossoverPasses never returns more than 2, which keeps the
    // count within kMaxChannelSections.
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
    // The switches come from the channel and the coefficients from the caller, so the arrays must
    // have been designed from this same channel.
    return ActiveSections(channel.filters, channel.crossovers, filters, crossovers);
}

ChannelSections ActiveOutputSections(const OutputBlock& record) {
    return ActiveSections(record.filters, record.crossovers, record.filterCoefficients,
                          record.crossoverCoefficients);
}

ChannelPlayback PlaybackOf(const OutputBlock& record) {
    // The values are matched by position to the members of ChannelPlayback, so reordering that
    // struct changes their meaning here.
    return {record.gainCode, record.invertPhase != 0, record.delaySamples, record.mute != 0};
}

void PlayedResponse(const CResponseGrid& grid, const OutputBlock& record, std::span<Complex> h,
                    std::span<Complex> ht) {
    // The span passed on points into this local, so it has to stay a named variable until
    // ChannelResponse returns. Routing is unknown at this level; the overloads taking a
    // TargetBlock account for it.
    const ChannelSections chain = ActiveOutputSections(record);
    ChannelResponse(grid, chain.span(), PlaybackOf(record), h, ht);
}

bool ReachesAmplifier(const TargetBlock& block, int record) {
    // Records are not indexed by channel number, so the index is translated first. Channel numbers
    // here count from 1, making 7 and 8 the ones that fail the test.
    return block.channels78Off == 0 || recordToChannel[record] < 7;
}

bool IsSilenced(const TargetBlock& block, int record) {
    return block.routingCodes[record] == 0;
}

namespace {
// A record of the block as it plays: a silenced channel as a muted one.
ChannelPlayback PlaybackIn(const TargetBlock& block, int record) {
    ChannelPlayback playback = PlaybackOf(block.outputs[record]);
    // The mute is added to a copy of the playback settings, so the record in the block keeps its
    // own mute flag.
    playback.muted = playback.muted || IsSilenced(block, record);
    return playback;
}
} // namespace

void PlayedResponse(const CResponseGrid& grid, const TargetBlock& block, int record, std::span<Complex> h,
                    std::span<Complex> ht) {
    const ChannelSections chain = ActiveOutputSections(block.outputs[record]);
    ChannelResponse(grid, chain.span(), PlaybackIn(block, record), h, ht);
}

void PlayedResponse(const CResponseGrid& grid, const TargetBlock& block, int record,
                    std::span<const BiquadCoefficients> before, CKeptResponse& kept, std::span<Complex> h,
                    std::span<Complex> ht) {
    const ChannelSections chain = ActiveOutputSections(block.outputs[record]);
    ChannelResponse(grid, before, chain.span(), PlaybackIn(block, record), kept, h, ht);
}

TargetBlock PackSetFields(const ParameterSet& set) {
    // Starts cleared so that words no packer writes, the coefficients among them, are the same in
    // every result. MergeBlockIntoSet compares two such blocks byte by byte and would otherwise
    // see differences that no field caused.
    TargetBlock block{};
    block.blockSize = kTargetBlockSize;

    PackInputGain(set.inputGain, block);
    for (int i = 0; i < kInputFilterCount; ++i)
        PackInputFilterGain(i, InputFilter(set, i).gain, block);
    // The EQ switch is a toggle on the amplifier that sets do not carry
    // reliably (a never-toggled set says 0 while the amplifier runs its EQ),
    // so a packed set starts with the EQ active, as the program does.
    block.input[0].eqBypass = block.input[1].eqBypass = 0;

    for (int r = 0; r < kOutputCount; ++r)
        PackOutputFields(set.outputs[r], block.outputs[r]);

    PackRoutingCodes(set, block);
    PackSurround(set, block);
    PackInputGainBytes(set, block);
    // PackTurnOffDelay takes only the milliseconds, so the mode has to be copied here.
    block.turnOffDelayMode = set.turnOffDelayMode;
    PackTurnOffDelay(set.turnOffDelay, block);

    PackCompressorFields(set.compressor, block);
    // Only the crossover words are set at this point; BuildTargetBlock writes them again together
    // with the band-split filters.
    block.compressorCrossover[0] = block.compressorCrossover[1] = set.compressor.compressorCrossover;

    std::memcpy(block.limiters, set.limiters, sizeof block.limiters);
    block.channels78Off = set.channels78Off;
    PackGroups(set, block);
    return block;
}

TargetBlock BuildTargetBlock(const ParameterSet& set, ICoefficientGenerator& gen) {
    TargetBlock block = PackSetFields(set);
    // PackOutputRecord writes the plain fields a second time with the same values, then adds the
    // designs that PackSetFields left at zero.
    for (int r = 0; r < kOutputCount; ++r)
        PackOutputRecord(set.outputs[r], gen, block.outputs[r]);
    BilinearGenerator compressorGenerator; // the input page's own, independent of the transform choice
    PackCompressorCrossover(set.compressor.compressorCrossover, compressorGenerator, block);
    return block;
}

void UnpackSet(const TargetBlock& b, ParameterSet& set) {
    UnpackInputGains(b, set);
    UnpackCompressor(b, set.compressor);
    UnpackRoutingCodes(b, set);
    UnpackSurround(b, set);
    UnpackTurnOffDelay(b, set);
    // Group values first: the channel's own volume and delay are what remains
    // of the block's totals once the group share is taken off, so a set sent
    // back unchanged packs into the same bytes.
    UnpackGroups(b, set);
    for (int r = 0; r < kOutputCount; ++r) {
        UnpackOutput(b.outputs[r], set.outputs[r]);
        // Limiters lie outside the output records in the block, so UnpackOutput does not touch
        // them.
        set.limiters[r] = b.limiters[r];
    }
}

const std::vector<SetField>& SetFields() {
    static const std::vector<SetField> fields = [] {
        // This instance only supplies addresses: a field's offset is its member's address minus
        // the base. Its values are never read.
        static const ParameterSet s{};
        const auto* base = reinterpret_cast<const std::uint8_t*>(&s);
        std::vector<SetField> list;
        // The comma fold runs left to right, so fields are listed in argument order. An array
        // passed as one argument becomes a single field of its full size.
        const auto add = [&](const auto&... members) {
            (list.push_back({static_cast<std::size_t>(reinterpret_cast<const std::uint8_t*>(&members) - base),
                             sizeof members}),
             ...);
        };
        const auto addFilter = [&](const FilterParams& f) {
            add(f.kind, f.reserved, f.frequency, f.gain, f.quality, f.bypass, f.pad);
        };
        // From here on the calls must follow the declaration order of ParameterSet. A member left
        // out would escape the check in MergeBlockIntoSet: the block's decoding would replace its
        // old value without being tested or counted.
        add(s.recordSize, s.inputEqEnabled, s.pad0);
        for (const FilterParams& f : s.inputExtraFilters)
            addFilter(f);
        for (const FilterParams& f : s.inputEqBands)
            addFilter(f);
        add(s.inputGain, s.powerampGain, s.preampGain, s.pad1);
        for (const OutputChannel& ch : s.outputs) {
            for (const FilterParams& f : ch.filters)
                addFilter(f);
            for (const CrossoverParams& x : ch.crossovers)
                add(x.enabled, x.passMode, x.frequency, x.order, x.pad);
            add(ch.volume, ch.outputGain, ch.outputGainGroup, ch.mute, ch.invertPhase, ch.pad, ch.delay,
                ch.outputDelay, ch.outputDelayGroup);
        }
        // Routing is listed entry by entry, so a merge can keep the old source of one output while
        // another takes the block's.
        for (const std::uint8_t& routing : s.routing)
            add(routing);
        add(s.surroundOff, s.roomSize, s.surroundMode, s.pad2, s.description, s.versionText, s.lineInGain,
            s.suppressionStep, s.pad3, s.gainDetectionLevel, s.turnOffDelayMode, s.pad4, s.turnOffDelay);
        // Table entries are separate fields too, which lets a merge update the current mode and
        // room and keep the others.
        for (const auto& mode : s.surroundDelay1)
            for (const std::uint16_t& ms : mode)
                add(ms);
        add(s.surroundDelay2);
        for (const auto& mode : s.decoderGains)
            for (const std::int16_t& tenths : mode)
                add(tenths);
        add(s.useRearForSurround, s.pad5);
        const Compressor& c = s.compressor;
        add(c.pone, c.compressorGain, c.compressorLowerLimit, c.expanderFactor, c.expanderUpperLimit,
            c.attackTime, c.releaseTime, c.compressorCrossover, c.compressorEnabled, c.pad);
        for (const LimiterParams& l : s.limiters)
            add(l.attackTime, l.releaseTime, l.gain, l.activateLevel, l.deactivateLevel, l.enabled, l.pad);
        add(s.channels78Off, s.pad6);
        return list;
    }();
    return fields;
}

namespace {

// Every byte where `candidate` differs from `current` holds what the amplifier sent.
bool MovesOnlyTowards(const TargetBlock& candidate, const TargetBlock& current, const TargetBlock& sent) {
    // Each byte may stay at its current value or change to the sent one: with 5 current and 7
    // sent, 5 and 7 pass and 6 fails. Bytes that already differ from the sent block, such as
    // coefficients left at zero by PackSetFields, pass because both packed blocks agree on them.
    const auto* c = reinterpret_cast<const std::uint8_t*>(&candidate);
    const auto* r = reinterpret_cast<const std::uint8_t*>(&current);
    const auto* b = reinterpret_cast<const std::uint8_t*>(&sent);
    for (std::size_t i = 0; i < sizeof(TargetBlock); ++i)
        if (c[i] != r[i] && c[i] != b[i])
            return false;
    return true;
}

} // namespace

int MergeBlockIntoSet(const TargetBlock& block, ParameterSet& set) {
    // The old values are needed after UnpackSet has overwritten them, both to find the changed
    // fields and to try them again.
    const ParameterSet before = set;
    UnpackSet(block, set);
    // The designs follow from the filter and crossover bytes, so the fields alone tell
    // what a value packs into.
    TargetBlock packed = PackSetFields(set);
    auto* now = reinterpret_cast<std::uint8_t*>(&set);
    const auto* old = reinterpret_cast<const std::uint8_t*>(&before);
    int changed = 0;
    // Fields are tried one at a time in layout order. An old value that is kept stays in the set
    // while later fields are tested, so each test sees the combined effect of the earlier
    // decisions.
    for (const SetField& field : SetFields()) {
        if (std::memcmp(now + field.offset, old + field.offset, field.size) == 0)
            continue;
        // The buffer has the size of description, so a field that can differ here must not be
        // larger than that.
        std::uint8_t decoded[sizeof set.description];
        std::memcpy(decoded, now + field.offset, field.size);
        std::memcpy(now + field.offset, old + field.offset, field.size);
        // The old value stays when it packs into no byte other than what was sent.
        const TargetBlock kept = PackSetFields(set);
        // A band at -3.5 dB with -3 sent decodes to -3, but the old value also packs to -3, so
        // -3.5 stays and is not counted. With -4 sent, the old value would turn the packed -4 into
        // -3, which matches neither block, so the decoded -4 is used.
        if (MovesOnlyTowards(kept, packed, block)) {
            // The accepted packing becomes the new baseline, since it may have brought bytes
            // closer to what was sent; later fields must not undo that.
            packed = kept;
        } else {
            std::memcpy(now + field.offset, decoded, field.size);
            ++changed;
        }
    }
    return changed;
}

} // namespace sonalis
