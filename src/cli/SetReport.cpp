/*
 * Turns a parameter set into a tree of named values and prints the tree as indented text or as
 * JSON. DescribeSet builds it from the helpers above, converting stored codes and units into
 * readable ones. RenderText and RenderJson only walk the tree, so both show the same values.
 * Numbers are already text in a node: quoted tells JSON to write a string, and isList makes a
 * group an array. A number that is not finite is held as null, which the text form shows as -inf.
 */
#include "SetReport.h"

#include "app/Defaults.h"
#include "app/Encoding.h"
#include "dsp/PlayedDesign.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace sonalis::cli {
namespace {

// The position in each table is the stored code, so the order must not change. A longer table also
// needs the matching limit in KindName or SourceName raised.
const char* const kKindNames[] = {"high-shelf", "low-shelf", "peak"};
const char* const kSourceNames[] = {"Silenced",         "FrontLeft",     "FrontRight", "Center",
                                    "RearLeft",         "RearRight",     "Subwoofer",  "FrontLeftCenter",
                                    "FrontRightCenter", "LeftTotal",     "RightTotal", "LeftRightTotal",
                                    "RearLeftTotal",    "RearRightTotal"};
const char* const kSurroundModeNames[] = {"Music Club", "Concert Hall", "Stadium"};

// Six significant digits hide the noise of a float widened to double: 0.1f prints as 0.1, not
// 0.100000001. JSON has no infinity or NaN, hence null.
std::string Number(double v) {
    if (!std::isfinite(v))
        return "null";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// The node makers fill the fields in the order key, value, quoted, isList, children. Leaf and Flag
// leave quoted false, so JSON gets a bare number or a bare true or false.
ReportNode Leaf(std::string key, double v) {
    return {std::move(key), Number(v), false, false, {}};
}
ReportNode Text(std::string key, std::string v) {
    return {std::move(key), std::move(v), true, false, {}};
}
ReportNode Flag(std::string key, bool v) {
    return {std::move(key), v ? "true" : "false", false, false, {}};
}
// With list set, JSON writes an array and drops the children's keys, while text still prints them.
// A group that is not a list needs at least one child, because the renderers take a childless one
// for a single value.
ReportNode Group(std::string key, std::vector<ReportNode> children, bool list = false) {
    return {std::move(key), "", false, list, std::move(children)};
}

// A code outside the table is shown as, for example, unknown(7), so a set with an odd value can
// still be reported and the table is not read past its end.
std::string KindName(std::uint8_t kind) {
    return kind < 3 ? kKindNames[kind] : "unknown(" + std::to_string(kind) + ")";
}
std::string SourceName(std::uint8_t s) {
    return s < 14 ? kSourceNames[s] : "unknown(" + std::to_string(s) + ")";
}

ReportNode Filter(const std::string& key, const FilterParams& f, bool withBypass) {
    std::vector<ReportNode> c{Text("kind", KindName(f.kind)), Leaf("frequency_hz", f.frequency),
                              Leaf("gain_db", f.gain), Leaf("q", f.quality)};
    // The stored flag means bypass, so it is inverted here: 0 is reported as on. The tone and
    // input EQ filters are described without this field.
    if (withBypass)
        c.push_back(Flag("on", f.bypass == 0));
    return Group(key, std::move(c));
}

ReportNode Channel(const ParameterSet& set, int channel) {
    // The channel number is the label, counted from 1; outputs, limiters and routing are stored by
    // record. Indexing them with channel - 1 would show another channel's settings wherever the
    // two orders differ.
    const int r = channelToRecord[channel - 1];
    const OutputChannel& ch = set.outputs[r];
    const LimiterParams& lim = set.limiters[r];
    std::vector<ReportNode> filters;
    for (int f = 0; f < kFiltersPerOutput; ++f)
        filters.push_back(Filter(std::to_string(f + 1), ch.filters[f], true));
    std::vector<ReportNode> crossovers;
    for (int x = 0; x < 2; ++x) {
        const CrossoverParams& xo = ch.crossovers[x];
        crossovers.push_back(
            Group(std::to_string(x + 1),
                  {Flag("on", xo.enabled != 0), Text("mode", xo.passMode == 0 ? "hp" : "lp"),
                   Leaf("frequency_hz", xo.frequency),
                   // The design frequency stored; where it plays at 49.5 kHz.
                   Leaf("plays_at_hz", PlayedWholeHz(static_cast<std::int16_t>(xo.frequency),
                                                     Transform::Bilinear, DesignUse::Crossover)),
                   Leaf("order", xo.order)}));
    }
    // Reported as sent_gain_db after clamping, so that field can differ from the sum of volume_db
    // and group_gain_db when the sum passes a limit.
    const float total = ch.volume + ch.outputGain;
    // The number is in the key and again in a field, because outputs is a list and JSON drops the
    // key. Group letters use the low three bits only, which keeps them within A to H: 1 and 9 both
    // give B. Limiter levels are stored in tenths of a decibel, so -35 is shown as -3.5.
    return Group(
        "channel " + std::to_string(channel),
        {Leaf("channel", channel), Leaf("record", r), Text("source", SourceName(set.routing[r])),
         Leaf("volume_db", ch.volume), Leaf("group_gain_db", ch.outputGain),
         Leaf("sent_gain_db", std::clamp(total, kMinTotalGainDb, kMaxTotalGainDb)),
         Text("gain_group", std::string(1, char('A' + (ch.outputGainGroup & 7)))), Leaf("delay_ms", ch.delay),
         Leaf("group_delay_ms", ch.outputDelay),
         Leaf("delay_samples", DelayToSamples(ch.delay + ch.outputDelay)),
         Text("delay_group", std::string(1, char('A' + (ch.outputDelayGroup & 7)))),
         Flag("mute", ch.mute != 0), Flag("invert_phase", ch.invertPhase != 0),
         Group("filters", std::move(filters), true), Group("crossovers", std::move(crossovers), true),
         Group("limiter", {Flag("on", lim.enabled != 0), Leaf("gain_db", lim.gain / 10.0),
                           Leaf("activate_db", lim.activateLevel / 10.0),
                           Leaf("deactivate_db", lim.deactivateLevel / 10.0),
                           Leaf("attack_ms", lim.attackTime), Leaf("release_ms", lim.releaseTime)})});
}

// Gains are stored in tenths of a decibel, so 25 becomes 2.5. One reserved value stands for minus
// infinity and must be tested before the division, or it would pass for an ordinary gain.
double DecoderGainDb(std::int16_t stored) {
    return stored == kDecoderGainMinusInfinity ? -INFINITY : stored / 10.0;
}

} // namespace

// The slot counts from 0 and is reported from 1. It is only a label here: the values come from set
// alone.
ReportNode DescribeSet(const ParameterSet& set, int slot) {
    static const char* const toneNames[] = {"bass", "mid", "treble"};
    std::vector<ReportNode> tone, bands, channels, modes;
    for (int i = 0; i < kInputToneFilters; ++i)
        tone.push_back(Filter(toneNames[i], set.inputExtraFilters[i], false));
    for (int b = 0; b < kInputEqBands; ++b)
        bands.push_back(Filter(std::to_string(b + 1), set.inputEqBands[b], false));
    for (int c = 1; c <= kOutputCount; ++c)
        channels.push_back(Channel(set, c));
    // Each mode carries its name as key and as field, since the list form in JSON keeps only the
    // field. The four decoder gains are told apart by position alone: center, panorama, hall, rear
    // to front.
    for (int m = 0; m < kSurroundModes; ++m) {
        std::vector<ReportNode> delays;
        for (int r = 0; r < kRoomSizes; ++r)
            delays.push_back(Leaf(std::to_string(r), set.surroundDelay1[m][r]));
        const auto& g = set.decoderGains[m];
        modes.push_back(Group(kSurroundModeNames[m],
                              {Text("name", kSurroundModeNames[m]), Leaf("center_db", DecoderGainDb(g[0])),
                               Leaf("panorama_db", DecoderGainDb(g[1])), Leaf("hall_db", DecoderGainDb(g[2])),
                               Leaf("rear_to_front_db", DecoderGainDb(g[3])),
                               Group("delay1_ms_by_room", std::move(delays), true)}));
    }
    // The compressor's levels are tenths of a decibel; its crossover and times are shown as
    // stored. In the tree below, a suppression step is worth -3 dB, so step 2 reads -6, and
    // surroundOff is inverted to give on.
    const Compressor& c = set.compressor;
    return Group(
        "set",
        {
            Leaf("set", slot + 1),
            Text("name", TextToUtf8(set.description)),
            Text("version", TextToUtf8(set.versionText)),
            Group("input",
                  {Flag("eq_on", set.inputEqEnabled != 0), Leaf("gain_db", set.inputGain),
                   Leaf("preamp_db", set.preampGain), Leaf("poweramp_db", set.powerampGain),
                   Leaf("line_in_db", set.lineInGain), Leaf("suppression_db", -3 * set.suppressionStep),
                   Leaf("gain_detection_level", set.gainDetectionLevel / 10000.0),
                   Group("tone", std::move(tone)), Group("eq_bands", std::move(bands), true)}),
            Group("compressor",
                  {Flag("on", c.compressorEnabled != 0), Leaf("crossover_hz", c.compressorCrossover),
                   Leaf("pone_db", c.pone / 10.0), Leaf("lower_limit_db", c.compressorLowerLimit / 10.0),
                   Leaf("gain_db", c.compressorGain / 10.0),
                   Leaf("expander_upper_limit_db", c.expanderUpperLimit / 10.0),
                   Leaf("expander_factor_db", c.expanderFactor / 10.0), Leaf("attack_ms", c.attackTime),
                   Leaf("release_ms", c.releaseTime)}),
            Group("outputs", std::move(channels), true),
            Flag("channels_7_8_off", set.channels78Off != 0),
            Group("surround",
                  {Flag("on", set.surroundOff == 0), Leaf("mode", set.surroundMode),
                   Leaf("room_size", set.roomSize), Flag("use_rear", set.useRearForSurround != 0),
                   Leaf("delay2_ms", set.surroundDelay2), Group("modes", std::move(modes), true)}),
            Group("turn_off_delay", {Text("mode", set.turnOffDelayMode == 0   ? "Auto"
                                                  : set.turnOffDelayMode == 1 ? "On"
                                                  : set.turnOffDelayMode == 2 ? "Off"
                                                                              : "unknown"),
                                     Leaf("ms", set.turnOffDelay)}),
        });
}

namespace {

// Overload of the node maker with the same name; this one prints. Each level indents by two
// spaces, and an empty list still prints its key line with nothing below it.
void Text(const ReportNode& node, int depth, std::ostringstream& out) {
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    if (node.children.empty() && !node.isList) {
        out << indent << node.key << ": " << (node.value == "null" ? "-inf" : node.value) << '\n';
        return;
    }
    out << indent << node.key << ":\n";
    for (const ReportNode& child : node.children)
        Text(child, depth + 1, out);
}

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char ch : s) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += static_cast<char>(ch);
        } else if (ch < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", ch);
            out += buf;
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out + "\"";
}

// Uses the same test for a single value as the text form, so an empty list gives [] and not an
// empty value.
void Json(const ReportNode& node, std::ostringstream& out) {
    if (node.children.empty() && !node.isList) {
        out << (node.quoted ? JsonString(node.value) : node.value);
        return;
    }
    out << (node.isList ? '[' : '{');
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        if (i)
            out << ',';
        // Keys are written by the parent, not by the node itself, because only the parent knows
        // whether it is an array.
        if (!node.isList)
            out << JsonString(node.children[i].key) << ':';
        Json(node.children[i], out);
    }
    out << (node.isList ? ']' : '}');
}

} // namespace

// Starts with the root's children at depth 0, so the root's own key is not printed and the top
// fields are not indented.
std::string RenderText(const ReportNode& node) {
    std::ostringstream out;
    for (const ReportNode& child : node.children)
        Text(child, 0, out);
    return out.str();
}

std::string RenderJson(const ReportNode& node) {
    std::ostringstream out;
    Json(node, out);
    out << '\n';
    return out.str();
}

} // namespace sonalis::cli
