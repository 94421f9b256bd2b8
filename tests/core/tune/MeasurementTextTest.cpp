// Measurement exports as room-measurement programs write them, and the faults
// they can carry: every refusal names its line and leaves no points behind.
#include "tune/Measurement.h"
#include "tune/Target.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

using namespace sonalis;

namespace {

// n data lines "f<sep>level[<sep>phase]" at 20 Hz * 2^(k/12), level 70 + k/10.
std::string Rows(int n, const std::string& sep, bool phase = false, bool decimalComma = false,
                 const std::string& end = "\n") {
    // A shorter call with the same separator, columns and line end gives a prefix of a longer one.
    // The cases below rely on this: Rows(12, s).substr(Rows(6, s).size()) is rows 6 to 11, which
    // lets them splice a line into the middle of otherwise good data.
    std::string out;
    for (int k = 0; k < n; ++k) {
        char line[96];
        // Three decimals are kept, so the second row reads 21.189 although 20 * 2^(1/12) is
        // 21.18926; the test's tolerance of 1e-3 allows for that.
        std::snprintf(line, sizeof line, "%.3f%s%.2f", 20.0 * std::exp2(k / 12.0), sep.c_str(),
                      70.0 + k / 10.0);
        std::string s = line;
        if (phase)
            s += sep + std::to_string(-10 * k);
        // The swap runs over the finished line, after the columns are joined, so it would also
        // change a point inside `sep`. A row with ";" becomes "20,000;70,00;0".
        if (decimalComma)
            for (std::size_t i = 0; i < s.size(); ++i)
                if (s[i] == '.')
                    s[i] = ',';
        out += s + end;
    }
    return out;
}

// One text and what must come of it. An accepted case is compared on `points`, `phase` and
// `warnings`, a refused one on `errorLine` and `errorPart` alone, so the other group is ignored.
struct TextCase {
    const char* name;
    std::string text;
    std::size_t points = 0; // accepted: this many points
    bool phase = false;     // with a phase column
    // Compared exactly, so the default of 0 demands that the text be read without any warning.
    std::size_t warnings = 0;
    int errorLine = -1; // >= 0: refused, naming this line (0: the text as a whole)
    std::string errorPart = {};
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a failing parameter,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class MeasurementText : public ::testing::TestWithParam<TextCase> {};

TEST_P(MeasurementText, ReadsWhatTheExportSays) {
    const TextCase& c = GetParam();
    const MeasurementImport r = ImportMeasurementText(c.text);
    // A refused text has no points, so this branch must return before the checks below, which
    // index the first two rows.
    if (c.errorLine >= 0) {
        ASSERT_FALSE(r.ok) << "accepted " << r.measurement.frequencyHz.size() << " points";
        EXPECT_EQ(r.errorLine, c.errorLine) << r.error;
        EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
        if (c.errorLine > 0) {
            EXPECT_EQ(r.error.rfind("line " + std::to_string(c.errorLine), 0), 0u) << r.error;
        }
        // Both columns are checked, so rows read before the fault cannot remain in either of them.
        EXPECT_TRUE(r.measurement.empty());
        EXPECT_TRUE(r.measurement.levelDb.empty());
        return;
    }
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.measurement.frequencyHz.size(), c.points);
    EXPECT_EQ(r.measurement.levelDb.size(), c.points);
    EXPECT_EQ(r.measurement.phaseDeg.size(), c.phase ? c.points : 0u);
    EXPECT_EQ(r.warnings.size(), c.warnings);
    // The first row is always 20 Hz at 70 dB, the second 2^(1/12) above it.
    EXPECT_NEAR(r.measurement.frequencyHz[0], 20.0, 1e-9);
    EXPECT_NEAR(r.measurement.levelDb[0], 70.0, 1e-9);
    // The second row is checked as well because several cases splice or skip lines right around
    // it, and a row lost or kept wrongly there would shift it.
    EXPECT_NEAR(r.measurement.frequencyHz[1], 21.189, 1e-3);
    EXPECT_NEAR(r.measurement.levelDb[1], 70.1, 1e-9);
    if (c.phase) {
        EXPECT_NEAR(r.measurement.phaseDeg[1], -10.0, 1e-9);
    }
}

const std::string kRewHeader = "* Measurement data measured by a room-measurement program\n"
                               "* Source: Umik-1, Serial no: 000-0000\n"
                               "* Format: 1/48 octave smoothing\n"
                               "* Freq(Hz) SPL(dB) Phase(degrees)\n";

INSTANTIATE_TEST_SUITE_P(
    Exports, MeasurementText,
    ::testing::Values(
        TextCase{"StarHeaderAndPhase", kRewHeader + Rows(20, " ", true), 20, true},
        TextCase{"HashComments",
                 "# exported\n" + Rows(6, "\t") + "# middle comment\n" +
                     Rows(12, "\t").substr(Rows(6, "\t").size()),
                 12},
        TextCase{"Tabs", Rows(12, "\t"), 12}, TextCase{"CommaSeparated", Rows(12, ","), 12},
        TextCase{"CommaAndBlank", Rows(12, ", ", true), 12, true},
        TextCase{"SemicolonsWithDecimalCommas", Rows(12, ";", true, true), 12, true},
        TextCase{"SemicolonsWithPoints", Rows(12, ";"), 12},
        TextCase{"SemicolonAtLineEnd", Rows(12, ";", false, true, ";\n"), 12},
        TextCase{"CrLf", kRewHeader + Rows(12, " ", false, false, "\r\n"), 12},
        TextCase{"LoneCr", Rows(12, " ", false, false, "\r"), 12},
        TextCase{"ByteOrderMark", "\xEF\xBB\xBF" + kRewHeader + Rows(12, " "), 12},
        TextCase{"WordHeaderLine", "Frequency [Hz]\tMagnitude [dB]\n" + Rows(12, "\t"), 12},
        TextCase{"BlankLinesAndIndent", "\n  \n" + Rows(12, "   ") + "\n\n", 12},
        TextCase{"ExponentsAndPlus", "2.0e+01 +7.0E1\n" + Rows(12, " ").substr(Rows(1, " ").size()), 12},
        TextCase{"DcBinAndMinusInfSkipped",
                 "0 -120\n" + Rows(2, " ") + "30 -inf\n" + Rows(12, " ").substr(Rows(2, " ").size()), 12,
                 false, 1},
        TextCase{"Unsorted", Rows(12, " ") + "30 70\n", 0, false, 0, 13, "ascend"},
        TextCase{"RepeatedFrequency", Rows(2, " ") + Rows(12, " ").substr(Rows(1, " ").size()), 0, false, 0,
                 3, "ascend"},
        TextCase{"TooFewPoints", kRewHeader + Rows(9, " "), 0, false, 0, 13, "only 9 usable points"},
        TextCase{"NoDataAtAll", kRewHeader, 0, false, 0, 0, "no measurement data"},
        TextCase{"EmptyText", "", 0, false, 0, 0, "no measurement data"},
        TextCase{"HugeLevel", Rows(5, " ") + "1000 1e300\n" + Rows(12, " "), 0, false, 0, 6, "out of range"},
        TextCase{"BeyondDouble", Rows(5, " ") + "1000 1e400\n", 0, false, 0, 6, "out of range"},
        TextCase{"HugeFrequency", Rows(11, " ") + "5e9 70\n", 0, false, 0, 12, "out of range"},
        TextCase{"NegativeFrequency", "-20 70\n" + Rows(12, " "), 0, false, 0, 1, "out of range"},
        TextCase{"WordInTheData", Rows(4, " ") + "100 loud\n" + Rows(12, " "), 0, false, 0, 5,
                 "\"loud\" is not a number"},
        TextCase{"OneColumn", Rows(4, " ") + "1000\n", 0, false, 0, 5, "expected frequency"},
        TextCase{"FourColumns", Rows(4, " ") + "1000 70 10 5\n", 0, false, 0, 5, "expected frequency"},
        TextCase{"DecimalCommaWithoutSemicolons", "20,5 70,1\n" + Rows(12, " "), 0, false, 0, 1,
                 "expected frequency"},
        TextCase{"PhaseColumnComesAndGoes", Rows(4, " ", true) + "1000 70\n", 0, false, 0, 5,
                 "2 columns where line 1"},
        TextCase{"SeparatorsChange", Rows(4, ";") + Rows(12, " ").substr(Rows(4, " ").size()), 0, false, 0, 5,
                 "separators"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(MeasurementFile, ReadsWithTheFilterFilesChecks) {
    // The process id keeps test processes running at the same time out of each other's directory.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("sonalis-measurement-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The stream is a temporary, destroyed at the end of its statement, so the text is flushed and
    // the file closed before the path is handed to the reader.
    auto write = [&](const char* name, const std::string& text) {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    };
    const MeasurementImport good = ReadMeasurementFile(write("good.txt", Rows(12, " ")));
    EXPECT_TRUE(good.ok) << good.error;
    EXPECT_EQ(good.measurement.frequencyHz.size(), 12u);

    // One byte over the limit, the smallest size that must be refused. The error has to speak of
    // the size, since a text of nothing but '#' would be refused for having no data as well.
    const MeasurementImport large =
        ReadMeasurementFile(write("large.txt", std::string(kMeasurementMaxBytes + 1, '#')));
    EXPECT_FALSE(large.ok);
    EXPECT_NE(large.error.find("1 MiB"), std::string::npos) << large.error;

    // Nothing ever writes to this FIFO. A plain blocking open for reading would wait for a writer
    // and hang the test, so the reader has to turn it down without waiting.
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO, a directory and a missing file must all be reported the same way, with no points
    // returned.
    for (const std::string& path : {fifo, dir.string(), (dir / "missing.txt").string()}) {
        const MeasurementImport r = ReadMeasurementFile(path);
        EXPECT_FALSE(r.ok) << path;
        EXPECT_NE(r.error.find("cannot open"), std::string::npos) << r.error;
        EXPECT_TRUE(r.measurement.empty());
    }
    std::filesystem::remove_all(dir);
}

TEST(MeasurementLevels, InterpolateOverLogFrequencyAndHoldTheEnds) {
    Measurement m;
    m.frequencyHz = {100, 200, 400};
    m.levelDb = {60, 66, 63};
    // 141.42 Hz is 100 * sqrt(2), half an octave above 100 Hz, so it gets the midpoint of 60 and
    // 66, which is 63; interpolation over linear frequency would give about 62.5. 300 Hz lies
    // log2(1.5) = 0.585 octave above 200 Hz on a slope of -3 dB per octave, giving 64.245. 50 and
    // 800 Hz lie outside the points and take the end levels.
    const std::vector<double> hz = {50, 100, 141.42135623730951, 200, 300, 400, 800};
    const std::vector<double> at = LevelsAt(m, hz);
    const double expected[] = {60, 60, 63, 66, 66 - 3 * std::log2(1.5), 63, 63};
    for (std::size_t i = 0; i < hz.size(); ++i)
        EXPECT_NEAR(at[i], expected[i], 1e-9) << hz[i];
    EXPECT_NEAR(LevelAt(m, 141.42135623730951), 63.0, 1e-9);
}

// The phase is interpolated unwrapped: between 170 and -170 degrees lies 180, not 0.
TEST(MeasurementLevels, PhaseInterpolatesAcrossTheWrap) {
    Measurement m;
    m.frequencyHz = {100, 200, 400};
    m.levelDb = {0, 0, 0};
    m.phaseDeg = {170, -170, -150};
    const std::vector<double> hz = {50, 141.42135623730951, 200, 282.842712474619, 800};
    const std::vector<double> at = PhasesAt(m, hz);
    // From 170 to -170 the short way is +20 degrees, so half an octave along is 180. From -170 to
    // -150 the midpoint is -160, and the ends are held.
    const double expected[] = {170, 180, -170, -160, -150};
    ASSERT_EQ(at.size(), hz.size());
    // The remainder compares angles modulo 360, so a result just past the wrap still counts as
    // close. The loop after it then pins down the range itself: 180 is allowed and -180 is not.
    for (std::size_t i = 0; i < hz.size(); ++i)
        EXPECT_NEAR(std::fabs(std::remainder(at[i] - expected[i], 360.0)), 0.0, 1e-9) << hz[i];
    for (double v : at)
        EXPECT_TRUE(v > -180.0 && v <= 180.0) << v;
    m.phaseDeg.clear(); // no phase column: no phase
    EXPECT_TRUE(PhasesAt(m, hz).empty());
}

TEST(MeasurementLevels, SmoothingAveragesOverTheOctaveFraction) {
    // Points every 1/24 octave; a single 12 dB spike.
    std::vector<double> hz, db;
    // 97 points span four octaves, with the spike at the middle index 48, far enough from both
    // ends that no window checked here is cut short.
    for (int k = 0; k < 97; ++k) {
        hz.push_back(100.0 * std::exp2(k / 24.0));
        db.push_back(k == 48 ? 12.0 : 0.0);
    }
    EXPECT_EQ(SmoothLevels(hz, db, 0), db);
    // 1/3 octave: +-1/6 octave holds the spike and 4 neighbours each side.
    const std::vector<double> third = SmoothLevels(hz, db, 3);
    // The window of nine points holds one 12 dB value, so the mean is 12 / 9 = 1.333 dB. Index 44
    // is four steps from the spike and still reaches it; index 43 is five steps away and must not.
    EXPECT_NEAR(third[48], 12.0 / 9.0, 1e-9);
    EXPECT_NEAR(third[44], 12.0 / 9.0, 1e-9);
    EXPECT_NEAR(third[43], 0.0, 1e-12);
    // 1/48 octave: the window is narrower than the spacing.
    EXPECT_EQ(SmoothLevels(hz, db, 48), db);
}

TEST(Targets, HouseCurveAndFileShapesPlacedAtTheMeasurementsLevel) {
    const std::vector<double> hz = {20, 80, 1000, 10000};
    TargetCurve house;
    house.kind = TargetCurve::Kind::House;
    house.lowRiseDb = 8;
    house.lowCornerHz = 80;
    house.highTiltDbPerDecade = -2;
    house.highCornerHz = 1000;
    const std::vector<double> shape = TargetShape(house, hz);
    // The low rise follows 8 / (1 + (f / 80)^2): 7.53 dB at 20 Hz and half the rise, 4 dB, at the
    // corner. The tilt adds nothing at 1000 Hz, and -2 dB at 10000 Hz, one decade above its
    // corner.
    EXPECT_NEAR(shape[0], 8.0 / (1.0 + 1.0 / 16.0), 1e-9);
    EXPECT_NEAR(shape[1], 4.0, 1e-9);
    EXPECT_NEAR(shape[2], 8.0 / (1.0 + 12.5 * 12.5), 1e-9);
    EXPECT_NEAR(shape[3], 8.0 / (1.0 + 125.0 * 125.0) - 2.0, 1e-9);

    Measurement flat85;
    flat85.frequencyHz = {20, 20000};
    flat85.levelDb = {85, 85};
    TargetCurve file;
    file.kind = TargetCurve::Kind::File;
    file.file.frequencyHz = {100, 1000};
    file.file.levelDb = {3, -3};
    // The file's line 3 - 6 log10(f / 100) moved so that its mean over the band's grid is 85 dB.
    double mean = 0;
    const std::vector<double> grid = BandGrid(100, 1000);
    for (double f : grid)
        mean += 3.0 - 6.0 * std::log10(f / 100.0);
    // The grid's last step is shorter than the others, so the top end weighs slightly more and the
    // mean is about -0.01 dB instead of 0. The offset is therefore near 85.01, within the 0.02
    // allowed below.
    const double offset = 85.0 - mean / static_cast<double>(grid.size());
    const std::vector<double> placed =
        PlacedTarget(file, flat85, 100, 1000, std::vector<double>{50, 100, 1000, 2000});
    // 50 and 2000 Hz lie outside the file's points and keep the levels of its ends, moved by the
    // same offset.
    EXPECT_NEAR(placed[0], 3.0 + offset, 1e-9);
    EXPECT_NEAR(placed[1], 3.0 + offset, 1e-9);
    EXPECT_NEAR(placed[2], -3.0 + offset, 1e-9);
    EXPECT_NEAR(placed[3], -3.0 + offset, 1e-9);
    EXPECT_NEAR(offset, 85.0, 0.02); // nearly centred: the ramp is symmetric over the band
    // A default curve has no shape of its own, so only the measurement's level is left, even at
    // 1000 Hz, outside the band of 40 to 400 Hz.
    EXPECT_NEAR(PlacedTarget({}, flat85, 40, 400, std::vector<double>{1000})[0], 85.0, 1e-9);
}

TEST(Targets, BandGridIsOneFortyEighthOctave) {
    const std::vector<double> grid = BandGrid(40, 400);
    // Whole steps 0 to 159 give 160 points, the last near 397.4 Hz, and 400 Hz is added as the
    // 161st.
    ASSERT_EQ(grid.size(), 161u); // 48 * log2(10) = 159.4 steps, and the top
    EXPECT_EQ(grid.front(), 40.0);
    EXPECT_EQ(grid.back(), 400.0);
    // The loop stops before the last point, because the step up to the band's top is only a part
    // of 1/48 octave.
    for (std::size_t k = 1; k + 1 < grid.size(); ++k)
        EXPECT_NEAR(grid[k] / grid[k - 1], std::exp2(1.0 / 48.0), 1e-12);
}

} // namespace
