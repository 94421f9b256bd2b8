/*
 * Fills whole parameter sets with start-up values, one section writer per group of fields, and
 * converts set texts between UTF-16 and UTF-8. StartupSets runs five of the writers over each
 * zeroed slot, then adds the surround and input gain values to the current slot alone. Those last
 * two must come after the loop, because WriteRoutingDefaults clears surroundOff and
 * WriteStartupSurround sets it again. The writers share no state beyond the set passed in.
 */
#include "app/Defaults.h"

#include <cmath>
#include <cstring>
#include <string>

namespace sonalis {

// Truncation would be wrong for tenths that floating point leaves just short, so the product is
// rounded: -3 dB is stored as -30.
std::int16_t DecoderGainToStored(double db) {
    // Exactly -30 already counts as minus infinity, so the first mode's panorama default of -30 is
    // stored as 32767 and not as -300.
    if (!(db > -30.0))
        return kDecoderGainMinusInfinity; // also NaN
    return static_cast<std::int16_t>(std::lround(db * 10.0));
}

void WriteInputDefaults(ParameterSet& set) {
    set.inputExtraFilters[0] = FilterParams{kLowShelf, 0, 150, 0.0f, 0.7f, 0, {}};
    set.inputExtraFilters[1] = FilterParams{kPeak, 0, 4000, 0.0f, 1.0f, 0, {}};
    set.inputExtraFilters[2] = FilterParams{kHighShelf, 0, 15000, 0.0f, 0.7f, 0, {}};
    // The bands start flat at 0 dB, but with Q 10 they are far narrower than the output filters
    // with Q 1.
    for (int b = 0; b < kInputEqBands; ++b)
        set.inputEqBands[b] = FilterParams{kPeak, 0, kInputBandFrequencies[b], 0.0f, 10.0f, 0, {}};
}

void WriteCompressorDefaults(ParameterSet& set) {
    Compressor& c = set.compressor;
    c.pone = -100;
    c.compressorGain = 80;
    c.compressorLowerLimit = -300;
    c.expanderFactor = -200;
    c.expanderUpperLimit = -500;
    c.attackTime = 10;
    c.releaseTime = 10;
    c.compressorCrossover = 120;
    c.compressorEnabled = 0;
}

void WriteInputGainDefaults(ParameterSet& set) {
    set.inputGain = kStartupInputGainDb;
    set.preampGain = kStartupPreampGain;
    set.powerampGain = kStartupPowerampGain;
    set.lineInGain = 0;
    set.suppressionStep = 0;
    set.gainDetectionLevel = 0;
}

// The limiter is a separate argument because the set keeps limiters in their own array, parallel
// to the outputs.
void WriteOutputChannelDefaults(OutputChannel& channel, LimiterParams& limiter) {
    for (int f = 0; f < kFiltersPerOutput; ++f)
        channel.filters[f] = DefaultOutputFilter(f);
    channel.crossovers[0] = CrossoverParams{0, kHighPass, 20, 2, 0};
    channel.crossovers[1] = CrossoverParams{0, kLowPass, 20000, 2, 0};
    channel.volume = 0.0f;
    channel.delay = 0.0f;
    channel.mute = 0;
    channel.invertPhase = 0;
    limiter = LimiterParams{50, 120, -60, -70, -210, 1, {}};
}

void WriteOutputDefaults(ParameterSet& set, int slot) {
    for (int r = 0; r < kOutputCount; ++r)
        WriteOutputChannelDefaults(set.outputs[r], set.limiters[r]);
    // Slot 0 becomes "Type 1"; the single character stays a digit only for slots 0 to 8.
    SetText(set.description, u"Type " + std::u16string(1, char16_t(u'1' + slot)));
    SetText(set.versionText, u"1.0");
}

// With gain and delay at 0, a group adds nothing to its channel's own volume and delay.
void WriteGroupDefaults(ParameterSet& set) {
    for (int r = 0; r < kOutputCount; ++r) {
        OutputChannel& ch = set.outputs[r];
        ch.outputGain = 0.0f;
        ch.outputDelay = 0.0f;
        // Every channel starts in a group of its own: group letter = channel number - 1.
        ch.outputGainGroup = ch.outputDelayGroup = recordToChannel[r] - 1u;
    }
}

void WriteRoutingDefaults(ParameterSet& set) {
    // k counts routing list entries, not records, so the write goes through kChannelMap.
    for (int k = 0; k < kOutputCount; ++k)
        set.routing[kChannelMap[k]] = kDefaultRouting[k];
    set.surroundOff = 0;
    for (int m = 0; m < kSurroundModes; ++m) {
        for (int g = 0; g < kDecoderGainsPerMode; ++g)
            set.decoderGains[m][g] = DecoderGainToStored(kDefaultDecoderGainsDb[m][g]);
        for (int r = 0; r < kRoomSizes; ++r)
            set.surroundDelay1[m][r] = kDefaultSurroundDelay1[m][r];
    }
}

// Mode 1 with room 0 selects the surroundDelay1 entry that WriteRoutingDefaults fills with 10.
void WriteStartupSurround(ParameterSet& set) {
    set.surroundOff = 1;
    set.surroundMode = kStartupSurroundMode;
    set.roomSize = 0;
    set.surroundDelay2 = 1;
    set.channels78Off = 0;
    set.turnOffDelay = 0;
    set.turnOffDelayMode = 0;
}

std::array<ParameterSet, kSetCount> StartupSets(int currentSlot) {
    std::array<ParameterSet, kSetCount> sets{};
    for (int s = 0; s < kSetCount; ++s) {
        ParameterSet& set = sets[s];
        set.recordSize = kParameterSetSize;
        WriteInputDefaults(set);
        WriteCompressorDefaults(set);
        WriteOutputDefaults(set, s);
        WriteGroupDefaults(set);
        WriteRoutingDefaults(set);
    }
    // The pages' controls then write what they show into the set that is current.
    ParameterSet& cur = sets[currentSlot % kSetCount];
    // The remainder wraps slot numbers, so with five slots 5 selects slot 0. The other slots keep
    // surroundOff at 0.
    WriteStartupSurround(cur);
    WriteInputGainDefaults(cur);
    return sets;
}

void SetText(char16_t (&field)[kTextLength], const std::u16string& text, int maxChars) {
    if (maxChars > kTextLength - 1)
        maxChars = kTextLength - 1;
    // Clearing the whole field ends the text with a zero and leaves nothing of a longer earlier
    // text behind.
    std::memset(field, 0, sizeof field);
    // A negative limit becomes 0 before the cast, which would otherwise turn it into a huge count.
    // Limits count UTF-16 units, so a surrogate pair uses two.
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(maxChars < 0 ? 0 : maxChars));
    for (std::size_t i = 0; i < n; ++i)
        field[i] = text[i];
}

std::string TextToUtf8(const char16_t (&field)[kTextLength]) {
    // Bounded: a field from a file may lack its terminator.
    std::string out;
    for (int i = 0; i < kTextLength && field[i] != 0; ++i) {
        char32_t c = field[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < kTextLength && field[i + 1] >= 0xDC00 &&
            field[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair into one code point: D83D DE00 gives 10000 + F400 + 200 =
            // 1F600 (hex). The extra increment skips the second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(field[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate half without its partner has no valid UTF-8 form, so the replacement
            // character stands in for it.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // The lead byte carries the top bits and each following byte six more: E9 (hex)
            // becomes C3 A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace sonalis
