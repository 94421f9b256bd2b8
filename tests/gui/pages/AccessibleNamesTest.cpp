// Every control of every page that takes the keyboard focus has an accessible name, so a
// screen reader says what it is; a value's slider and edit share their row's name and say
// their range.
#include "ScriptedPrompt.h"
#include "pages/input/InputIds.h"
#include "pages/table/ProgramPages.h"
#include "ui/BindingPage.h"
#include "ui/MainFrame.h"
#include "ui/Prompt.h"
#include "ui/SonalisView.h"
#include "ui/TabCtrl.h"

#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

TEST(AccessibleNames, EveryFocusableControlOfEveryPageHasOne) {
    ScriptedPrompt prompt;
    sonalis::CSonalisApp app;
    CMainFrame frame(app, ProgramPages());
    eqCTabCtrl* tabs = frame.view()->tabControl();
    tabs->BuildAllPages();
    int named = 0;
    for (int tab = 0; tab < tabs->pageCount(); ++tab) {
        CTabDialog* page = tabs->page(tab);
        ASSERT_NE(page, nullptr);
        for (const QWidget* w : page->findChildren<QWidget*>()) {
            if (!(w->focusPolicy() & Qt::TabFocus) || w->isHidden())
                continue;
            EXPECT_FALSE(w->accessibleName().trimmed().isEmpty())
                << tabs->GetItemText(tab).toStdString() << ": " << w->metaObject()->className() << " "
                << w->objectName().toStdString() << " at " << w->x() << "," << w->y();
            ++named;
        }
        if (auto* bound = dynamic_cast<CBindingPage*>(page)) {
            for (const ValueBinding& row : bound->valueBindings()) {
                const QWidget* edit = page->control(row.editId);
                const QWidget* slider = row.sliderId != 0 ? page->control(row.sliderId) : nullptr;
                if (edit != nullptr && slider != nullptr) {
                    EXPECT_EQ(edit->accessibleName(), slider->accessibleName()) << row.editId;
                }
                if (edit != nullptr) {
                    EXPECT_TRUE(edit->accessibleDescription().startsWith("from ")) << row.editId;
                    EXPECT_EQ(edit->toolTip(), edit->accessibleName() + ": " + edit->accessibleDescription());
                }
            }
        }
    }
    EXPECT_GT(named, 100);
    // A row reads as the page shows it.
    const QWidget* gain = tabs->page(0)->control(InputId::GainEdit);
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->accessibleDescription(), "from -20.0 to 20.0");
    // The Clip Detection labels keep their own words; their tooltips say them in English.
    int translated = 0;
    for (const QLabel* label : tabs->page(4)->findChildren<QLabel*>())
        if (label->text() == "Vorne Links") {
            EXPECT_EQ(label->toolTip(), "Front left");
            ++translated;
        } else if (label->text() == "Kanal 3") {
            EXPECT_EQ(label->toolTip(), "Output channel 3");
            ++translated;
        }
    EXPECT_GE(translated, 2);
}
