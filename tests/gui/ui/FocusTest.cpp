// Keyboard focus on the real pages of the program: Tab visits every control
// of a page as a user reads it, row by row from the top, left to right.
#include "app/SonalisApp.h"
#include "ui/MainFrame.h"
#include "ui/SonalisView.h"
#include "ui/TabCtrl.h"
#include "ui/TabDialog.h"

#include "pages/table/ProgramPages.h"
#include "ui/Prompt.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The control of `page` that holds `widget` (an editable combo box's line edit stands for its box).
QWidget* ControlOf(QWidget* widget, const QWidget* page) {
    while (widget != nullptr && widget->parentWidget() != page)
        widget = widget->parentWidget();
    return widget;
}

bool Reachable(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled();
}

std::string Describe(const QWidget* w) {
    return (w->objectName().isEmpty() ? std::string(w->metaObject()->className())
                                      : w->objectName().toStdString()) +
           " at " + std::to_string(w->x()) + "," + std::to_string(w->y());
}

// Presses Tab from the first control of `page` until the focus leaves the page
// or comes round again; the controls visited, in order.
std::vector<QWidget*> TabThrough(QWidget* page, QWidget* first) {
    std::vector<QWidget*> visited;
    first->setFocus(Qt::TabFocusReason);
    for (int presses = 0; presses < 200; ++presses) {
        QWidget* focused = page->window()->focusWidget();
        QWidget* control = ControlOf(focused, page);
        if (control == nullptr || (!visited.empty() && control == visited.front()))
            break;
        if (visited.empty() || visited.back() != control)
            visited.push_back(control);
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    return visited;
}

// Controls share a row when they overlap vertically by half the shorter one's height.
bool SameRow(const QWidget* a, const QWidget* b) {
    const int overlap =
        std::min(a->geometry().bottom(), b->geometry().bottom()) - std::max(a->y(), b->y()) + 1;
    return 2 * overlap >= std::min(a->height(), b->height());
}

void ExpectReadingOrder(QWidget* page, const std::string& name) {
    std::vector<QWidget*> reachable;
    for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (Reachable(child))
            reachable.push_back(child);
    ASSERT_FALSE(reachable.empty()) << name;
    // Start where reading starts: the control nearest the top, then the left.
    QWidget* first = reachable.front();
    for (QWidget* w : reachable)
        if (w->y() < first->y() - first->height() / 2 || (SameRow(w, first) && w->x() < first->x()))
            first = w;
    const std::vector<QWidget*> visited = TabThrough(page, first);
    EXPECT_EQ(visited.size(), reachable.size()) << name << ": Tab misses controls of the page";
    // Never back up to a control wholly above; along a row of like controls, never to the left.
    for (std::size_t i = 1; i < visited.size(); ++i) {
        const QWidget* a = visited[i - 1];
        const QWidget* b = visited[i];
        EXPECT_GE(b->geometry().bottom(), a->y())
            << name << ": " << Describe(a) << " is followed by " << Describe(b) << ", above it";
        const bool alike = std::max(a->height(), b->height()) <= 2 * std::min(a->height(), b->height());
        if (alike && SameRow(a, b)) {
            EXPECT_GT(b->x(), a->x())
                << name << ": " << Describe(a) << " is followed by " << Describe(b) << ", left of it";
        }
    }
}

class TabOrder : public ::testing::Test {
protected:
    void SetUp() override {
        frame = std::make_unique<CMainFrame>(app, ProgramPages());
        frame->show();
        QApplication::setActiveWindow(frame.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }
    void TearDown() override { frame.reset(); }

    sonalis::CSonalisApp app;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(TabOrder, EveryPageRunsTopToBottomLeftToRight) {
    eqCTabCtrl* tabs = frame->view()->tabControl();
    for (int tab = 0; tab < tabs->pageCount(); ++tab) {
        tabs->ShowPage(tab);
        ExpectReadingOrder(tabs->page(tab), tabs->GetItemText(tab).toStdString());
    }
}

} // namespace
