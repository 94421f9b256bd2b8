/*
 * Shows the program's messages and choosers through one replaceable object and turns what the user
 * does into plain answers. Prompt() hands out the installed object, or a built-in QtPrompt while
 * none is installed, and SetPrompt() swaps it. In QtPrompt, message() pairs each button with an
 * answer and returns the one that belongs to the clicked button, while both file choosers run
 * through RunFileDialog() and ConfigureFileDialog(), which has QtFileFilters() translate the
 * filter text. LoggingPrompt opens no window and gives the answers of a closed box or a cancelled
 * chooser.
 */
#include "ui/Prompt.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// Returns a reference to the static pointer, so SetPrompt() assigns through the same function that
// Prompt() reads. The pointer owns nothing: an installed object must outlive its installation.
IPrompt*& Installed() {
    static IPrompt* installed = nullptr;
    return installed;
}

QString Caption(const QString& title) {
    return title.isEmpty() ? QString::fromUtf8(kPromptTitle) : title;
}

// A text taller than half the screen (a long list of warnings) scrolls
// inside the box, so the box and its buttons stay on the screen.
void ScrollLongText(QMessageBox& box) {
    // This is the name Qt itself gives the text label inside a message box. If the label or the
    // grid layout is not found, the box keeps its normal form.
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    const QScreen* screen = box.screen();
    if (label == nullptr || grid == nullptr || screen == nullptr)
        return;
    const int limit = screen->availableGeometry().height() / 2;
    // Without wrapping, the size hint measures the text with its own line breaks, and long lines
    // scroll sideways instead of adding height.
    label->setWordWrap(false);
    if (label->sizeHint().height() <= limit)
        return;
    // The grid cell must be read before removeWidget(), because the label has no index in the
    // layout afterwards. The scroll area then takes over the same cell and span.
    const int index = grid->indexOf(label);
    int row = 0, column = 0, rows = 1, columns = 1;
    grid->getItemPosition(index, &row, &column, &rows, &columns);
    grid->removeWidget(label);
    auto* scroll = new QScrollArea(&box);
    scroll->setObjectName(QStringLiteral("messageScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(label);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The width follows the text plus 24 pixels, up to half the screen. On a screen 1920 wide, a
    // label of 900 gives 924, while one of 1200 is held at 960 and scrolls sideways.
    scroll->setMinimumWidth(
        std::min(label->sizeHint().width() + 24, screen->availableGeometry().width() / 2));
    scroll->setFixedHeight(limit);
    grid->addWidget(scroll, row, column, rows, columns);
}

QMessageBox::Icon ToQtIcon(IPrompt::Icon icon) {
    switch (icon) {
    case IPrompt::Icon::Error:
        return QMessageBox::Critical;
    case IPrompt::Icon::Warning:
        return QMessageBox::Warning;
    case IPrompt::Icon::Information:
        return QMessageBox::Information;
    case IPrompt::Icon::Question:
        return QMessageBox::Question;
    case IPrompt::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QString DialogText(const QString& text) {
    QString shown = text;
    // Text with Windows line ends is reduced to plain newlines; a carriage return standing alone
    // is kept.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

// Runs one modal chooser over the active window. No value means cancelled or nothing selected,
// which openFile() and saveFile() turn into an empty string.
std::optional<QString> RunFileDialog(const IPrompt::FileDialog& spec, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(QApplication::activeWindow());
    ConfigureFileDialog(dialog, spec, mode);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

// The label of a verb box's action button.
const char* VerbOf(IPrompt::Buttons buttons) {
    // message() asks only for the five verb sets listed here, so the default is not reached from
    // there.
    switch (buttons) {
    case IPrompt::Buttons::ResetCancel:
        return "Reset";
    case IPrompt::Buttons::RevertCancel:
        return "Revert";
    case IPrompt::Buttons::AssignCancel:
        return "Assign";
    case IPrompt::Buttons::ImportCancel:
        return "Import";
    case IPrompt::Buttons::FlashCancel:
        return "Flash";
    default:
        return "OK";
    }
}

// Boxes whose first button loses work or risks the amplifier: Return presses Cancel.
bool ThrowsAway(IPrompt::Buttons buttons) {
    // A set listed here must add Cancel as its last button, because message() takes the last one
    // as the default. ImportCancel is not listed, so Return presses Import.
    return buttons == IPrompt::Buttons::OverwriteSaveAsCancel ||
           buttons == IPrompt::Buttons::SaveSaveAsCancel || buttons == IPrompt::Buttons::ResetCancel ||
           buttons == IPrompt::Buttons::RevertCancel || buttons == IPrompt::Buttons::AssignCancel ||
           buttons == IPrompt::Buttons::FlashCancel;
}

} // namespace

// Sets that have a Cancel answer share the default case. A new set without one needs its own case
// here, or closing its box would return an answer that none of its buttons gives.
IPrompt::Answer EscapeAnswer(IPrompt::Buttons buttons) {
    switch (buttons) {
    case IPrompt::Buttons::Ok:
        return IPrompt::Answer::Ok;
    case IPrompt::Buttons::YesNo:
        return IPrompt::Answer::No;
    default:
        return IPrompt::Answer::Cancel;
    }
}

IPrompt& Prompt() {
    static QtPrompt qtPrompt;
    IPrompt* installed = Installed();
    return installed ? *installed : qtPrompt;
}

// The result is null when the Qt implementation was in use, so passing it back to SetPrompt()
// restores the earlier state in either case.
IPrompt* SetPrompt(IPrompt* prompt) {
    IPrompt* previous = Installed();
    Installed() = prompt;
    return previous;
}

QStringList QtFileFilters(const QString& filter) {
    QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    // Descriptions and patterns alternate, so the loop steps by two and ignores a last part
    // without a partner. "A (*.a)|*.a||" splits into "A (*.a)", "*.a" and two empty parts; the
    // first pair gives a filter and the empty pair ends the loop.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            // "*.*" is every file on Windows; here it would leave out names without a dot.
            if (pattern == QStringLiteral("*.*"))
                pattern = QStringLiteral("*");
        }
        if (description.isEmpty() && patterns.isEmpty())
            break; // the closing "||"
        // A description without patterns is passed on unchanged, including any parentheses of its
        // own.
        if (patterns.isEmpty()) {
            result << description;
            continue;
        }
        // Qt takes the patterns from the shown text's last parentheses, split at spaces: a list
        // written there for Windows ("(*.txt;*.frd)") would be one pattern matching nothing.
        if (const qsizetype open = description.lastIndexOf(QLatin1Char('('));
            open >= 0 && description.endsWith(QLatin1Char(')')))
            description = description.left(open).trimmed();
        // The list is rebuilt from the pattern column: "Text|*.txt;*.frd" becomes "Text (*.txt
        // *.frd)", and with an empty description only the parentheses remain.
        const QString shown = QLatin1Char('(') + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
        result << (description.isEmpty() ? shown : description + QLatin1Char(' ') + shown);
    }
    return result;
}

void ConfigureFileDialog(QFileDialog& dialog, const IPrompt::FileDialog& spec, QFileDialog::AcceptMode mode) {
    dialog.setWindowTitle(spec.title);
    // An empty directory leaves the starting folder to Qt.
    if (!spec.directory.isEmpty())
        dialog.setDirectory(spec.directory);
    dialog.setAcceptMode(mode);
    // Opening requires a file that exists; saving must also accept a name that does not exist yet.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(QtFileFilters(spec.filter));
    dialog.setDefaultSuffix(spec.defaultExtension);
    dialog.setSizeGripEnabled(true);
    // Qt asks before overwriting unless told otherwise, so only the false case needs an option. As
    // overwritePrompt is false by default, a save dialog asks only when its caller sets it.
    if (mode == QFileDialog::AcceptSave && !spec.overwritePrompt)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
}

// Builds the box, runs it modally and maps the clicked button back to an answer. The order in
// which buttons are added matters, because the default button is taken from the front or back of
// the list.
IPrompt::Answer QtPrompt::message(Icon icon, const QString& text, Buttons buttons, const QString& title) {
    QMessageBox box(ToQtIcon(icon), Caption(title), DialogText(text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    // Each button with the answer it gives; the roles place them as the desktop does.
    std::vector<std::pair<QAbstractButton*, Answer>> answers;
    const auto standard = [&](QMessageBox::StandardButton button, Answer answer) {
        answers.emplace_back(box.addButton(button), answer);
    };
    const auto named = [&](const char* label, QMessageBox::ButtonRole role, Answer answer) {
        answers.emplace_back(box.addButton(QString::fromUtf8(label), role), answer);
    };
    // Each set must add at least one button, since front() and back() below need a list that is
    // not empty.
    switch (buttons) {
    case Buttons::Ok:
        standard(QMessageBox::Ok, Answer::Ok);
        break;
    case Buttons::OkCancel:
        standard(QMessageBox::Ok, Answer::Ok);
        standard(QMessageBox::Cancel, Answer::Cancel);
        break;
    case Buttons::YesNo:
        standard(QMessageBox::Yes, Answer::Yes);
        standard(QMessageBox::No, Answer::No);
        break;
    case Buttons::YesNoCancel:
        standard(QMessageBox::Yes, Answer::Yes);
        standard(QMessageBox::No, Answer::No);
        standard(QMessageBox::Cancel, Answer::Cancel);
        break;
    case Buttons::SaveDiscardCancel:
        standard(QMessageBox::Save, Answer::Save);
        standard(QMessageBox::Discard, Answer::Discard);
        standard(QMessageBox::Cancel, Answer::Cancel);
        break;
    case Buttons::OverwriteSaveAsCancel:
        named("Overwrite", QMessageBox::DestructiveRole, Answer::Overwrite);
        named("Save As...", QMessageBox::AcceptRole, Answer::SaveAs);
        standard(QMessageBox::Cancel, Answer::Cancel);
        break;
    case Buttons::SaveSaveAsCancel:
        named("Save", QMessageBox::DestructiveRole, Answer::Save);
        named("Save As...", QMessageBox::AcceptRole, Answer::SaveAs);
        standard(QMessageBox::Cancel, Answer::Cancel);
        break;
    case Buttons::RestoreDiscardCancel:
        named("Restore", QMessageBox::AcceptRole, Answer::Restore);
        standard(QMessageBox::Discard, Answer::Discard);
        // "Not Now" answers Cancel, the same as closing the box, so callers have one case for
        // both.
        named("Not Now", QMessageBox::RejectRole, Answer::Cancel);
        break;
    case Buttons::ResetCancel:
    case Buttons::RevertCancel:
    case Buttons::AssignCancel:
    case Buttons::ImportCancel:
    case Buttons::FlashCancel:
        named(VerbOf(buttons), QMessageBox::AcceptRole, Answer::Ok);
        standard(QMessageBox::Cancel, Answer::Cancel);
        break;
    }
    // The first button is the one Return presses, except where it would throw work away.
    if (ThrowsAway(buttons))
        box.setDefaultButton(qobject_cast<QPushButton*>(answers.back().first));
    else
        box.setDefaultButton(qobject_cast<QPushButton*>(answers.front().first));
    // This comes after the text is set and before exec(), so the box is already laid out with the
    // scroll area when it appears.
    ScrollLongText(box);
    box.exec();
    // The clicked button is compared by pointer, because the result of exec() is not a usable code
    // for buttons with custom labels.
    for (const auto& [button, answer] : answers)
        if (box.clickedButton() == button)
            return answer;
    // Closing the box with its close button or Esc counts as its escape answer.
    return EscapeAnswer(buttons);
}

QString QtPrompt::openFile(const FileDialog& dialog) {
    return RunFileDialog(dialog, QFileDialog::AcceptOpen).value_or(QString());
}

QString QtPrompt::saveFile(const FileDialog& dialog) {
    return RunFileDialog(dialog, QFileDialog::AcceptSave).value_or(QString());
}

std::optional<QColor> QtPrompt::chooseColor(const QColor& initial) {
    // Qt reports a cancelled colour dialog by returning an invalid colour.
    const QColor chosen = QColorDialog::getColor(initial, QApplication::activeWindow());
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
}

std::optional<QFont> QtPrompt::chooseFont(const QFont& initial) {
    bool ok = false;
    // When cancelled, getFont() still returns a usable font, the initial one, so only the flag
    // tells a choice from a cancel.
    const QFont chosen = QFontDialog::getFont(&ok, initial, QApplication::activeWindow());
    if (!ok)
        return std::nullopt;
    return chosen;
}

// ---- LoggingPrompt -------------------------------------------------------------------

IPrompt::Answer LoggingPrompt::message(Icon, const QString& text, Buttons buttons, const QString&) {
    // Line breaks become spaces so that each message takes one line of output; icon and title are
    // not printed.
    std::fprintf(stderr, "sonalis: %s\n",
                 qPrintable(DialogText(text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    return EscapeAnswer(buttons);
}

// An empty path is what a cancelled chooser returns, so callers need no separate case for runs
// without a person.
QString LoggingPrompt::openFile(const FileDialog&) {
    return {};
}

QString LoggingPrompt::saveFile(const FileDialog&) {
    return {};
}

std::optional<QColor> LoggingPrompt::chooseColor(const QColor&) {
    return std::nullopt;
}

std::optional<QFont> LoggingPrompt::chooseFont(const QFont&) {
    return std::nullopt;
}
