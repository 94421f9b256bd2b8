// Every value edit of every editing page, in the whole program, takes typed text
// through the one number reader: a decimal point or comma, an optional sign,
// rounded to the control's step and limited to its range; "-inf" where the
// control has a floor text; anything else leaves the stored value and shows it.
// Return commits exactly as leaving the edit does, and the running block stays
// BuildTargetBlock of the current set. New pages get these rules from the page
// base; this test finds their rows by itself.
#include "PageDriver.h"

#include "ScriptedPrompt.h"
#include "pages/input/InputIds.h"
#include "pages/output/OutputEQIds.h"
#include "pages/table/ProgramPages.h"
#include "ui/BindingPage.h"
#include "ui/MainFrame.h"
#include "ui/Prompt.h"
#include "ui/SonalisView.h"
#include "ui/TabCtrl.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <regex>
#include <string>

namespace {

constexpr const char* kTyped[] = {
    "1,5",  "-2.36", "2.34", "1.25", " +7 ", ".5",    "-0.04", "99999", "-99999", "12",
    "-inf", "-Inf.", "-INF", "",     "abc",  "12 dB", "1e9",   "1.2.3", "--3",    "+",
};

// What a text should store, worked out apart from the program's reader: a pattern for
// the number, the C library for its value, rounding half away from zero to the step.
std::optional<double> Expected(const std::string& text, const ValueBinding& row) {
    const sonalis::ValueRange& range = row.range;
    static const std::regex inf(R"(\s*-inf\.?\s*)", std::regex::icase);
    if (row.floorText != nullptr &&
        (std::regex_match(text, inf) || strcasecmp(text.c_str(), row.floorText) == 0))
        return range.minimum;
    static const std::regex number(R"(\s*[+-]?(\d+([.,]\d*)?|[.,]\d+)\s*)");
    if (!std::regex_match(text, number))
        return std::nullopt;
    std::string dotted = text;
    for (char& c : dotted)
        if (c == ',')
            c = '.';
    const double value = std::strtod(dotted.c_str(), nullptr);
    const double perStep = range.step < 1.0 ? 10.0 : 1.0 / range.step;
    double steps = std::round(value * perStep);
    steps =
        std::fmin(std::fmax(steps, std::round(range.minimum * perStep)), std::round(range.maximum * perStep));
    return steps == 0.0 ? 0.0 : steps / perStep;
}

// Rows whose stored value also follows another control: a limit stays at or below PONE
// (and the expander limit below the lower one), the limiter's deactivate level below its activate level.
bool Coupled(int editId) {
    return editId == InputId::LowerLimitEdit || editId == InputId::ExpanderLimitEdit ||
           editId == OutputEQId::DeactivateLevelEdit;
}

TEST(PageEdits, EveryValueEditReadsTypedTextOneWay) {
    ScriptedPrompt prompt; // no box waits for a click
    sonalis::CSonalisApp app;
    CMainFrame frame(app, ProgramPages());
    frame.show();
    QApplication::setActiveWindow(&frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    eqCTabCtrl* tabs = frame.view()->tabControl();
    int checked = 0;
    int pages = 0;
    for (int tab = 0; tab < tabs->pageCount(); ++tab) {
        auto* page = dynamic_cast<CBindingPage*>(tabs->page(tab));
        if (page == nullptr)
            continue;
        ++pages;
        tabs->ShowPage(tab);
        PageDriver driver(app, page);
        for (const ValueBinding& row : page->valueBindings()) {
            QLineEdit* edit = driver.edit(row.editId);
            if (edit == nullptr || !row.read || !edit->isVisible() || !edit->isEnabled() ||
                edit->isReadOnly())
                continue;
            for (const char* typed : kTyped) {
                // The same text committed both ways leaves the same set behind.
                sonalis::ParameterSet afterLeaving{};
                for (const bool byReturn : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "tab " << tab << ", edit " << row.editId << ", \""
                                                    << typed << (byReturn ? "\", Return" : "\", leaving"));
                    const double before = row.read(app.current());
                    if (byReturn)
                        driver.typeAndReturn(row.editId, QString::fromUtf8(typed));
                    else
                        driver.typeAndLeave(row.editId, QString::fromUtf8(typed));
                    const double stored = row.read(app.current());
                    const std::optional<double> expected = Expected(typed, row);
                    if (!expected) {
                        EXPECT_EQ(stored, before); // not a number: nothing changes
                    } else if (!Coupled(row.editId)) {
                        EXPECT_NEAR(stored, *expected, 1e-4);
                    }
                    // The edit tells what is stored.
                    EXPECT_EQ(edit->text(), CBindingPage::ValueText(row, stored));
                    EXPECT_EQ(driver.blockDifferences(), QString());
                    if (!byReturn)
                        afterLeaving = app.current();
                    else
                        EXPECT_EQ(std::memcmp(&afterLeaving, &app.current(), sizeof afterLeaving), 0);
                    ++checked;
                }
            }
        }
    }
    EXPECT_EQ(pages, 4); // the four editing pages
    EXPECT_GT(checked, 0);
}

} // namespace
