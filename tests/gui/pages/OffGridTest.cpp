// A set may hold values between the editor's steps (from a file or the command
// line). Opening it, showing it on every tab and switching sets shows the nearest
// step and stores nothing: the sets stay byte for byte as opened and the running
// block is BuildTargetBlock of the current set, until the user changes a control.
#include "PageDriver.h"

#include "ScriptedPrompt.h"
#include "app/Defaults.h"
#include "app/SettingsFile.h"
#include "pages/input/InputIds.h"
#include "pages/output/AudioRouterIds.h"
#include "pages/output/OutputEQIds.h"
#include "pages/output/OutputGroupIds.h"
#include "pages/table/ProgramPages.h"
#include "ui/MainFrame.h"
#include "ui/Prompt.h"
#include "ui/SonalisView.h"
#include "ui/TabCtrl.h"

#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>

namespace {

using sonalis::ParameterSet;

// Tabs of the program's page table.
constexpr int kInputTab = 0, kRouterTab = 1, kOutputTab = 2, kGroupTab = 3;
// The output page shows record 7 (list entry 0) at start; column 0 of the group page is record 2.
constexpr int kShownRecord = 7;
constexpr int kGroupRecord = sonalis::channelToRecord[0];

// One case of the table: edit puts a value that lies between two steps (or past an end) into a
// set, tab and editId name the control that displays it, and shown is the text that control must
// give.
struct OffGrid {
    const char* name;
    std::function<void(ParameterSet&)> edit;
    int tab;
    int editId;
    const char* shown; // the nearest step
};

// Rounding goes by the stored float, not by the decimal as written. 1.25f is exact, so the half
// rounds away from zero to 1.3; 0.15f lies a little above 0.15 and shows 0.2; 2.55f lies a little
// below 2.55 and shows 2.5. The detection level counts in steps of 10000, so 45000 is 4.5 steps
// and shows 5.
const OffGrid kCases[] = {
    {"band a quarter dB", [](ParameterSet& s) { s.inputEqBands[4].gain = 1.25f; }, kInputTab,
     InputId::kBands[4].edit, "1.3"},
    {"band just below 20 dB", [](ParameterSet& s) { s.inputEqBands[0].gain = 19.99f; }, kInputTab,
     InputId::kBands[0].edit, "20.0"},
    {"treble -0.04 dB",
     [](ParameterSet& s) { sonalis::InputFilter(s, sonalis::kInputEqBands + 2).gain = -0.04f; }, kInputTab,
     InputId::kTone[2].edit, "0.0"},
    {"input gain 3.33 dB", [](ParameterSet& s) { s.inputGain = 3.33f; }, kInputTab, InputId::GainEdit, "3.3"},
    {"gain detection between levels", [](ParameterSet& s) { s.gainDetectionLevel = 45000; }, kInputTab,
     InputId::GainDetectionEdit, "5"},
    {"filter gain 17.99 dB", [](ParameterSet& s) { s.outputs[kShownRecord].filters[2].gain = 17.99f; },
     kOutputTab, OutputEQId::kFilters[2].gainEdit, "18.0"},
    {"filter Q 2.345", [](ParameterSet& s) { s.outputs[kShownRecord].filters[5].quality = 2.345f; },
     kOutputTab, OutputEQId::kFilters[5].qualityEdit, "2.3"},
    {"volume 4.44 dB", [](ParameterSet& s) { s.outputs[kShownRecord].volume = 4.44f; }, kOutputTab,
     OutputEQId::VolumeEdit, "4.4"},
    {"channel delay 0.15 ms", [](ParameterSet& s) { s.outputs[kShownRecord].delay = 0.15f; }, kOutputTab,
     OutputEQId::DelayEdit, "0.2"},
    {"output gain -0.0 dB", [](ParameterSet& s) { s.outputs[kGroupRecord].outputGain = -0.0f; }, kGroupTab,
     OutputGroupId::kGain[0].edit, "0.0"},
    {"output gain 1.25 dB", [](ParameterSet& s) { s.outputs[kGroupRecord].outputGain = 1.25f; }, kGroupTab,
     OutputGroupId::kGain[0].edit, "1.3"},
    {"output delay 2.55 ms", [](ParameterSet& s) { s.outputs[kGroupRecord].outputDelay = 2.55f; }, kGroupTab,
     OutputGroupId::kDelay[0].msEdit, "2.5"},
    // Outside the ranges: shown at the end, kept as well.
    {"decoder gain below -30 dB", [](ParameterSet& s) { s.decoderGains[s.surroundMode][1] = -301; },
     kRouterTab, RouterId::kGains[1].edit, "-Inf."},
    {"turn-off delay past 150 ms", [](ParameterSet& s) { s.turnOffDelay = 160; }, kRouterTab,
     RouterId::TurnOffEdit, "150"},
};

class OffGridTest : public testing::TestWithParam<OffGrid> {};

TEST_P(OffGridTest, OpeningShowingAndSwitchingStoreNothing) {
    const OffGrid& c = GetParam();
    ScriptedPrompt prompt; // no box waits for a click
    sonalis::CSonalisApp app;
    CMainFrame frame(app, ProgramPages());
    frame.show();
    eqCTabCtrl* tabs = frame.view()->tabControl();

    // The start-up sets are the base, and file stays untouched after the edits below, so it serves
    // both as the content written to disk and as the reference for the later comparisons.
    const auto startup = sonalis::StartupSets(0);
    ParameterSet file[sonalis::kSetCount];
    std::copy(startup.begin(), startup.end(), file);
    // Both slots that the test shows get the value: slot 0 is selected at the end and slot 2 in
    // between. The edit must therefore read the same text after the switch.
    for (int slot : {0, 2})
        c.edit(file[slot]);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("offgrid.eqs"));
    ASSERT_TRUE(sonalis::WriteSettingsFile(path.toStdString(), file).ok());
    ASSERT_TRUE(frame.view()->OpenSettingsFile(path));

    // Comparing bytes is stricter than comparing floats: -0.0f equals 0.0f with ==, so only memcmp
    // notices when a page writes the displayed 0.0 back over a stored -0.0f.
    const auto unchanged = [&](const char* step) {
        SCOPED_TRACE(step);
        for (int s = 0; s < sonalis::kSetCount; ++s)
            EXPECT_EQ(std::memcmp(&file[s], &app.sets()[s], sizeof(ParameterSet)), 0) << "slot " << s;
        PageDriver driver(app, tabs->page(c.tab));
        EXPECT_EQ(driver.blockDifferences(), QString());
    };
    unchanged("opened");
    // This driver is kept for the whole test, so the text is read from the same page again after
    // the set has changed.
    PageDriver shown(app, tabs->page(c.tab));
    EXPECT_EQ(shown.text(c.editId), QString::fromUtf8(c.shown));
    for (int tab = 0; tab < tabs->pageCount(); ++tab)
        tabs->ShowPage(tab);
    unchanged("every tab shown");
    // Slots count from 0, so 2 is the third set.
    frame.view()->OnSetSelected(2);
    unchanged("switched to set 3");
    EXPECT_EQ(shown.text(c.editId), QString::fromUtf8(c.shown));
    frame.view()->OnSetSelected(0);
    // The loop above left the last tab in front; the case's own page is shown once more with the
    // first set back in place.
    tabs->ShowPage(c.tab);
    unchanged("switched back");
    // Showing values at the nearest step must not count as an edit, or the user would be asked to
    // save a file that was merely opened.
    EXPECT_FALSE(frame.view()->IsModified());
}

INSTANTIATE_TEST_SUITE_P(Pages, OffGridTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<OffGrid>& param) {
                             std::string name;
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, and the names must differ. "filter Q 2.345" becomes
                             // filter_Q_2_345. The cast is needed because isalnum is undefined for
                             // negative char values.
                             for (const char* p = param.param.name; *p != '\0'; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

} // namespace
