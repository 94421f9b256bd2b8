// Every control a page's binding table names exists in that page's layout, once,
// and is of the kind the row drives: the page base would silently skip a row
// whose control is missing, so a typo in an id table is caught here.
#include "ScriptedPrompt.h"
#include "pages/table/ProgramPages.h"
#include "ui/BindingPage.h"
#include "ui/MainFrame.h"
#include "ui/Prompt.h"
#include "ui/SonalisView.h"
#include "ui/TabCtrl.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

using K = ControlKind;

// How often `id` occurs in `layout`, and whether each time with one of `kinds`.
::testing::AssertionResult Present(const PageTemplate& layout, int id, std::initializer_list<K> kinds) {
    int found = 0;
    for (const ControlSpec& spec : layout.controls) {
        if (spec.id != id)
            continue;
        ++found;
        bool kindOk = false;
        for (K kind : kinds)
            kindOk = kindOk || spec.kind == kind;
        if (!kindOk)
            return ::testing::AssertionFailure()
                   << "id " << id << " has kind " << static_cast<int>(spec.kind);
    }
    if (found != 1)
        return ::testing::AssertionFailure() << "id " << id << " is in the layout " << found << " times";
    return ::testing::AssertionSuccess();
}

TEST(BoundIds, EveryBoundControlIsInItsPagesLayoutWithItsKind) {
    ScriptedPrompt prompt;
    sonalis::CSonalisApp app;
    const PageTable table = ProgramPages();
    CMainFrame frame(app, table);
    eqCTabCtrl* tabs = frame.view()->tabControl();
    int pages = 0;
    int rows = 0;
    for (int tab = 0; tab < tabs->pageCount(); ++tab) {
        const auto* page = dynamic_cast<const CBindingPage*>(tabs->page(tab));
        if (page == nullptr)
            continue;
        ++pages;
        const PageTemplate& layout = table[static_cast<std::size_t>(tab)].layout();
        SCOPED_TRACE(table[static_cast<std::size_t>(tab)].tabName);
        for (const ValueBinding& row : page->valueBindings()) {
            EXPECT_TRUE(row.sliderId != 0 || row.editId != 0);
            if (row.sliderId != 0) {
                EXPECT_TRUE(Present(layout, row.sliderId, {K::Slider}));
            }
            if (row.editId != 0) {
                EXPECT_TRUE(Present(layout, row.editId, {K::Edit, K::ColorEdit}));
            }
            EXPECT_TRUE(row.read && row.write);
            ++rows;
        }
        for (const ChoiceBinding& row : page->choiceBindings()) {
            EXPECT_TRUE(
                Present(layout, row.id, {K::CheckBox, K::SkinCheckBox, K::ComboList, K::ComboDropDown}));
            EXPECT_TRUE(row.read && row.write);
            ++rows;
        }
    }
    EXPECT_EQ(pages, 4);
    EXPECT_GT(rows, 0);
}

} // namespace
