// Every value edit of every editing page, in the whole program: Return commits
// exactly as leaving the edit does, and after the commit the edit shows the value
// as stored (limited, read as the number rules say), while the running block stays
// BuildTargetBlock of the current set. New pages get these rules from the page
// base; this test finds their rows by itself.
#include "PageDriver.h"

#include "pages/table/ProgramPages.h"
#include "ui/BindingPage.h"
#include "ui/MainFrame.h"
#include "ui/Prompt.h"
#include "ui/SonalisView.h"
#include "ui/TabCtrl.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

struct Typed {
    const char* name;
    const char* text;
};
constexpr Typed kTyped[] = {
    {"letters", "abc"}, {"decimal comma", "1,5"}, {"huge", "99999"}, {"huge negative", "-99999"}, {"empty", ""},
};

TEST(PageEdits, ReturnCommitsLikeLeavingAndTheEditShowsWhatIsStored) {
    ScriptedPrompt prompt; // no box waits for a click
    sonalis::CSonalisApp app;
    CMainFrame frame(app, ProgramPages());
    frame.show();
    QApplication::setActiveWindow(&frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    eqCTabCtrl* tabs = frame.view()->tabControl();
    int checked = 0;
    for (int tab = 0; tab < tabs->pageCount(); ++tab) {
        auto* page = dynamic_cast<CBindingPage*>(tabs->page(tab));
        if (page == nullptr)
            continue;
        tabs->ShowPage(tab);
        PageDriver driver(app, page);
        for (const ValueBinding& row : page->valueBindings()) {
            QLineEdit* edit = driver.edit(row.editId);
            if (edit == nullptr || !row.read || !edit->isVisible() || !edit->isEnabled() || edit->isReadOnly())
                continue;
            for (const Typed& typed : kTyped) {
                // The same text committed both ways leaves the same set behind.
                sonalis::ParameterSet afterLeaving{};
                for (const bool byReturn : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "tab " << tab << ", edit " << row.editId << ", " << typed.name
                                                    << (byReturn ? ", Return" : ", leaving"));
                    if (byReturn)
                        driver.typeAndReturn(row.editId, QString::fromUtf8(typed.text));
                    else
                        driver.typeAndLeave(row.editId, QString::fromUtf8(typed.text));
                    const auto stored = static_cast<int>(
                        std::clamp<std::int64_t>(row.read(app.current()), row.minimum, row.maximum));
                    EXPECT_EQ(edit->text(), CBindingPage::PositionText(row, stored));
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
    EXPECT_GT(checked, 0);
}

} // namespace
