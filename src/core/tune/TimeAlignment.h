#pragma once
// Time alignment from speaker distances: every speaker taking part is delayed
// so that its sound reaches the listening position together with the one that
// arrives last. What plays is a channel's delay on "Equalizing Output" plus its
// Output Group delay: the alignment keeps the first and sets the second, so the
// totals arrive together. Channels are numbered as the user sees them (index
// 0 = "Channel 1"); the group delays land on the output delay column, 0 to 6 ms
// on a 0.1 ms grid.
#include "app/ParameterSet.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sonalis {

inline constexpr int kAlignmentMaxTenths = 60; // the output delay column ends at 6.0 ms
inline constexpr double kCentimetresPerInch = 2.54;
// Beyond these the figure is a typing slip, not a car or a room.
inline constexpr double kAlignmentMaxDistanceCm = 10000.0;
inline constexpr double kAlignmentMinCelsius = -40.0, kAlignmentMaxCelsius = 80.0;
inline constexpr double kAlignmentDefaultCelsius = 20.0;

enum class DistanceUnit { Centimetres, Inches };

// Speed of sound in air, m/s, at `celsius`.
double SpeedOfSound(double celsius);

using ChannelDelays = std::array<double, kOutputCount>; // ms, by channel

struct AlignmentRequest {
    // Distance from the listening position per channel, in `unit`; empty: the channel keeps its delay.
    std::array<std::optional<double>, kOutputCount> distance{};
    DistanceUnit unit = DistanceUnit::Centimetres;
    double celsius = kAlignmentDefaultCelsius;
    // What each channel plays besides its group delay: its delay on "Equalizing Output".
    ChannelDelays otherDelayMs{};
};

struct ChannelAlignment {
    bool takesPart = false;
    double distance = 0.0;     // as given, in the request's unit
    double otherDelayMs = 0.0; // its delay besides the group delay, kept
    double arrivalMs = 0.0;    // from measurements: the arrival less the delay it had when measured
    double exactMs = 0.0;      // the group delay that brings it in with the last one
    int tenths = 0;            // the group delay on the 0.1 ms grid
    float delayMs = 0.0f;      // tenths / 10, as the delay column stores it
    int samples = 0;         // the whole delay played (other + group) at 49500 Hz, as the amplifier counts it
    double residualMm = 0.0; // (grid - exact) as a distance: positive arrives late
};

enum class AlignmentStatus { Ok, NoChannel, BadDistance, BadTemperature, SpreadTooLarge, NegativeDelay };

struct AlignmentResult {
    AlignmentStatus status = AlignmentStatus::NoChannel;
    std::string message; // one line saying what is wrong, when not Ok
    double speedOfSound = 0.0;
    int latest = -1; // channel index whose sound arrives last: it gets no group delay
    std::array<ChannelAlignment, kOutputCount> channels{};
    bool ok() const { return status == AlignmentStatus::Ok; }
};

AlignmentResult ComputeAlignment(const AlignmentRequest& request);

// The shared step of every way of aligning (distances, measured arrivals): `arrivalMs` is when
// each taking part channel's sound reaches the listener with no delay of its own (empty: not taking
// part), `otherDelayMs` what it plays besides the group delay, `latestMs` the moment all of them are
// to arrive. Each group delay is latestMs - arrival - other, on the grid. A channel that would need a
// negative group delay (its other delay alone brings it in too late) or more than the column holds is
// refused by name; `labels` (may be empty strings) follow the names in the messages, as "(85.0 cm)".
// With latestMs = LatestArrival(arrivalMs, otherDelayMs) no group delay is negative.
AlignmentResult AlignArrivals(const std::array<std::optional<double>, kOutputCount>& arrivalMs,
                              const ChannelDelays& otherDelayMs, double latestMs, double speedOfSound,
                              const std::array<std::string, kOutputCount>& labels = {});
// The latest arrival of what plays (arrival plus other delay) among the channels taking part.
double LatestArrival(const std::array<std::optional<double>, kOutputCount>& arrivalMs,
                     const ChannelDelays& otherDelayMs);

// Each channel's delay on "Equalizing Output" in `set`, by channel.
ChannelDelays OtherDelays(const ParameterSet& set);

// Time alignment from measured arrivals: each channel's arrival less the delay it had when
// it was measured is when its driver's sound arrives by itself; the group delays then bring
// them in together with the delays on "Equalizing Output" kept, as for distances.
struct ArrivalAlignmentRequest {
    std::array<std::optional<double>, kOutputCount> arrivalMs{}; // empty: the channel keeps its delay
    ChannelDelays measuredDelayMs{};                             // the whole delay each had when measured
    ChannelDelays otherDelayMs{};                                // its delay on "Equalizing Output" now
    double celsius = kAlignmentDefaultCelsius;                   // for the residual in mm
};
inline constexpr double kAlignmentMaxArrivalMs = 10000.0;
// The longest delay a channel plays: the Equalizing Output delay and the output delay together.
inline constexpr double kAlignmentMaxMeasuredDelayMs = 8.0;
AlignmentResult ComputeAlignmentFromArrivals(const ArrivalAlignmentRequest& request);
// Arrivals on a measurement's time base and arrivals counted from a file's first sample do
// not compare: the refusal naming one channel of each kind, or empty when the channels
// (true: has a time reference) are all of one kind.
std::string MixedTimeReferences(const std::array<std::optional<bool>, kOutputCount>& hasTimeReference);

// "Channel 3", for messages and read-outs.
std::string ChannelName(int channel);
// "12.5 cm" / "4.9 in".
std::string DistanceText(double distance, DistanceUnit unit);
// A residual in mm as read-outs show it: "+14.6", "-1.1", "0.0" (never "-0.0").
std::string ResidualText(double mm);

// The delays of a successful alignment in the set's output delay fields (channels taking part only).
void ApplyAlignment(const AlignmentResult& result, ParameterSet& set);

// Channels that share a delay group letter and would, after the alignment, hold different
// output delays. Only groups with a channel taking part are listed.
struct DelayGroupSplit {
    int letter = 0;             // 0 = "A"
    std::vector<int> channels;  // channel indices, in channel order
    std::vector<float> delayMs; // each one's delay after the alignment
};
std::vector<DelayGroupSplit> SplitDelayGroups(const ParameterSet& set, const AlignmentResult& result);
// "Delay group A: Channel 1 1.2 ms, Channel 2 0.0 ms" - one line per split group.
std::string DescribeSplit(const DelayGroupSplit& split);

// The text form "CH=VALUE,CH=VALUE,..." (channels 1 to 8, blanks around items allowed),
// each value as written; `noun` names the values in messages ("distance").
struct ChannelList {
    std::array<std::optional<std::string>, kOutputCount> value{};
    std::string error; // empty when the text was read
    bool ok() const { return error.empty(); }
};
ChannelList ParseChannelList(std::string_view text, std::string_view noun);

// The same with a number per channel, read as "CH=DIST,CH=DIST,...".
struct DistanceList {
    std::array<std::optional<double>, kOutputCount> distance{};
    std::string error; // empty when the text was read
    bool ok() const { return error.empty(); }
};
DistanceList ParseDistanceList(std::string_view text, std::string_view noun = "distance");

} // namespace sonalis
