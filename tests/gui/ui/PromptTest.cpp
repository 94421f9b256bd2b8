// The program's real message box with a long text: the text scrolls inside
// it and the box, buttons and all, stays on the screen.
#include "ui/Prompt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct Shown {
    bool found = false;
    bool scrolls = false;
    QRect frame;
};

// Shows `text` in the real box; inspects it once it is up, then presses its button.
Shown ShowAndInspect(const QString& text) {
    Shown shown;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible()) {
                shown.found = true;
                shown.scrolls = box->findChild<QScrollArea*>(QStringLiteral("messageScroll")) != nullptr;
                shown.frame = box->frameGeometry();
                box->button(QMessageBox::Ok)->click();
            }
    });
    QtPrompt prompt;
    EXPECT_EQ(prompt.message(IPrompt::Icon::Warning, text, IPrompt::Buttons::Ok, QString()),
              IPrompt::Answer::Ok);
    return shown;
}

} // namespace

TEST(MessageBox, ALongTextScrollsAndTheBoxStaysOnTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        int lines;
        bool scrolls;
    };
    for (const Case c : {Case{3, false}, Case{200, true}, Case{5000, true}}) {
        SCOPED_TRACE(c.lines);
        QStringList lines{QStringLiteral("The filters were imported with these warnings:")};
        for (int i = 1; i <= c.lines; ++i)
            lines << QStringLiteral("line %1: ignored (junk)").arg(i);
        const Shown shown = ShowAndInspect(lines.join(QStringLiteral("\r\n")));
        ASSERT_TRUE(shown.found);
        EXPECT_EQ(shown.scrolls, c.scrolls);
        EXPECT_LE(shown.frame.height(), screen.height());
    }
}
