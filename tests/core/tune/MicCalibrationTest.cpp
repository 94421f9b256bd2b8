// Microphone calibration files as their makers write them.
#include "tune/MicCalibration.h"

#include <gtest/gtest.h>

#include <string>

namespace sonalis {
namespace {

// Twelve rows from 20 to 240 Hz with levels rising by 0.1 dB. std::to_string prints six decimals,
// so row 3 is written as 0.300000 and reads back as exactly the 0.3 expected below.
std::string Points(bool phase) {
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += std::to_string(20 * (i + 1)) + " " + std::to_string(i * 0.1) + (phase ? " -3.5" : "") + "\n";
    return text;
}

// `sensitivity` and `phase` are compared only when `ok` is true, and `error`, a part of the
// message, only when it is false.
struct Case {
    const char* name;
    std::string text;
    bool ok;
    std::optional<double> sensitivity;
    bool phase;
    const char* error;
};

TEST(MicCalibration, ReadsCurveAndSensitivityInTheMakersForms) {
    // "*1000Hz" gives a sensitivity only when a number follows; with a word after it the line is a
    // plain comment. The descending case adds 100 Hz after the last row at 240 Hz.
    const Case cases[] = {
        {"sens factor header", "\"Sens Factor =-0.5dB, SERNO: 7001234\"\n" + Points(false), true, -0.5, false,
         ""},
        {"frequency header", "*1000Hz -38.6\n" + Points(true), true, -38.6, true, ""},
        {"no sensitivity", "* a comment\nFreq(Hz) dB\n" + Points(false), true, std::nullopt, false, ""},
        {"comment starting with a frequency", "*1000Hz reference\n" + Points(false), true, std::nullopt,
         false, ""},
        {"CRLF", "Sens Factor = +1.25 dB\r\n" + Points(false), true, 1.25, false, ""},
        {"sensitivity not a number", "Sens Factor =abc\n" + Points(false), false, std::nullopt, false,
         "line 1: the sensitivity"},
        {"two sensitivities", "*1000Hz -38.6\nSens Factor =-0.5dB\n" + Points(false), false, std::nullopt,
         false, "line 2: a second sensitivity"},
        {"absurd sensitivity", "Sens Factor =900dB\n" + Points(false), false, std::nullopt, false, "line 1"},
        {"too few points", "20 0\n30 0\n", false, std::nullopt, false, "usable points"},
        {"descending", "Sens Factor =0\n" + Points(false) + "100 0\n", false, std::nullopt, false, "ascend"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MicCalibrationImport r = ImportMicCalibration(c.text);
        ASSERT_EQ(r.ok, c.ok) << r.error;
        // After a refusal neither the curve nor the sensitivity may be left over, even where a
        // valid sensitivity was read before the fault, as in the descending case.
        if (!c.ok) {
            EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
            EXPECT_TRUE(r.calibration.curve.empty());
            EXPECT_FALSE(r.calibration.sensitivityDb);
            continue;
        }
        EXPECT_EQ(r.calibration.sensitivityDb, c.sensitivity);
        EXPECT_EQ(r.calibration.curve.frequencyHz.size(), 12u);
        EXPECT_DOUBLE_EQ(r.calibration.curve.levelDb[3], 0.3);
        EXPECT_EQ(r.calibration.curve.phaseDeg.empty(), !c.phase);
    }
}

TEST(MicCalibration, FileThatCannotBeReadIsRefused) {
    // The message must name the calibration file, so that the user can tell which of the files
    // could not be read.
    const MicCalibrationImport r = ReadMicCalibrationFile("/nonexistent/umik.txt");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("cannot read the calibration file"), std::string::npos);
}

} // namespace
} // namespace sonalis
