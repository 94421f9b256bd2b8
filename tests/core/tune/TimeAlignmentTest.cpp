// Time alignment from speaker distances: delays, the 0.1 ms grid, samples,
// residuals and refusals, against a plain reference computed per case.
#include "tune/TimeAlignment.h"
#include "app/Defaults.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

using namespace sonalis;

namespace {

// Checks the delays worked out from speaker distances or measured arrivals, and the texts and list
// parsers around them. In the table test RequestOf turns a row into a request, ComputeAlignment
// answers it, and the test works out the exact delay again by itself, while the rounded figures
// come from Expected. Later tests call AlignArrivals directly, write results into a ParameterSet
// and compare refusal messages word for word. Channels are numbered from 1 in the distance tables
// and in messages but from 0 in arrays and in `latest`, and channelToRecord leads from a channel
// index to its record in the set.
struct Expected {
    // The output delay in steps of 0.1 ms, without the channel's other delay.
    int tenths;
    // Samples of the whole wait, other delay included. The rows work out at 49.5 samples per ms,
    // rounded to the nearest: 0.6 ms is 29.7, so 30, and 3.0 ms is 148.5, so 149.
    int samples;
    // Rounded delay minus exact delay, as a length of way; positive means the channel now arrives
    // too late. Milliseconds times m/s gives mm directly.
    double residualMm;
};

struct AlignCase {
    const char* name;
    std::map<int, double> distance; // channel 1..8 -> distance
    DistanceUnit unit;
    double celsius;
    // A channel missing here must be reported as not taking part.
    std::map<int, Expected> expected; // figures worked out by hand from 331.3 + 0.606 T
    // Defaulted so that rows without such a delay can leave it out.
    std::map<int, double> other{};    // channel -> its delay on "Equalizing Output", ms
};

AlignmentRequest RequestOf(const AlignCase& c) {
    AlignmentRequest request;
    // The tables count channels from 1, the request from 0. Channels the row does not name stay
    // unset.
    for (const auto& [channel, d] : c.distance)
        request.distance[static_cast<std::size_t>(channel - 1)] = d;
    request.unit = c.unit;
    request.celsius = c.celsius;
    for (const auto& [channel, ms] : c.other)
        request.otherDelayMs[static_cast<std::size_t>(channel - 1)] = ms;
    return request;
}

constexpr auto cm = DistanceUnit::Centimetres;
constexpr auto in = DistanceUnit::Inches;

// In ReadmeCar, channel 1 is 105 cm nearer than channel 7: 1.05 m / 343.42 m/s is 3.057 ms, which
// goes to 3.1 ms on the grid, 153 samples, and is 0.0425 ms or 14.60 mm late. The 6 ms limit
// applies to the rounded delay: a spread of 207.7 cm is 6.048 ms and still passes as 6.0, whereas
// the refusal test uses 207.8 cm, which rounds to 6.1.
const AlignCase kCases[] = {
    {"AllEqual", {{1, 100}, {2, 100}, {3, 100}}, cm, 20, {{1, {0, 0, 0}}, {2, {0, 0, 0}}, {3, {0, 0, 0}}}},
    {"OneNearer", {{1, 100}, {2, 80}}, cm, 20, {{1, {0, 0, 0}}, {2, {6, 30, 6.05}}}},
    {"ReadmeCar",
     {{1, 85}, {2, 120}, {3, 80}, {4, 125}, {5, 150}, {6, 165}, {7, 190}},
     cm,
     20,
     {{1, {31, 153, 14.60}},
      {2, {20, 99, -13.16}},
      {3, {32, 158, -1.06}},
      {4, {19, 94, 2.50}},
      {5, {12, 59, 12.10}},
      {6, {7, 35, -9.61}},
      {7, {0, 0, 0}}}},
    {"Inches", {{1, 40}, {2, 60}}, in, 20, {{1, {15, 74, 7.13}}, {2, {0, 0, 0}}}},
    {"Freezing", {{1, 100}, {2, 200}}, cm, 0, {{1, {30, 149, -6.10}}, {2, {0, 0, 0}}}},
    {"Hot", {{1, 100}, {2, 200}}, cm, 40, {{1, {28, 139, -4.49}}, {2, {0, 0, 0}}}},
    // 6 ms at 343.42 m/s is 206.052 cm.
    {"SpreadAtTheLimit", {{1, 10}, {2, 216.052}}, cm, 20, {{1, {60, 297, 0}}, {2, {0, 0, 0}}}},
    {"SpreadRoundsDownToTheLimit", {{1, 10}, {2, 217.7}}, cm, 20, {{1, {60, 297, -16.48}}, {2, {0, 0, 0}}}},
    // The delay a channel plays already counts: 0.3 ms of it leaves 0.28 ms to the group delay,
    // and the samples are those of the whole 0.6 ms.
    {"OtherDelayCounts", {{1, 100}, {2, 80}}, cm, 20, {{1, {0, 0, 0}}, {2, {3, 30, 6.05}}}, {{2, 0.3}}},
    // A nearer speaker whose channel delay makes it arrive last is the one that waits for nobody.
    {"OtherDelayMakesTheNearerOneLast",
     {{1, 200}, {2, 190}},
     cm,
     20,
     {{1, {17, 84, -3.03}}, {2, {0, 99, 0}}},
     {{2, 2.0}}},
    // A channel delay on the one arriving last anyway: everyone else waits for it too.
    {"OtherDelayOnTheFarthest",
     {{1, 100}, {2, 200}},
     cm,
     20,
     {{1, {40, 198, -4.08}}, {2, {0, 54, 0}}},
     {{2, 1.1}}},
};

// Holds no state; it ties the row type to the parameterised test below.
class AlignmentTable : public ::testing::TestWithParam<AlignCase> {};

} // namespace

TEST_P(AlignmentTable, DelaysOnTheGridWithSamplesAndResiduals) {
    const AlignCase& c = GetParam();
    const AlignmentResult result = ComputeAlignment(RequestOf(c));
    ASSERT_TRUE(result.ok()) << result.message;
    const double speed = 331.3 + 0.606 * c.celsius;
    EXPECT_DOUBLE_EQ(result.speedOfSound, speed);
    const double toCm = c.unit == in ? 2.54 : 1.0;
    // Looks before calling at(), which throws for a channel without an entry.
    const auto other = [&](int channel) { return c.other.count(channel) ? c.other.at(channel) : 0.0; };
    // Centimetres to metres, to seconds, to milliseconds: 85 cm at 343.42 m/s takes 2.475 ms.
    const auto arrival = [&](int channel) { return c.distance.at(channel) * toCm / 100.0 / speed * 1000.0; };
    double latest = 0;
    // The last arrival counts the channel's own delay as well as its way, so a nearer speaker can
    // be the one the others wait for.
    for (const auto& [channel, d] : c.distance)
        latest = std::max(latest, arrival(channel) + other(channel));
    for (int ch = 0; ch < kOutputCount; ++ch) {
        const ChannelAlignment& got = result.channels[static_cast<std::size_t>(ch)];
        const auto want = c.expected.find(ch + 1);
        // Goes through the outputs rather than the row, so a channel that takes part without being
        // asked is caught too.
        if (want == c.expected.end()) {
            EXPECT_FALSE(got.takesPart) << ch;
            continue;
        }
        SCOPED_TRACE(ChannelName(ch));
        ASSERT_TRUE(got.takesPart);
        // Reference: what the channel waits, besides its own delay, for the sound arriving last.
        const double exactMs = latest - arrival(ch + 1) - other(ch + 1);
        EXPECT_NEAR(got.exactMs, exactMs, 1e-9);
        EXPECT_EQ(got.otherDelayMs, other(ch + 1));
        EXPECT_EQ(got.tenths, want->second.tenths);
        EXPECT_FLOAT_EQ(got.delayMs, static_cast<float>(want->second.tenths) / 10.0f);
        EXPECT_EQ(got.samples, want->second.samples);
        EXPECT_NEAR(got.residualMm, want->second.residualMm, 0.005);
        // The grid leaves at most half a step of the way.
        EXPECT_LE(std::fabs(got.residualMm), 0.05 * speed + 1e-9);
    }
}

// The row names become test names, so they have to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Distances, AlignmentTable, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(TimeAlignment, TheChannelArrivingLastGetsNothing) {
    AlignmentRequest request;
    request.distance[6] = 190.0;
    request.distance[0] = 85.0;
    AlignmentResult result = ComputeAlignment(request);
    ASSERT_TRUE(result.ok());
    // An index from 0: 6 is channel 7.
    EXPECT_EQ(result.latest, 6);
    EXPECT_EQ(result.channels[6].tenths, 0);
    // 4 ms on "Equalizing Output" brings channel 1 in after channel 7's 5.5 ms of way.
    request.otherDelayMs[0] = 4.0;
    // The same request again with one more delay, which moves the role of latest from channel 7 to
    // channel 1.
    result = ComputeAlignment(request);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.latest, 0);
    EXPECT_EQ(result.channels[0].tenths, 0);
    EXPECT_EQ(result.channels[6].tenths, 9); // 2.48 + 4 - 5.53 ms
}

// The step shared with aligning from measured arrivals: a moment to arrive at that a channel's
// own delay already passes is refused by name, never written as a negative delay.
TEST(TimeAlignment, ANegativeGroupDelayIsRefusedNamingTheChannel) {
    // Starts with no channel taking part; the three set below are channels 1, 4 and 6.
    std::array<std::optional<double>, kOutputCount> arrival{};
    arrival[0] = 3.0;
    arrival[3] = 2.0;
    arrival[5] = 2.5;
    ChannelDelays other{};
    // With its own delay channel 4 arrives at 2.0 + 1.5 = 3.5 ms and channel 6 at 2.5 + 1.2 = 3.7
    // ms, both past the 3.0 ms aimed at.
    other[3] = 1.5;
    other[5] = 1.2;
    const double speed = SpeedOfSound(20.0);
    // Channel 1 kept as it is (its arrival is the moment): channels 4 and 6 are in after it already.
    AlignmentResult result = AlignArrivals(arrival, other, 3.0, speed, {"a", "", "", "b", "", "", "", ""});
    EXPECT_EQ(result.status, AlignmentStatus::NegativeDelay);
    // A channel with an empty name is shown by its number alone, without brackets.
    EXPECT_EQ(result.message, "Channel 4 (b) and Channel 6 arrive too late already through the delay on "
                              "\"Equalizing Output\": aligning would need a negative group delay");
    // Channel 6 now arrives at 2.5 ms and can still wait, so it drops out of the message, which
    // turns to the singular.
    other[5] = 0.0;
    result = AlignArrivals(arrival, other, 3.0, speed);
    EXPECT_EQ(result.message,
              "Channel 4 arrives too late already through the delay on \"Equalizing Output\": "
              "aligning would need a negative group delay");
    // From the latest arrival of what plays, nothing is negative.
    other[5] = 1.2;
    // The moment is now 3.7 ms, set by channel 6: channel 1 waits 0.7 ms and channel 4, in at 3.5
    // ms, waits 0.2 ms.
    result = AlignArrivals(arrival, other, LatestArrival(arrival, other), speed);
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(result.latest, 5);
    EXPECT_EQ(result.channels[0].tenths, 7);
    EXPECT_EQ(result.channels[3].tenths, 2);
}

TEST(TimeAlignment, OtherDelaysAreTheEqualizingOutputDelaysByChannel) {
    ParameterSet set = StartupSets(0)[0];
    for (int ch = 0; ch < kOutputCount; ++ch) {
        // A different value per channel, so a mix-up between channel order and record order shows.
        set.outputs[channelToRecord[ch]].delay = 0.1f * static_cast<float>(ch);
        // The output delay is what alignment itself sets; it is given another value here so that
        // reading the wrong field fails.
        set.outputs[channelToRecord[ch]].outputDelay = 5.0f;
    }
    const ChannelDelays delays = OtherDelays(set);
    for (int ch = 0; ch < kOutputCount; ++ch)
        EXPECT_EQ(delays[static_cast<std::size_t>(ch)], 0.1f * static_cast<float>(ch)) << ch;
}

TEST(TimeAlignment, RefusalsNameWhatIsWrong) {
    struct Refusal {
        const char* name;
        std::map<int, double> distance;
        double celsius;
        AlignmentStatus status;
        // Null where the wording is not compared; the message must still not be empty.
        const char* message;
    };
    // In the second row 290 cm and 280 cm of difference are 8.44 and 8.15 ms, so the message gives
    // 8.4 and 8.2, both channels named in one sentence.
    const Refusal refusals[] = {
        {"spread just over 6 ms",
         {{1, 10}, {2, 217.8}},
         20,
         AlignmentStatus::SpreadTooLarge,
         "Channel 1 (10.0 cm) would need 6.1 ms of delay behind Channel 2 (217.8 cm); the output delay goes "
         "up to "
         "6.0 ms"},
        {"two channels too near",
         {{1, 10}, {3, 20}, {5, 300}},
         20,
         AlignmentStatus::SpreadTooLarge,
         "Channel 1 (10.0 cm) and Channel 3 (20.0 cm) would need 8.4 and 8.2 ms of delay behind Channel 5 "
         "(300.0 cm); the output delay goes up to 6.0 ms"},
        {"negative distance",
         {{1, 100}, {4, -5}},
         20,
         AlignmentStatus::BadDistance,
         "Channel 4: the distance must be 0 to 10000.0 cm, not -5.0"},
        {"not a number", {{2, std::nan("")}}, 20, AlignmentStatus::BadDistance, nullptr},
        {"no channel", {}, 20, AlignmentStatus::NoChannel, "no channel takes part"},
        {"too cold",
         {{1, 100}},
         -41,
         AlignmentStatus::BadTemperature,
         "the temperature must be -40 to 80 degrees C"},
        {"too hot", {{1, 100}}, 80.5, AlignmentStatus::BadTemperature, nullptr},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        AlignmentRequest request;
        for (const auto& [channel, d] : r.distance)
            request.distance[static_cast<std::size_t>(channel - 1)] = d;
        request.celsius = r.celsius;
        const AlignmentResult result = ComputeAlignment(request);
        EXPECT_EQ(result.status, r.status);
        EXPECT_FALSE(result.message.empty());
        if (r.message != nullptr) {
            EXPECT_EQ(result.message, r.message);
        }
    }
}

TEST(TimeAlignment, ApplyWritesOnlyTheChannelsTakingPart) {
    ParameterSet set = StartupSets(0)[0];
    // Channel 5 is not in the request, so this value must survive ApplyAlignment.
    set.outputs[channelToRecord[4]].outputDelay = 2.5f;
    AlignmentRequest request;
    request.distance[0] = 100.0;
    request.distance[1] = 80.0;
    const AlignmentResult result = ComputeAlignment(request);
    ApplyAlignment(result, set);
    // A channel that needs no delay still gets its zero written, because it takes part.
    EXPECT_EQ(set.outputs[channelToRecord[0]].outputDelay, 0.0f);
    EXPECT_EQ(set.outputs[channelToRecord[1]].outputDelay, 0.6f);
    EXPECT_EQ(set.outputs[channelToRecord[4]].outputDelay, 2.5f);
}

TEST(TimeAlignment, SplitDelayGroupsAreReported) {
    ParameterSet set = StartupSets(0)[0];
    // Channels 1, 2 and 5 share group A; channel 5 does not take part and keeps 0.6 ms.
    for (int ch : {0, 1, 4})
        set.outputs[channelToRecord[ch]].outputDelayGroup = 0;
    // Not applied to the set beforehand: SplitDelayGroups takes the new delays from the result for
    // channels taking part and the set's present delay for the others.
    set.outputs[channelToRecord[4]].outputDelay = 0.6f;
    AlignmentRequest request;
    request.distance[0] = 100.0;
    request.distance[1] = 80.0;
    request.distance[2] = 90.0; // alone in its group
    const auto splits = SplitDelayGroups(set, ComputeAlignment(request));
    // Channel 3 gets a delay of its own too, but a group of one cannot be split.
    ASSERT_EQ(splits.size(), 1u);
    EXPECT_EQ(DescribeSplit(splits[0]),
              "Delay group A: Channel 1 0.0 ms, Channel 2 0.6 ms, Channel 5 0.6 ms");

    // The same delays in a group are no split.
    request.distance[1] = 100.0;
    // Channels 1 and 2 are now equally far and get 0.0 ms, so channel 5 has to hold 0.0 as well
    // for group A to agree.
    set.outputs[channelToRecord[4]].outputDelay = 0.0f;
    EXPECT_TRUE(SplitDelayGroups(set, ComputeAlignment(request)).empty());
}

TEST(TimeAlignment, DistanceListIsReadOrRefusedWithOneLine) {
    // Blanks around numbers, commas and the equals sign are skipped.
    const DistanceList good = ParseDistanceList(" 1=120, 2 = 95.5,8=0");
    ASSERT_TRUE(good.ok()) << good.error;
    EXPECT_EQ(good.distance[0], 120.0);
    EXPECT_EQ(good.distance[1], 95.5);
    // Zero is a distance that was given, unlike channel 3 below, which has no value.
    EXPECT_EQ(good.distance[7], 0.0);
    EXPECT_FALSE(good.distance[2].has_value());

    // A comma at the end counts as an empty item just like two in a row, and a channel must be a
    // whole number from 1 to 8, which rules out '1.5'.
    const std::pair<const char*, const char*> bad[] = {
        {"", "no distances given"},
        {"9=100", "unknown channel '9' (channels are 1 to 8)"},
        {"x=100", "unknown channel 'x' (channels are 1 to 8)"},
        {"1.5=100", "unknown channel '1.5' (channels are 1 to 8)"},
        {"3=", "Channel 3: no distance given"},
        {"3=abc", "Channel 3: 'abc' is not a distance"},
        {"3", "'3' is not CHANNEL=DISTANCE"},
        {"1=10,,2=20", "an empty item in the distance list"},
        {"1=10,", "an empty item in the distance list"},
        {"2=10,2=20", "Channel 2 is given twice"},
    };
    for (const auto& [text, error] : bad)
        EXPECT_EQ(ParseDistanceList(text).error, error) << text;
    // A negative number is read; the alignment refuses it with the channel's name.
    EXPECT_EQ(ParseDistanceList("4=-5").distance[3], -5.0);
}

TEST(TimeAlignment, ReadOutTexts) {
    // Positive residuals carry a plus sign, so late and early can be told apart.
    EXPECT_EQ(ResidualText(14.6), "+14.6");
    EXPECT_EQ(ResidualText(-13.16), "-13.2");
    EXPECT_EQ(ResidualText(-0.04), "0.0"); // no "-0.0"
    EXPECT_EQ(ResidualText(0.0), "0.0");
    EXPECT_EQ(DistanceText(47.24, DistanceUnit::Inches), "47.2 in");
    EXPECT_EQ(ChannelName(7), "Channel 8");
}

namespace {

TEST(TimeAlignmentFromArrivals, LatestGetsNothingAndTheRestTheirDifference) {
    // Arrivals as measured with the delays the set had then; the driver's own lateness is
    // arrival - delay: 4.0, 3.0, 4.6 and 1.27 ms.
    ArrivalAlignmentRequest request;
    request.arrivalMs[0] = 5.0;
    // Taken off the arrival: 5.0 - 1.0 leaves 4.0 ms. By raw arrival channel 1 would be the
    // latest; without its delay it is channel 4 with 4.6 ms.
    request.measuredDelayMs[0] = 1.0;
    request.arrivalMs[1] = 3.0;
    request.arrivalMs[3] = 4.6;
    request.arrivalMs[6] = 1.27;
    const AlignmentResult r = ComputeAlignmentFromArrivals(request);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(r.latest, 3);
    // Keyed by index from 0, unlike the rows of AlignCase. Index 1 waits 4.6 - 3.0 = 1.6 ms, which
    // is 79.2 samples, so 79.
    const std::map<int, Expected> expected = {
        {0, {6, 30, 0.0}},
        {1, {16, 79, 0.0}},
        {3, {0, 0, 0.0}},
        // 3.33 ms exact on a 3.3 ms grid: 0.03 ms early, -0.03 * 343.42 mm.
        {6, {33, 163, -0.03 * 343.42}},
    };
    for (int ch = 0; ch < kOutputCount; ++ch) {
        const ChannelAlignment& c = r.channels[static_cast<std::size_t>(ch)];
        const auto it = expected.find(ch);
        EXPECT_EQ(c.takesPart, it != expected.end()) << ch;
        if (it == expected.end())
            continue;
        EXPECT_EQ(c.tenths, it->second.tenths) << ch;
        EXPECT_EQ(c.samples, it->second.samples) << ch;
        EXPECT_NEAR(c.residualMm, it->second.residualMm, 1e-6) << ch;
    }
    // The result reports the arrival with the measured delay already removed.
    EXPECT_NEAR(r.channels[0].arrivalMs, 4.0, 1e-12);
}

TEST(TimeAlignmentFromArrivals, RefusalsAreThoseOfTheDistances) {
    struct Case {
        const char* name;
        // Channel index from 0, then arrival and the delay it was measured with, both in ms.
        std::map<int, std::pair<double, double>> arrivalAndDelay;
        AlignmentStatus status;
        const char* message;
    } cases[] = {
        {"none", {}, AlignmentStatus::NoChannel, "no channel takes part"},
        {"spread",
         {{0, {1.0, 0.0}}, {2, {7.2, 0.0}}},
         AlignmentStatus::SpreadTooLarge,
         "Channel 1 (arrives 1.00 ms) would need 6.2 ms of delay behind Channel 3 (arrives 7.20 ms); the "
         "output delay goes up to 6.0 ms"},
        {"bad delay",
         {{0, {1.0, 9.0}}},
         AlignmentStatus::BadDistance,
         "Channel 1: the delay when measured must be 0 to 8.0 ms, not 9.0"},
        {"bad arrival", {{4, {std::nan(""), 0.0}}}, AlignmentStatus::BadDistance, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArrivalAlignmentRequest request;
        for (const auto& [ch, v] : c.arrivalAndDelay) {
            request.arrivalMs[static_cast<std::size_t>(ch)] = v.first;
            // The delay is set in every row, also as 0.0, so each case states both figures.
            request.measuredDelayMs[static_cast<std::size_t>(ch)] = v.second;
        }
        const AlignmentResult r = ComputeAlignmentFromArrivals(request);
        EXPECT_EQ(r.status, c.status);
        EXPECT_FALSE(r.message.empty());
        if (c.message != nullptr) {
            EXPECT_EQ(r.message, c.message);
        }
    }
}

TEST(ChannelLists, NameTheirValuesInTheirMessages) {
    // The second argument is the noun for the messages: 'file' appears as FILE in the expected
    // form and as 'files' when the list is empty.
    const ChannelList files = ParseChannelList("1=left.txt, 3 = /tmp/a b.wav", "file");
    ASSERT_TRUE(files.ok()) << files.error;
    EXPECT_EQ(*files.value[0], "left.txt");
    // Blanks around the value are dropped, those inside a path are kept.
    EXPECT_EQ(*files.value[2], "/tmp/a b.wav");
    EXPECT_EQ(ParseChannelList("3", "file").error, "'3' is not CHANNEL=FILE");
    EXPECT_EQ(ParseChannelList("", "file").error, "no files given");
    EXPECT_EQ(ParseDistanceList("2=x", "delay").error, "Channel 2: 'x' is not a delay");
}

} // namespace
