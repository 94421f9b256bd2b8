// Filter files from room-measurement programs: what each kind of line stores,
// the round trip through export, and an import into the model.
#include "ModelFixture.h"

#include "app/FilterText.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

using namespace sonalis;

namespace {

// Several tests below share this text, so a change here also moves kExampleStored and the 63 Hz
// dip check. It has six filter lines but gives five filters: "Filter  5: ON  None" takes no place,
// so the unnumbered line after it lands in the fifth slot.
constexpr const char* kIssueExample = "Filter Settings file\n"
                                      "\n"
                                      "Equaliser: Generic\n"
                                      "Filter  1: ON  PK       Fc   63.0 Hz  Gain  -3.5 dB  Q  4.00\n"
                                      "Filter  2: ON  LS       Fc  120 Hz  Gain   2.0 dB  Q  0.71\n"
                                      "Filter  3: OFF PK       Fc 1000 Hz  Gain   1.0 dB  Q  2.00\n"
                                      "Filter  4: ON  HSC      Fc 8000 Hz  Gain  -2.0 dB  Q  0.71\n"
                                      "Filter  5: ON  None\n"
                                      "Filter: ON PK Fc 2500 Hz Gain -1.5 dB Q 3.2\n";

// Fills the fields in declaration order: kind, a zero, frequency, gain, quality, then bypass 0 for
// a filter that is on. The trailing {} zeroes the last member, which matters because SameFilter
// compares raw bytes.
FilterParams On(std::uint8_t kind, std::uint16_t hz, float db, float q) {
    return {kind, 0, hz, db, q, 0, {}};
}
// Same as On but with bypass 1: a switched-off filter keeps its frequency, gain and Q, and the
// tests compare those too.
FilterParams Off(std::uint8_t kind, std::uint16_t hz, float db, float q) {
    return {kind, 0, hz, db, q, 1, {}};
}

// A byte comparison is stricter than comparing values: 0.0f and -0.0f differ here, and so do two
// floats one rounding step apart. An importer therefore has to arrive at exactly the float that
// the literal gives.
bool SameFilter(const FilterParams& a, const FilterParams& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Used for failure messages. It leaves out the second and the last member of FilterParams, so two
// filters can print alike and still differ for SameFilter.
std::string Show(const FilterParams& f) {
    return "kind " + std::to_string(f.kind) + " " + std::to_string(f.frequency) + " Hz " +
           std::to_string(f.gain) + " dB Q " + std::to_string(f.quality) + " bypass " +
           std::to_string(f.bypass);
}

// One row of the table below. A row either lists the filters and warnings of a successful import
// or sets errorLine and errorPart for a failing one; the test takes one branch or the other, so
// stored and warnings are not looked at when errorLine is set.
struct LineCase {
    const char* name;
    // A std::string rather than a char pointer, because the UTF-16 row contains NUL bytes and has
    // to pass its length of 8 explicitly; a C string would end at the first NUL.
    std::string text;
    // Expected values are those after rounding: frequency to whole hertz, gain and Q to one
    // decimal, halves away from zero. So "63,5" gives 64, "-3,45" gives -3.5 and "4,25" gives 4.3.
    std::vector<FilterParams> stored; // filters 1.. as stored; the rest must be the switched-off defaults
    std::vector<std::string> warnings = {}; // one part of each expected warning, in order
    int errorLine = -1;                     // >= 0: the import fails, naming this line
    std::string errorPart = {};             // and this text
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it the
// struct would be shown as a dump of its bytes.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class FilterTextLines : public ::testing::TestWithParam<LineCase> {};

// Runs one row: a failing row checks the line, the message and that nothing was left in the
// result; a successful row checks every filter slot and then the warnings.
TEST_P(FilterTextLines, StoreWhatTheLineSays) {
    const LineCase& c = GetParam();
    const FilterImportResult r = ImportFilterText(c.text);
    if (c.errorLine >= 0) {
        ASSERT_FALSE(r.ok);
        EXPECT_EQ(r.errorLine, c.errorLine);
        if (c.errorLine > 0) {
            // rfind with start position 0 can match at the very beginning and nowhere else, so a
            // result of 0 means that the message starts with the prefix.
            EXPECT_EQ(r.error.rfind("line " + std::to_string(c.errorLine) + ": ", 0), 0u) << r.error;
        }
        EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
        // After a failure the filters must be all zero bytes, not the switched-off defaults that a
        // successful import puts in unused slots.
        const FilterParams none[kFiltersPerOutput]{};
        EXPECT_EQ(std::memcmp(r.filters, none, sizeof none), 0); // nothing to apply
        EXPECT_TRUE(r.warnings.empty());
        // Ends the test for failing rows; going on would reach the check that the import
        // succeeded.
        return;
    }
    ASSERT_TRUE(r.ok) << r.error;
    // Goes through the full set of slots, not just the listed ones. The defaults depend on the
    // slot, so a filter stored one place too far shows up twice: in its own slot and in the one it
    // should have left at its default.
    for (int f = 0; f < kFiltersPerOutput; ++f) {
        const FilterParams want = f < static_cast<int>(c.stored.size())
                                      ? c.stored[static_cast<std::size_t>(f)]
                                      : DefaultOutputFilter(f);
        EXPECT_TRUE(SameFilter(r.filters[f], want))
            << "filter " << f + 1 << ": " << Show(r.filters[f]) << ", want " << Show(want);
    }
    // Fatal on purpose: the loop below indexes r.warnings by the expected count. It also catches
    // surplus warnings, so a row with an empty list demands an import without any.
    ASSERT_EQ(r.warnings.size(), c.warnings.size()) << (r.warnings.empty() ? "" : r.warnings[0]);
    for (std::size_t w = 0; w < c.warnings.size(); ++w)
        EXPECT_NE(r.warnings[w].find(c.warnings[w]), std::string::npos) << r.warnings[w];
}

// What kIssueExample stores. Q 0.71 is rounded to 0.7, the OFF line keeps its values with bypass
// set, and the fifth entry comes from the line without a number.
const std::vector<FilterParams> kExampleStored = {
    On(kPeak, 63, -3.5f, 4.0f), On(kLowShelf, 120, 2.0f, 0.7f), Off(kPeak, 1000, 1.0f, 2.0f),
    On(kHighShelf, 8000, -2.0f, 0.7f), On(kPeak, 2500, -1.5f, 3.2f)};

// Expects bare "\n" line ends; text that already has "\r\n" would come out with "\r\r\n".
std::string WithCrLf(std::string s) {
    std::string out;
    for (char c : s)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// Bandwidth becomes Q by sqrt(2^N) / (2^N - 1): one octave gives 1.414, stored as 1.4, and half an
// octave gives 2.87, stored as 2.9. The range test looks at rounded values: -18.04 dB rounds to
// -18.0 and 19.6 Hz to 20 without a warning, while -18.06 dB rounds to -18.1 and is reported as
// limited. The names become test names, so they must be unique and hold letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    RealWorld, FilterTextLines,
    ::testing::Values(
        LineCase{"IssueExample", kIssueExample, kExampleStored},
        LineCase{"ByteOrderMarkAndCrLf", "\xEF\xBB\xBF" + WithCrLf(kIssueExample), kExampleStored},
        LineCase{"OldMacLineEnds",
                 "Filter 1: ON PK Fc 50 Hz Gain 3 dB Q 2\rFilter 2: ON PK Fc 90 Hz Gain 1 dB Q 1",
                 {On(kPeak, 50, 3.0f, 2.0f), On(kPeak, 90, 1.0f, 1.0f)}},
        LineCase{"Tabs",
                 "\tFilter\t1:\tON\tPK\tFc\t100\tHz\tGain\t-2.0\tdB\tQ\t1.41\t\n",
                 {On(kPeak, 100, -2.0f, 1.4f)}},
        LineCase{"DecimalCommasRoundHalfUp",
                 "Filter 1: ON PK Fc 63,5 Hz Gain -3,45 dB Q 4,25\n",
                 {On(kPeak, 64, -3.5f, 4.3f)}},
        LineCase{
            "AnyOrderNoNumberNoOnOff", "filter: pk q 2 gain +1 db fc 400 hz\n", {On(kPeak, 400, 1.0f, 2.0f)}},
        LineCase{"GluedUnitsAndKilohertz",
                 "Filter 1: ON PK Fc 2,5kHz Gain -1dB Q 2\nFilter 2: ON PK Fc 63Hz Gain 1 dB Q 1",
                 {On(kPeak, 2500, -1.0f, 2.0f), On(kPeak, 63, 1.0f, 1.0f)}},
        LineCase{"BandwidthInOctaves",
                 "Filter 1: ON PK Fc 1000 Hz Gain 4 dB BW Oct 1.0\nFilter 2: ON PEQ Fc 500 Hz Gain -2 dB BW "
                 "Oct 0.5",
                 {On(kPeak, 1000, 4.0f, 1.4f), On(kPeak, 500, -2.0f, 2.9f)}},
        LineCase{"ModalWithDecayTarget",
                 "Filter  1: ON  Modal    Fc   42.50 Hz  Gain  -8.0 dB  Q 11.47  T60 target   300 ms\n",
                 {On(kPeak, 43, -8.0f, 11.5f)}},
        LineCase{"ShelfNames",
                 "Filter 1: ON LSC Fc 80 Hz Gain 3 dB Q 0.9\nFilter 2: ON HS Fc 9000 Hz Gain -1 dB Q 0.5\n"
                 "Filter 3: ON LS 12dB Fc 60 Hz Gain 4 dB\nFilter 4: ON HS 12 dB Fc 7000 Hz Gain 2 dB",
                 {On(kLowShelf, 80, 3.0f, 0.9f), On(kHighShelf, 9000, -1.0f, 0.5f),
                  On(kLowShelf, 60, 4.0f, 0.7f), On(kHighShelf, 7000, 2.0f, 0.7f)}},
        LineCase{"FirstOrderShelvesAreApproximated",
                 "Filter 1: ON LS 6dB Fc 100 Hz Gain 6 dB\nFilter 2: ON HS 6dB Fc 5000 Hz Gain -18 dB",
                 {On(kLowShelf, 100, 6.0f, 0.5f), On(kHighShelf, 5000, -18.0f, 0.4f)},
                 {"line 1: 6 dB/oct low shelf approximated by Q 0.5 (within 0.5 dB)",
                  "line 2: 6 dB/oct high shelf approximated by Q 0.4 (within 3.4 dB)"}},
        LineCase{"ShelfWithoutQOrSlope",
                 "Filter 1: ON LS Fc 100 Hz Gain 3 dB",
                 {On(kLowShelf, 100, 3.0f, 0.7f)},
                 {"line 1: no Q or slope given, 12 dB/oct shelf used"}},
        LineCase{
            "ValuesOutsideTheRangesAreLimited",
            "Filter 1: ON PK Fc 10 Hz Gain 25 dB Q 30\nFilter 2: ON PK Fc 25000 Hz Gain -18.04 dB Q 0.04\n"
            "Filter 3: ON PK Fc 19.6 Hz Gain -18.06 dB Q 0.05",
            {On(kPeak, 20, 18.0f, 20.0f), On(kPeak, 20000, -18.0f, 0.1f), On(kPeak, 20, -18.0f, 0.1f)},
            {"line 1: frequency 10 Hz limited to 20 Hz", "line 1: gain 25 dB limited to 18.0 dB",
             "line 1: Q 30 limited to 20.0", "line 2: frequency 25000 Hz limited to 20000 Hz",
             "line 2: Q 0.04 limited to 0.1", "line 3: gain -18.06 dB limited to -18.0 dB"}},
        LineCase{"HeadersCommentsAndNotes",
                 "Filter Settings file\n\nRoom EQ V5.20\nDated: 12-Mar-2024 10:11:12\n\nNotes: driver door\n"
                 "left woofer, measured at the head rest\n\nEqualiser: Generic\n# own comment\n* another\n"
                 "Filter 1: ON PK Fc 70 Hz Gain -6 dB Q 5\n",
                 {On(kPeak, 70, -6.0f, 5.0f)}},
        LineCase{
            "OtherLinesAndWordsAreReported",
            "Average 1\nFilter 1: ON PK Fc 70 Hz Gain -6 dB Q 5 extra 12 words\nFilter 2: ON PK Fc 90 Hz Q 2",
            {On(kPeak, 70, -6.0f, 5.0f), On(kPeak, 90, 0.0f, 2.0f)},
            {"line 1: ignored (Average 1)", "line 2: ignored \"extra\" and 2 more words",
             "line 3: no gain given, 0.0 dB used"}},
        LineCase{"NoneLinesTakeNoPlace",
                 "Filter 1: ON None\nFilter 2: OFF None\nFilter 3: ON PK Fc 300 Hz Gain 2 dB Q 3",
                 {On(kPeak, 300, 2.0f, 3.0f)}},
        LineCase{"OnlyNoneLinesSwitchEverythingOff", "Filter 1: ON None\n", {}},
        // Errors: nothing is stored, and the message names the line and its text.
        LineCase{"UnknownType",
                 "Filter 1: ON PK Fc 63 Hz Gain 1 dB Q 1\nFilter 2: ON LP Fc 80 Hz",
                 {},
                 {},
                 2,
                 "unknown filter type \"LP\" (Filter 2: ON LP Fc 80 Hz)"},
        LineCase{"MissingFrequency", "Filter 1: ON PK Gain 1 dB Q 1", {}, {}, 1, "no frequency (Fc)"},
        LineCase{"FrequencyWithoutNumber",
                 "Filter 1: ON PK Fc Hz Gain 1 dB Q 1",
                 {},
                 {},
                 1,
                 "Fc without a number"},
        LineCase{"GainWithoutNumberAtTheEnd",
                 "\n\nFilter 1: ON PK Fc 100 Hz Q 1 Gain",
                 {},
                 {},
                 3,
                 "Gain without a number"},
        LineCase{"NumberThatDoesNotRead",
                 "Filter 1: ON PK Fc 1.2.3 Hz Gain 1 dB Q 1",
                 {},
                 {},
                 1,
                 "\"1.2.3\" is not a number"},
        LineCase{"GarbageAfterNumber",
                 "Filter 1: ON PK Fc 100 Hz Gain 1x dB Q 1",
                 {},
                 {},
                 1,
                 "\"1x\" is not a number"},
        LineCase{"TwiceTheSameValue",
                 "Filter 1: ON PK Fc 100 Hz Fc 200 Hz Gain 1 dB Q 1",
                 {},
                 {},
                 1,
                 "Fc given twice"},
        LineCase{"BothQAndBandwidth",
                 "Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1 BW Oct 1",
                 {},
                 {},
                 1,
                 "both Q and BW"},
        LineCase{"BandwidthInHertz",
                 "Filter 1: ON PK Fc 100 Hz Gain 1 dB BW 60 Hz",
                 {},
                 {},
                 1,
                 "BW only in octaves"},
        LineCase{"PeakWithoutQ", "Filter 1: ON PK Fc 100 Hz Gain 1 dB", {}, {}, 1, "no Q or BW given"},
        LineCase{"UnsupportedSlope",
                 "Filter 1: ON LS 24dB Fc 100 Hz Gain 1 dB",
                 {},
                 {},
                 1,
                 "shelf slope \"24dB\" not supported"},
        LineCase{"NoTypeAfterOn", "Filter 1: ON", {}, {}, 1, "no filter type"},
        LineCase{"NineFilters",
                 "Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\nFilter 2: ON PK Fc 100 Hz Gain 1 dB Q 1\n"
                 "Filter 3: ON PK Fc 100 Hz Gain 1 dB Q 1\nFilter 4: ON PK Fc 100 Hz Gain 1 dB Q 1\n"
                 "Filter 5: ON None\nFilter 6: ON PK Fc 100 Hz Gain 1 dB Q 1\nFilter 7: ON PK Fc 100 Hz Gain "
                 "1 dB Q 1\n"
                 "Filter 8: ON PK Fc 100 Hz Gain 1 dB Q 1\nFilter 9: OFF PK Fc 100 Hz Gain 1 dB Q 1\n"
                 "Filter 10: ON PK Fc 777 Hz Gain 1 dB Q 1\n",
                 {},
                 {},
                 10,
                 "more than 8 filters (Filter 10: ON PK Fc 777 Hz"},
        LineCase{"NotAFilterFile", "Some notes\nand more notes\n", {}, {}, 0, "no filter lines"},
        LineCase{"EmptyText", "", {}, {}, 0, "no filter lines"},
        LineCase{"Utf16Text",
                 std::string("\xFF\xFE"
                             "F\0i\0l\0",
                             8),
                 {},
                 {},
                 1,
                 "UTF-16"}),
    [](const ::testing::TestParamInfo<LineCase>& row) { return std::string(row.param.name); });

// Writes count filters, whatever the name says, at 100, 200, 300 Hz and so on. Filter i stands on
// line i, so the line numbers expected in messages can be read straight off the filter numbers.
std::string NineFilterText(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text +=
            "Filter " + std::to_string(i) + ": ON PK Fc " + std::to_string(100 * i) + " Hz Gain 1 dB Q 1\n";
    return text;
}

} // namespace

TEST(FilterText, MoreThanEightKeepsTheFirstEightWhenAllowedAndStillChecksTheRest) {
    // The second argument allows too many filters. Without it the same kind of text is refused, as
    // the NineFilters row shows.
    const FilterImportResult kept = ImportFilterText(NineFilterText(11), true);
    ASSERT_TRUE(kept.ok) << kept.error;
    for (int f = 0; f < kFiltersPerOutput; ++f)
        EXPECT_EQ(kept.filters[f].frequency, 100 * (f + 1));
    ASSERT_EQ(kept.warnings.size(), 1u);
    EXPECT_EQ(kept.warnings[0], "line 9: more than 8 filters: 3 from here on left out");

    const FilterImportResult broken =
        ImportFilterText(NineFilterText(11) + "Filter 12: ON XX Fc 1 Hz\n", true);
    EXPECT_FALSE(broken.ok);
    EXPECT_EQ(broken.errorLine, 12);
}

TEST(FilterText, ExportWritesTheGenericFormatWithOffLines) {
    FilterParams filters[kFiltersPerOutput];
    for (int f = 0; f < kFiltersPerOutput; ++f)
        filters[f] = DefaultOutputFilter(f);
    filters[0] = On(kPeak, 63, -3.5f, 4.0f);
    filters[1] = On(kLowShelf, 120, 2.0f, 0.7f);
    filters[2] = Off(kHighShelf, 8000, -12.3f, 0.7f);
    // A kind that export has no name for is written as "OFF None" and keeps its number. Reading
    // this text back would move filters 5 to 8 up one place, because None lines take none.
    filters[3].kind = 7; // a damaged record
    // The fixed column widths are part of the expected text: frequency is right-aligned in five
    // characters, gain has one decimal and Q two. Low shelves are written as LSC although import
    // accepts LS as well.
    EXPECT_EQ(ExportFilterText(filters, "\n"), "Filter Settings file\n"
                                               "\n"
                                               "Equaliser: Generic\n"
                                               "Filter  1: ON  PK   Fc    63 Hz  Gain  -3.5 dB  Q  4.00\n"
                                               "Filter  2: ON  LSC  Fc   120 Hz  Gain   2.0 dB  Q  0.70\n"
                                               "Filter  3: OFF HSC  Fc  8000 Hz  Gain -12.3 dB  Q  0.70\n"
                                               "Filter  4: OFF None\n"
                                               "Filter  5: OFF PK   Fc  2500 Hz  Gain   0.0 dB  Q  1.00\n"
                                               "Filter  6: OFF PK   Fc  6000 Hz  Gain   0.0 dB  Q  1.00\n"
                                               "Filter  7: OFF PK   Fc 12000 Hz  Gain   0.0 dB  Q  1.00\n"
                                               "Filter  8: OFF PK   Fc 16000 Hz  Gain   0.0 dB  Q  1.00\n");
    // Without a second argument the line ends are CR LF. The title is 20 characters long, so 22
    // takes in the first line end.
    const std::string crlf = ExportFilterText(filters);
    EXPECT_EQ(crlf.substr(0, 22), "Filter Settings file\r\n");
    // The last line is ended as well, so the text must finish with the CR LF pair.
    EXPECT_EQ(crlf.back(), '\n');
    EXPECT_EQ(crlf[crlf.size() - 2], '\r');
}

TEST(FilterText, ExportThenImportGivesTheSameEightFilters) {
    // A fixed seed makes a failing trial come back on the next run with the same standard library.
    std::mt19937 rng(17);
    // Gain and Q are drawn in tenths: -180 to 180 becomes -18.0 to 18.0 dB, and 1 to 200 becomes
    // 0.1 to 20.0. These are the import's own limits and its step, so nothing may be rounded or
    // limited on the way back. A wider range or a finer step would break the byte comparison, as
    // would a kind that export writes as None.
    std::uniform_int_distribution<int> kind(0, 2), hz(20, 20000), gain(-180, 180), q(1, 200), off(0, 1);
    for (int trial = 0; trial < 300; ++trial) {
        FilterParams filters[kFiltersPerOutput];
        // A braced list is evaluated from left to right, so the draws happen in a fixed order. An
        // integer 0 divided by 10.0 gives +0.0, the value that the exported "0.0" has to read back
        // as.
        for (FilterParams& f : filters)
            f = FilterParams{static_cast<std::uint8_t>(kind(rng)),
                             0,
                             static_cast<std::uint16_t>(hz(rng)),
                             static_cast<float>(gain(rng) / 10.0),
                             static_cast<float>(q(rng) / 10.0),
                             static_cast<std::uint8_t>(off(rng)),
                             {}};
        for (const char* lineEnd : {"\r\n", "\n"}) {
            const std::string text = ExportFilterText(filters, lineEnd);
            const FilterImportResult back = ImportFilterText(text);
            ASSERT_TRUE(back.ok) << back.error;
            // The part after << is evaluated only when the check fails, so warnings[0] is not
            // touched while the list is empty.
            EXPECT_TRUE(back.warnings.empty()) << back.warnings[0];
            for (int f = 0; f < kFiltersPerOutput; ++f)
                ASSERT_TRUE(SameFilter(back.filters[f], filters[f]))
                    << "trial " << trial << " filter " << f + 1 << ": " << Show(back.filters[f]) << " vs "
                    << Show(filters[f]);
        }
    }
}

TEST(FilterText, FirstOrderShelfFollowsTheSixDecibelSlopeWithinTheStatedDeviation) {
    // The designed words of an imported "LS 6dB" against the first-order shelf it stands for.
    const FilterImportResult r = ImportFilterText("Filter 1: ON LS 6dB Fc 200 Hz Gain 9 dB\n");
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.warnings.size(), 1u);
    const std::string& w = r.warnings[0];
    // The stated deviation is read out of the warning itself, so the test holds the message to the
    // filter that was really designed. "within " has 7 characters, and stod stops at the space
    // before "dB".
    const std::size_t at = w.find("within ");
    ASSERT_NE(at, std::string::npos) << w;
    const double stated = std::stod(w.substr(at + 7));
    BilinearGenerator gen;
    BiquadCoefficients words{};
    DesignEqFilter(gen, r.filters[0], words);
    ResponseCurve curve;
    ComputeResponse(std::span<const BiquadCoefficients>(&words, 1), curve);
    // 9 dB as an amplitude factor, about 2.82. In (s + v) / (s + 1) it is the gain at s = 0, and
    // far above the corner the gain falls to 1, or 0 dB. At the 200 Hz corner the reference stands
    // at about 6.5 dB.
    const double v = std::pow(10.0, 9.0 / 20.0);
    double worst = 0.0;
    // The index is tested before the array is read. The reference is an analogue formula, and a
    // digital filter departs from such a curve as it nears half the sample rate, so the comparison
    // ends at 5 kHz, 25 times the corner.
    for (std::size_t k = 0; k < kCurvePoints && curve.frequencyHz[k] < 5000.0; ++k) {
        const std::complex<double> s(0.0, curve.frequencyHz[k] / 200.0);
        const double firstOrder = 20.0 * std::log10(std::abs((s + v) / (s + 1.0)));
        worst = std::max(worst, std::fabs(curve.gainDb[k] - firstOrder));
    }
    // The warning gives the deviation to one decimal, hence the 0.1 dB of slack.
    EXPECT_LE(worst, stated + 0.1);
    EXPECT_GT(worst, 0.3); // it is an approximation, and the warning is due
    EXPECT_NEAR(curve.gainDb[0], 9.0, 0.3);
}

TEST(FilterText, ApplyChangesOnlyTheChosenRecordsFilters) {
    const auto startup = StartupSets(0);
    ParameterSet set = startup[2];
    const FilterImportResult r = ImportFilterText(kIssueExample);
    ASSERT_TRUE(r.ok);
    // Here bit n stands for record n. The mask for SelectChannels is built differently, as 0x80
    // shifted right by the list entry, so the two must not be swapped. The shifts bind tighter
    // than the |, so no brackets are needed.
    const std::uint8_t records =
        static_cast<std::uint8_t>(1u << channelToRecord[2] | 1u << channelToRecord[6]);
    ApplyOutputFilters(set, records, r.filters);
    ParameterSet expected = startup[2];
    for (int r2 : {channelToRecord[2], channelToRecord[6]})
        std::memcpy(expected.outputs[r2].filters, r.filters, sizeof r.filters);
    // Comparing the whole set also catches a write to crossovers, to other records or to anything
    // else beside the filters.
    EXPECT_EQ(std::memcmp(&set, &expected, sizeof set), 0);
    // Makes sure that the imported filters differ from the startup ones; otherwise the check above
    // would pass even if nothing had been applied.
    EXPECT_NE(std::memcmp(&set, &startup[2], sizeof set), 0);
}

TEST_F(ModelTest, ImportIntoTheSelectedChannelsKeepsTheBlockMirroringTheSet) {
    const FilterImportResult r = ImportFilterText(kIssueExample);
    ASSERT_TRUE(r.ok);
    Select({1, 6}); // list entries 1 and 6: records 3 and 2
    // A copy, not a reference: app->current() changes with the import, and a reference would
    // follow it.
    const ParameterSet before = app->current();
    const int callsBefore = curves.outputCalls;
    app->ImportOutputFilters(r.filters);

    ParameterSet expected = before;
    for (int rec : {3, 2})
        std::memcpy(expected.outputs[rec].filters, r.filters, sizeof r.filters);
    EXPECT_EQ(std::memcmp(&app->current(), &expected, sizeof expected), 0);
    const auto startup = StartupSets(0);
    // Starts at 1 because set 0 is the one being edited; the others must still hold their startup
    // bytes.
    for (int s = 1; s < kSetCount; ++s)
        EXPECT_EQ(std::memcmp(&app->sets()[s], &startup[s], sizeof startup[s]), 0);

    // The edited block must equal one built from the set from scratch, so an import that updates
    // the set but misses a record in the block fails here.
    const TargetBlock rebuilt = BuildTargetBlock(app->current(), app->generator());
    EXPECT_TRUE(SameBytes(app->block(), rebuilt)) << FirstDifference(app->block(), rebuilt);
    EXPECT_EQ(app->blockChanged(), 1);
    // Two records change, but the curve is drawn once.
    ASSERT_EQ(curves.outputCalls, callsBefore + 1);

    // The plotted curve is the response of the designed words of the filters that are on.
    const int shown = app->lastRecord();
    // Either record will do: both received the same filters, so the expected curve is the same.
    ASSERT_TRUE(shown == 3 || shown == 2);
    BilinearGenerator fresh;
    std::vector<BiquadCoefficients> chain;
    // Builds the expected chain from the imported filters. The example's third filter is off and
    // so are the default ones in slots 6 to 8, which leaves four designs.
    for (const FilterParams& f : r.filters) {
        if (f.bypass)
            continue;
        // Zeroed for each filter, so that no words of the previous design can remain in it.
        BiquadCoefficients c{};
        DesignEqFilter(fresh, f, c);
        chain.push_back(c);
    }
    ResponseCurve designed;
    ComputeResponse(chain, designed);
    for (std::size_t k = 0; k < kCurvePoints; ++k)
        ASSERT_DOUBLE_EQ(curves.last.gainDb[k], designed.gainDb[k]) << k;
    // And it shows the file's 63 Hz dip.
    const auto dip = std::min_element(designed.gainDb.begin(), designed.gainDb.begin() + 300);
    // The 120 Hz low shelf lifts the -3.5 dB cut at 63 Hz to roughly -1.6 dB, while the high shelf
    // pulls the treble down towards -2 dB. That is why the search covers just the first 300
    // points: over the whole curve the minimum could lie in the treble.
    EXPECT_NEAR(designed.frequencyHz[static_cast<std::size_t>(dip - designed.gainDb.begin())], 63.0, 3.0);
}

// A fit of one channel reaches that record alone; the selection stays as the user left it.
TEST_F(ModelTest, ImportIntoOneRecordLeavesTheSelectionAndTheOtherRecords) {
    const FilterImportResult r = ImportFilterText(kIssueExample);
    ASSERT_TRUE(r.ok);
    Select({1, 6}); // records 3 and 2
    const std::uint8_t selection = app->selectedChannels();
    const ParameterSet before = app->current();
    const int callsBefore = curves.outputCalls;
    // This overload takes a record number, not a list entry. Record 5 is deliberately outside the
    // selection, which holds records 3 and 2.
    app->ImportOutputFilters(5, r.filters);

    ParameterSet expected = before;
    std::memcpy(expected.outputs[5].filters, r.filters, sizeof r.filters);
    EXPECT_EQ(std::memcmp(&app->current(), &expected, sizeof expected), 0);
    EXPECT_EQ(app->selectedChannels(), selection);
    const TargetBlock rebuilt = BuildTargetBlock(app->current(), app->generator());
    EXPECT_TRUE(SameBytes(app->block(), rebuilt)) << FirstDifference(app->block(), rebuilt);
    EXPECT_EQ(app->blockChanged(), 1);
    EXPECT_EQ(curves.outputCalls, callsBefore + 1);
    // The last record moves to the import's target even though that record is not selected.
    EXPECT_EQ(app->lastRecord(), 5);
}

TEST_F(ModelTest, ImportWithNoChannelSelectedChangesNothing) {
    const FilterImportResult r = ImportFilterText(kIssueExample);
    ASSERT_TRUE(r.ok);
    app->SelectChannels(0);
    const ParameterSet before = app->current();
    // Has to be a copy; bound as a reference it would be compared with itself below.
    const TargetBlock block = app->block();
    app->ImportOutputFilters(r.filters);
    EXPECT_EQ(std::memcmp(&app->current(), &before, sizeof before), 0);
    EXPECT_TRUE(SameBytes(app->block(), block));
    // An import that reaches no record must not mark the block as changed either.
    EXPECT_EQ(app->blockChanged(), 0);
}

// A filter file is read whole when it is a regular file of at most 1 MiB; a FIFO
// is refused at once instead of waiting for a writer.
TEST(FilterText, FilterFilesAreReadOnlyAsRegularFilesOfAtMostOneMebibyte) {
    // The process id keeps test runs that go on at the same time out of each other's directory.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("sonalis-filter-file-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Pads the example with spaces to exactly `size` bytes; a size below the example's length
    // would cut it instead. The temporary stream is destroyed at the end of its statement, so the
    // file is written and closed before its path is returned. Binary mode keeps line ends from
    // altering the size.
    const auto write = [&](const char* name, std::size_t size) {
        std::string text(kIssueExample);
        text.resize(size, ' ');
        std::ofstream((dir / name).string(), std::ios::binary) << text;
        return (dir / name).string();
    };
    const std::string fits = write("fits.txt", kFilterTextMaxBytes);
    const FilterTextFile read = ReadFilterTextFile(fits);
    EXPECT_EQ(read.status, FilterTextFile::Ok);
    EXPECT_EQ(read.text.size(), kFilterTextMaxBytes);
    EXPECT_EQ(read.text.substr(0, std::strlen(kIssueExample)), kIssueExample);
    EXPECT_TRUE(ImportFilterText(read.text).ok);

    // One byte over the limit, next to the file of exactly the limit above, pins down the
    // boundary.
    EXPECT_EQ(ReadFilterTextFile(write("large.txt", kFilterTextMaxBytes + 1)).status,
              FilterTextFile::TooLarge);
    EXPECT_EQ(ReadFilterTextFile((dir / "missing.txt").string()).status, FilterTextFile::OpenFailed);
    EXPECT_EQ(ReadFilterTextFile(dir.string()).status, FilterTextFile::NotRegular);
    const std::string fifo = (dir / "fifo.txt").string();
    // Nothing ever opens this FIFO for writing, so a plain blocking open in the reader would hang
    // the test here instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const FilterTextFile fromFifo = ReadFilterTextFile(fifo);
    EXPECT_EQ(fromFifo.status, FilterTextFile::NotRegular);
    EXPECT_TRUE(fromFifo.text.empty());
    std::filesystem::remove_all(dir);
}

// Files full of junk lines: the first warnings are listed in line order, the
// rest only counted, so neither memory nor the warning box grows with them.
TEST(FilterTextWarnings, AreBoundedAndCountTheRest) {
    // The number in each line is meant to equal its line number in the finished text: junk(2, ...)
    // follows one filter line, and junk(1, ...) starts the text. The expected messages rely on
    // this.
    const auto junk = [](int from, int count) {
        std::string text;
        for (int i = from; i < from + count; ++i)
            text += "junk " + std::to_string(i) + "\n";
        return text;
    };
    const std::string limited = "Filter 1: ON PK Fc 100 Hz Gain 25 dB Q 1\n"; // warns: gain limited
    struct Case {
        const char* name;
        std::string text;
        // listed is the size of r.warnings, at most 20, and more is the count beyond it. With
        // 500000 junk lines and one limited gain there are 500001 warnings: 20 listed and 499981
        // counted.
        std::size_t listed, more;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        {"none", "Filter 1: ON PK Fc 100 Hz Gain 3 dB Q 1\n", 0, 0, nullptr, nullptr},
        {"exactly the listed number", junk(1, 19) + limited, 20, 0, "line 1: ignored (junk 1)",
         "line 20: gain 25 dB limited to 18.0 dB"},
        {"the filter's warning first", limited + junk(2, 500000), 20, 499981,
         "line 1: gain 25 dB limited to 18.0 dB", "and 499981 more warnings"},
        {"half a million junk lines, then the filter", junk(1, 500000) + limited, 20, 499981,
         "line 1: ignored (junk 1)", "and 499981 more warnings"},
        {"one more", junk(1, 20) + limited, 20, 1, "line 1: ignored (junk 1)", "and 1 more warning"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FilterImportResult r = ImportFilterText(c.text);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.warnings.size(), c.listed);
        EXPECT_EQ(r.moreWarnings, c.more);
        const std::vector<std::string> lines = WarningLines(r);
        // WarningLines adds one closing line with the count, and only when something was left out.
        EXPECT_EQ(lines.size(), c.listed + (c.more > 0 ? 1 : 0));
        // The row without warnings has no lines, and front() on an empty vector is undefined, so
        // it stops here.
        if (c.first == nullptr)
            continue;
        EXPECT_EQ(lines.front(), c.first);
        EXPECT_EQ(lines.back(), c.last);
        // The filter must be stored even when its own warning is among those merely counted, as
        // when it follows half a million junk lines.
        EXPECT_EQ(r.filters[0].frequency, 100);
    }
}
