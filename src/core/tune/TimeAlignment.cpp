/*
 * Works out the group delay that lets each speaker's sound arrive together with the latest one,
 * from distances or measured arrivals. Both entry points check their input, turn it into arrival
 * times in ms and hand these to AlignArrivals, with LatestArrival as the common moment. The
 * result's status has to be Ok before ApplyAlignment writes delays into the parameter set;
 * SplitDelayGroups reports the delay groups that the result would pull apart. The list parsers
 * turn typed text such as "1=85,2=120" into values per channel and leave the range checks to the
 * alignment.
 */
#include "tune/TimeAlignment.h"

#include "app/Encoding.h"
#include "app/ShownArgument.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace sonalis {
namespace {

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// "Channel 2", "Channel 2 and Channel 6", "Channel 2, Channel 5 and Channel 6".
std::string Enumerate(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += i + 1 == items.size() ? " and " : ", ";
        out += items[i];
    }
    return out;
}

// Only blanks and tabs go; a line break stays and makes Number fail. The result points into the
// caller's text.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The whole text has to be a number: "12cm" gives nothing, nor does a leading '+'. from_chars
// ignores the locale, so the decimal sign is a '.'. It also reads "nan" and "inf", which the code
// using the value has to catch.
std::optional<double> Number(std::string_view text) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || stop != end || text.empty())
        return std::nullopt;
    return value;
}

AlignmentResult Refused(AlignmentStatus status, std::string message) {
    AlignmentResult result;
    result.status = status;
    result.message = std::move(message);
    return result;
}

// Within these limits the speed of sound lies between about 307 and 380 m/s, so dividing by it in
// ComputeAlignment can't meet zero.
bool GoodTemperature(double celsius) {
    return std::isfinite(celsius) && celsius >= kAlignmentMinCelsius && celsius <= kAlignmentMaxCelsius;
}
AlignmentResult TemperatureRefused() {
    return Refused(AlignmentStatus::BadTemperature, "the temperature must be " +
                                                        Fixed(kAlignmentMinCelsius, 0) + " to " +
                                                        Fixed(kAlignmentMaxCelsius, 0) + " degrees C");
}

} // namespace

double SpeedOfSound(double celsius) {
    return 331.3 + 0.606 * celsius;
}

std::string ChannelName(int channel) {
    return "Channel " + std::to_string(channel + 1);
}

std::string DistanceText(double distance, DistanceUnit unit) {
    return Fixed(distance, 1) + (unit == DistanceUnit::Inches ? " in" : " cm");
}

std::string ResidualText(double mm) {
    // Tenths of a millimetre are below what a tape measure gives.
    double shown = std::round(mm * 10.0) / 10.0;
    // -0.04 rounds to -0.0, which compares equal to 0.0; assigning plain zero drops the sign that
    // would otherwise be printed.
    if (shown == 0.0)
        shown = 0.0;
    std::string text(shown > 0.0 ? "+" : "");
    return text.append(Fixed(shown, 1));
}

// Starts at minus infinity, not 0, because measured arrivals may be negative. With no channel
// taking part AlignArrivals refuses before that value matters.
double LatestArrival(const std::array<std::optional<double>, kOutputCount>& arrivalMs,
                     const ChannelDelays& otherDelayMs) {
    double latest = -std::numeric_limits<double>::infinity();
    for (std::size_t ch = 0; ch < arrivalMs.size(); ++ch)
        if (arrivalMs[ch])
            latest = std::max(latest, *arrivalMs[ch] + otherDelayMs[ch]);
    return latest;
}

// Channels are judged in one pass and refusals are built afterwards, so a message can name every
// channel that doesn't fit. A negative delay is reported ahead of one that is too long. In both
// cases the channel figures stay in the result, so callers have to look at the status before using
// them.
AlignmentResult AlignArrivals(const std::array<std::optional<double>, kOutputCount>& arrivalMs,
                              const ChannelDelays& otherDelayMs, double latestMs, double speedOfSound,
                              const std::array<std::string, kOutputCount>& labels) {
    AlignmentResult result;
    result.speedOfSound = speedOfSound;
    const auto named = [&](int ch) {
        const std::string& label = labels[static_cast<std::size_t>(ch)];
        return label.empty() ? ChannelName(ch) : ChannelName(ch) + " (" + label + ")";
    };
    std::vector<std::string> tooLate, tooEarly, needed;
    for (int ch = 0; ch < kOutputCount; ++ch) {
        const auto arrival = arrivalMs[static_cast<std::size_t>(ch)];
        if (!arrival)
            continue;
        ChannelAlignment& c = result.channels[static_cast<std::size_t>(ch)];
        c.takesPart = true;
        c.otherDelayMs = otherDelayMs[static_cast<std::size_t>(ch)];
        // Speakers at 85 and 120 cm and 343.42 m/s arrive at 2.475 and 3.494 ms. With no other
        // delays the nearer one needs 1.019 ms, which becomes 10 tenths, 1.0 ms and a residual of
        // -6.6 mm.
        c.exactMs = latestMs - *arrival - c.otherDelayMs;
        c.tenths = static_cast<int>(std::lround(c.exactMs * 10.0));
        c.delayMs = static_cast<float>(c.tenths) / 10.0f;
        c.samples = static_cast<int>(DelayToSamples(static_cast<float>(c.otherDelayMs) + c.delayMs));
        // ms times m/s is mm.
        c.residualMm = (c.tenths / 10.0 - c.exactMs) * speedOfSound;
        // The one needing the least group delay arrives last (the first of equals).
        if (result.latest < 0 || c.exactMs < result.channels[static_cast<std::size_t>(result.latest)].exactMs)
            result.latest = ch;
        // The limits are tested on the rounded tenths: an exact -0.04 ms counts as 0 and 6.04 ms
        // as 60, so both pass and rounding noise on the latest channel causes no refusal.
        if (c.tenths < 0) {
            tooLate.push_back(named(ch));
        } else if (c.tenths > kAlignmentMaxTenths) {
            tooEarly.push_back(named(ch));
            needed.push_back(Fixed(c.tenths / 10.0, 1));
        }
    }
    if (!tooLate.empty()) {
        result.status = AlignmentStatus::NegativeDelay;
        result.message = Enumerate(tooLate) + (tooLate.size() > 1 ? " arrive" : " arrives") +
                         " too late already through the delay on \"Equalizing Output\": aligning would "
                         "need a negative group delay";
        return result;
    }
    if (!tooEarly.empty()) {
        result.status = AlignmentStatus::SpreadTooLarge;
        result.message = Enumerate(tooEarly) + " would need " + Enumerate(needed) + " ms of delay" +
                         (result.latest >= 0 ? " behind " + named(result.latest) : std::string()) +
                         "; the output delay goes up to " + Fixed(kAlignmentMaxTenths / 10.0, 1) + " ms";
        return result;
    }
    if (result.latest < 0)
        return Refused(AlignmentStatus::NoChannel, "no channel takes part");
    result.status = AlignmentStatus::Ok;
    return result;
}

AlignmentResult ComputeAlignment(const AlignmentRequest& request) {
    const double t = request.celsius;
    if (!GoodTemperature(t))
        return TemperatureRefused();
    const double cmPerUnit = request.unit == DistanceUnit::Inches ? kCentimetresPerInch : 1.0;
    // The limit is converted to the request's unit, so check and message use the figures as typed:
    // 10000 cm is 3937.0 in.
    const double limit = kAlignmentMaxDistanceCm / cmPerUnit;
    const double speed = SpeedOfSound(t);
    // Centimetres per millisecond: m/s divided by ten.
    const double cmPerMs = speed / 10.0;
    std::array<std::optional<double>, kOutputCount> arrivalMs{};
    std::array<std::string, kOutputCount> labels{};
    for (int ch = 0; ch < kOutputCount; ++ch) {
        const auto& given = request.distance[static_cast<std::size_t>(ch)];
        if (!given)
            continue;
        // Zero is a valid distance. The finite test is needed since NaN would pass both
        // comparisons and spread into the delays.
        if (!std::isfinite(*given) || *given < 0.0 || *given > limit)
            return Refused(AlignmentStatus::BadDistance, ChannelName(ch) + ": the distance must be 0 to " +
                                                             DistanceText(limit, request.unit) + ", not " +
                                                             ShownArgument(Fixed(*given, 1)));
        arrivalMs[static_cast<std::size_t>(ch)] = *given * cmPerUnit / cmPerMs;
        labels[static_cast<std::size_t>(ch)] = DistanceText(*given, request.unit);
    }
    // The channel whose sound, with the delay it keeps, arrives last sets the moment: none then
    // needs a negative group delay.
    AlignmentResult result = AlignArrivals(arrivalMs, request.otherDelayMs,
                                           LatestArrival(arrivalMs, request.otherDelayMs), speed, labels);
    for (int ch = 0; ch < kOutputCount; ++ch)
        if (const auto& given = request.distance[static_cast<std::size_t>(ch)])
            result.channels[static_cast<std::size_t>(ch)].distance = *given;
    return result;
}

// Takes the same route as ComputeAlignment with times in place of distances, so here the speed of
// sound serves only the residual in mm.
AlignmentResult ComputeAlignmentFromArrivals(const ArrivalAlignmentRequest& request) {
    if (!GoodTemperature(request.celsius))
        return TemperatureRefused();
    std::array<std::optional<double>, kOutputCount> ownArrivalMs{};
    std::array<std::string, kOutputCount> labels{};
    for (int ch = 0; ch < kOutputCount; ++ch) {
        const auto c = static_cast<std::size_t>(ch);
        const auto& arrival = request.arrivalMs[c];
        if (!arrival)
            continue;
        const double delay = request.measuredDelayMs[c];
        if (!std::isfinite(*arrival) || std::fabs(*arrival) > kAlignmentMaxArrivalMs)
            return Refused(AlignmentStatus::BadDistance, ChannelName(ch) + ": the arrival must be within " +
                                                             Fixed(kAlignmentMaxArrivalMs, 0) +
                                                             " ms of time zero");
        if (!std::isfinite(delay) || delay < 0.0 || delay > kAlignmentMaxMeasuredDelayMs)
            return Refused(AlignmentStatus::BadDistance,
                           ChannelName(ch) + ": the delay when measured must be 0 to " +
                               Fixed(kAlignmentMaxMeasuredDelayMs, 1) + " ms, not " + Fixed(delay, 1));
        // A channel measured at 9.5 ms while playing 2.0 ms of delay arrives at 7.5 ms by itself.
        // Left in, the old delay would be taken for travel time.
        ownArrivalMs[c] = *arrival - delay;
        labels[c] = "arrives " + Fixed(*ownArrivalMs[c], 2) + " ms";
    }
    AlignmentResult result =
        AlignArrivals(ownArrivalMs, request.otherDelayMs, LatestArrival(ownArrivalMs, request.otherDelayMs),
                      SpeedOfSound(request.celsius), labels);
    for (std::size_t c = 0; c < ownArrivalMs.size(); ++c)
        if (ownArrivalMs[c])
            result.channels[c].arrivalMs = *ownArrivalMs[c];
    return result;
}

std::string MixedTimeReferences(const std::array<std::optional<bool>, kOutputCount>& hasTimeReference) {
    int absolute = -1, relative = -1;
    // Running downwards leaves the lowest channel of each kind in the two variables, so the
    // message names the first of each.
    for (int ch = kOutputCount - 1; ch >= 0; --ch)
        if (const auto& has = hasTimeReference[static_cast<std::size_t>(ch)])
            (*has ? absolute : relative) = ch;
    if (absolute < 0 || relative < 0)
        return {};
    return ChannelName(relative) + "'s response has no time reference and " + ChannelName(absolute) +
           "'s has one: their arrivals cannot be compared";
}

// The set keeps its outputs in record order, so channelToRecord translates each channel index.
// This reads the field delay, whereas ApplyAlignment writes outputDelay.
ChannelDelays OtherDelays(const ParameterSet& set) {
    ChannelDelays delays{};
    for (int ch = 0; ch < kOutputCount; ++ch)
        delays[static_cast<std::size_t>(ch)] = set.outputs[channelToRecord[ch]].delay;
    return delays;
}

// A refused result leaves the set untouched, and channels that took no part keep the output delay
// they had.
void ApplyAlignment(const AlignmentResult& result, ParameterSet& set) {
    if (!result.ok())
        return;
    for (int ch = 0; ch < kOutputCount; ++ch) {
        const ChannelAlignment& c = result.channels[static_cast<std::size_t>(ch)];
        if (c.takesPart)
            set.outputs[channelToRecord[ch]].outputDelay = c.delayMs;
    }
}

// Aligned channels are taken from the result and the others from the set, so the answer is the
// same before and after ApplyAlignment.
std::vector<DelayGroupSplit> SplitDelayGroups(const ParameterSet& set, const AlignmentResult& result) {
    std::vector<DelayGroupSplit> splits;
    if (!result.ok())
        return splits;
    for (int letter = 0; letter < kOutputCount; ++letter) {
        DelayGroupSplit group;
        group.letter = letter;
        bool touched = false;
        for (int ch = 0; ch < kOutputCount; ++ch) {
            const OutputChannel& output = set.outputs[channelToRecord[ch]];
            if (output.outputDelayGroup != static_cast<std::uint32_t>(letter))
                continue;
            const ChannelAlignment& c = result.channels[static_cast<std::size_t>(ch)];
            touched = touched || c.takesPart;
            group.channels.push_back(ch);
            group.delayMs.push_back(c.takesPart ? c.delayMs : output.outputDelay);
        }
        // For a group without channels both iterators are the end, so the size test has to come
        // before they are dereferenced. Aligned channels compare exactly, as equal tenths give the
        // same float.
        const auto [low, high] = std::minmax_element(group.delayMs.begin(), group.delayMs.end());
        if (touched && group.channels.size() > 1 && *low != *high)
            splits.push_back(std::move(group));
    }
    return splits;
}

std::string DescribeSplit(const DelayGroupSplit& split) {
    std::string out = "Delay group ";
    out += static_cast<char>('A' + split.letter);
    out += ":";
    for (std::size_t i = 0; i < split.channels.size(); ++i)
        out += (i ? ", " : " ") + ChannelName(split.channels[i]) + " " + Fixed(split.delayMs[i], 1) + " ms";
    return out;
}

// Stops at the first error but leaves the values read before it in the list, so callers have to
// check ok(). Plurals are made by adding an s to the noun.
ChannelList ParseChannelList(std::string_view text, std::string_view noun) {
    ChannelList list;
    const std::string what(noun);
    if (Trim(text).empty()) {
        list.error = "no " + what + "s given";
        return list;
    }
    while (true) {
        // Without a further comma, substr takes the rest of the text. A trailing comma leaves an
        // empty last item and is refused; so is a decimal comma, as "1=8,5" yields the item "5"
        // without an equals sign.
        const std::size_t comma = text.find(',');
        const std::string_view item = Trim(text.substr(0, comma));
        const std::size_t equals = item.find('=');
        if (item.empty()) {
            list.error = "an empty item in the " + what + " list";
            return list;
        }
        if (equals == std::string_view::npos) {
            std::string upper = what;
            for (char& c : upper)
                c = c == ' ' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            list.error = "'" + ShownArgument(item) + "' is not CHANNEL=" + upper;
            return list;
        }
        const std::string_view channelText = Trim(item.substr(0, equals));
        const std::string_view valueText = Trim(item.substr(equals + 1));
        const auto channel = Number(channelText);
        // Tested before the cast to int: 1.5 differs from its floor, NaN differs from itself and
        // infinity exceeds the channel count. "2.0" passes as channel 2.
        if (!channel || *channel != std::floor(*channel) || *channel < 1 || *channel > kOutputCount) {
            list.error = "unknown channel '" + ShownArgument(channelText) + "' (channels are 1 to 8)";
            return list;
        }
        const int ch = static_cast<int>(*channel) - 1;
        auto& slot = list.value[static_cast<std::size_t>(ch)];
        if (slot) {
            list.error = ChannelName(ch) + " is given twice";
            return list;
        }
        if (valueText.empty()) {
            list.error = ChannelName(ch) + ": no " + what + " given";
            return list;
        }
        slot = std::string(valueText);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return list;
}

// The text is split first and numbers are read second, so a mistake in the list form is reported
// ahead of a bad number. Negative values pass here and are refused by ComputeAlignment.
DistanceList ParseDistanceList(std::string_view text, std::string_view noun) {
    DistanceList list;
    const ChannelList items = ParseChannelList(text, noun);
    list.error = items.error;
    for (std::size_t ch = 0; ch < items.value.size() && list.ok(); ++ch) {
        if (!items.value[ch])
            continue;
        list.distance[ch] = Number(*items.value[ch]);
        if (!list.distance[ch])
            list.error = ChannelName(static_cast<int>(ch)) + ": '" + ShownArgument(*items.value[ch]) +
                         "' is not a " + std::string(noun);
    }
    // A failed list hands out no distances, not even those read before the error.
    if (!list.ok())
        list.distance = {};
    return list;
}

} // namespace sonalis
