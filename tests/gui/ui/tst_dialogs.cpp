// The program's own message boxes as a person sees them: icon, button labels, which button
// Return presses, and what each button answers.
#include "ui/Prompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Filled by the timer callback in ShowAndPress while the box is open. The defaults stay when no
// message box is the active modal widget, so the label checks then fail.
struct SeenBox {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList labels;
    QString defaultLabel;
};

// Drops the '&' mnemonic marker so labels compare as they read on screen. Null gives an empty
// string, which covers a box without a default button.
QString Label(const QAbstractButton* button) {
    return button == nullptr ? QString() : button->text().remove(QLatin1Char('&'));
}

// Shows the box through the Qt prompt, notes what it shows and presses the button labelled `press`.
IPrompt::Answer ShowAndPress(IPrompt::Buttons buttons, const QString& press, SeenBox& seen) {
    // Queued before message() because that call blocks until the box is answered; the zero timer
    // fires from the event loop the box runs. The reference captures hold because this function is
    // still waiting in message() at that moment.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        seen.icon = box->icon();
        QAbstractButton* target = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            seen.labels << Label(button);
            if (Label(button) == press)
                target = button;
        }
        // Button order depends on the platform's style, so the labels are sorted here and in the
        // expected list.
        seen.labels.sort();
        seen.defaultLabel = Label(box->defaultButton());
        // A label that matches no button, such as "(none: Esc)", leaves target null and ends the
        // box through reject(), the same way Esc does.
        if (target != nullptr)
            target->click();
        else
            box->reject();
    });
    QtPrompt prompt;
    return prompt.message(IPrompt::Icon::Question, QStringLiteral("Reset all settings of Ch 3?"), buttons,
                          {});
}

struct VerbCase {
    IPrompt::Buttons buttons;
    const char* verb;
    // Return presses Cancel where the verb throws work away.
    const char* returnPresses;
};

} // namespace

TEST(ConfirmationBoxes, NameTheActionOnTheirButtonWithTheQuestionIcon) {
    const VerbCase cases[] = {
        {IPrompt::Buttons::ResetCancel, "Reset", "Cancel"},
        {IPrompt::Buttons::RevertCancel, "Revert", "Cancel"},
        {IPrompt::Buttons::AssignCancel, "Assign", "Cancel"},
        {IPrompt::Buttons::ImportCancel, "Import", "Import"},
        {IPrompt::Buttons::FlashCancel, "Flash", "Flash"},
    };
    for (const VerbCase& c : cases) {
        SCOPED_TRACE(c.verb);
        SeenBox seen;
        EXPECT_EQ(ShowAndPress(c.buttons, QString::fromUtf8(c.verb), seen), IPrompt::Answer::Ok);
        EXPECT_EQ(seen.icon, QMessageBox::Question);
        QStringList expected{QString::fromUtf8(c.verb), QStringLiteral("Cancel")};
        expected.sort();
        EXPECT_EQ(seen.labels, expected);
        EXPECT_EQ(seen.defaultLabel, QString::fromUtf8(c.returnPresses));

        SeenBox cancelled;
        EXPECT_EQ(ShowAndPress(c.buttons, QStringLiteral("Cancel"), cancelled), IPrompt::Answer::Cancel);
        SeenBox closed;
        EXPECT_EQ(ShowAndPress(c.buttons, QStringLiteral("(none: Esc)"), closed), IPrompt::Answer::Cancel);
        EXPECT_EQ(EscapeAnswer(c.buttons), IPrompt::Answer::Cancel);
    }
}
