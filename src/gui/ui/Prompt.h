#pragma once
// Every message box and file, colour or font chooser of the program goes
// through one small interface, so tests answer them without a person. The
// program installs the Qt implementation; tests install one of their own.
#include <QColor>
#include <QFileDialog>
#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class IPrompt {
public:
    // The platform's stop icon is its error icon.
    enum class Icon { None, Error, Warning, Information, Question };
    static constexpr Icon Stop = Icon::Error;
    // The file ones ask: save the unsaved changes first; write over a file that changed on disk
    // (or choose another name); save over a file whose tail the save drops (or choose another
    // name); take back the copy an earlier run left. The verb ones confirm an
    // action with a button named after it and Cancel; the verb answers Ok.
    enum class Buttons {
        Ok,
        OkCancel,
        YesNo,
        YesNoCancel,
        SaveDiscardCancel,
        OverwriteSaveAsCancel,
        SaveSaveAsCancel,
        RestoreDiscardCancel,
        ResetCancel,
        RevertCancel,
        AssignCancel,
        ImportCancel,
        FlashCancel
    };
    enum class Answer { Ok, Cancel, Yes, No, Save, Discard, Overwrite, SaveAs, Restore };

    // A file chooser. `filter` is written as pairs "Description|pattern;pattern|",
    // ending with "||" (for example "Sonalis settings files (*.eqs)|*.eqs||").
    struct FileDialog {
        QString title;
        QString filter;
        QString defaultExtension; // appended when the typed name has none
        bool overwritePrompt = false;
        QString directory;
    };

    virtual ~IPrompt() = default;
    virtual Answer message(Icon icon, const QString& text, Buttons buttons = Buttons::Ok,
                           const QString& title = QString()) = 0;
    // The chosen path; empty when cancelled.
    virtual QString openFile(const FileDialog& dialog) = 0;
    virtual QString saveFile(const FileDialog& dialog) = 0;
    virtual std::optional<QColor> chooseColor(const QColor& initial) = 0;
    virtual std::optional<QFont> chooseFont(const QFont& initial) = 0;
};

// The installed prompt (the Qt implementation unless one was installed).
IPrompt& Prompt();
// Installs `prompt` (null: back to the Qt implementation); returns the previous one.
IPrompt* SetPrompt(IPrompt* prompt);

// Caption of the program's message boxes.
inline constexpr const char* kPromptTitle = "Sonalis Aurivox";

// "A (*.a)|*.a|B (*.b;*.c)|*.b;*.c|All (*.*)|*.*||" -> {"A (*.a)", "B (*.b *.c)", "All (*)"}:
// the shown patterns are the pattern column's, as Qt reads them.
QStringList QtFileFilters(const QString& filter);
// A file dialog set up as the program's choosers are: title, folder, filters, default
// extension, the overwrite question of a save dialog.
void ConfigureFileDialog(QFileDialog& dialog, const IPrompt::FileDialog& spec, QFileDialog::AcceptMode mode);

// Modal QMessageBox / QFileDialog / QColorDialog / QFontDialog.
class QtPrompt : public IPrompt {
public:
    Answer message(Icon icon, const QString& text, Buttons buttons, const QString& title) override;
    QString openFile(const FileDialog& dialog) override;
    QString saveFile(const FileDialog& dialog) override;
    std::optional<QColor> chooseColor(const QColor& initial) override;
    std::optional<QFont> chooseFont(const QFont& initial) override;
};

// What a box answers when it is closed without a button: Cancel where it has one, else the
// harmless choice (Ok, No).
IPrompt::Answer EscapeAnswer(IPrompt::Buttons buttons);

// For runs without a person (screenshots): every message goes to the standard error
// output and takes its escape answer, every chooser is cancelled; nothing waits.
class LoggingPrompt : public IPrompt {
public:
    Answer message(Icon icon, const QString& text, Buttons buttons, const QString& title) override;
    QString openFile(const FileDialog& dialog) override;
    QString saveFile(const FileDialog& dialog) override;
    std::optional<QColor> chooseColor(const QColor& initial) override;
    std::optional<QFont> chooseFont(const QFont& initial) override;
};
