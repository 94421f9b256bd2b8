#pragma once
// Every message box and file, colour or font chooser of the program goes
// through one small interface, so tests answer them without a person. The
// program installs the Qt implementation; tests install a ScriptedPrompt.
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <vector>

class IPrompt {
public:
    // The platform's stop icon is its error icon.
    enum class Icon { None, Error, Warning, Information, Question };
    static constexpr Icon Stop = Icon::Error;
    // The file ones ask: save the unsaved changes first; write over a file that changed on disk
    // (or choose another name); take back the copy an earlier run left. The verb ones confirm an
    // action with a button named after it and Cancel; the verb answers Ok.
    enum class Buttons {
        Ok,
        OkCancel,
        YesNo,
        YesNoCancel,
        SaveDiscardCancel,
        OverwriteSaveAsCancel,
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

// "A (*.a)|*.a|B|*.b;*.c||" -> {"A (*.a)", "B (*.b *.c)"}.
QStringList QtFileFilters(const QString& filter);

// Modal QMessageBox / QFileDialog / QColorDialog / QFontDialog.
class QtPrompt : public IPrompt {
public:
    Answer message(Icon icon, const QString& text, Buttons buttons, const QString& title) override;
    QString openFile(const FileDialog& dialog) override;
    QString saveFile(const FileDialog& dialog) override;
    std::optional<QColor> chooseColor(const QColor& initial) override;
    std::optional<QFont> chooseFont(const QFont& initial) override;
};

// Answers from a script and records every request, for tests. Installs itself
// while it lives. Without a scripted answer a message box answers Cancel when
// it has one (else Ok, No for Yes/No), and choosers are cancelled.
// What a box answers when it is closed without a button: Cancel where it has one, else the
// harmless choice (Ok, No).
IPrompt::Answer EscapeAnswer(IPrompt::Buttons buttons);

class ScriptedPrompt : public IPrompt {
public:
    enum class Kind { Message, OpenFile, SaveFile, Color, Font };
    struct Request {
        Kind kind;
        Icon icon = Icon::None;
        QString text;
        Buttons buttons = Buttons::Ok;
        FileDialog dialog;
    };

    ScriptedPrompt();
    ~ScriptedPrompt() override;
    ScriptedPrompt(const ScriptedPrompt&) = delete;
    ScriptedPrompt& operator=(const ScriptedPrompt&) = delete;

    ScriptedPrompt& answer(Answer answer);
    ScriptedPrompt& path(const QString& path); // the next file chooser's result (empty = cancel)
    ScriptedPrompt& color(std::optional<QColor> color);
    ScriptedPrompt& font(std::optional<QFont> font);

    const std::vector<Request>& requests() const { return requests_; }
    std::vector<Request> messages() const;
    void clear();

    Answer message(Icon icon, const QString& text, Buttons buttons, const QString& title) override;
    QString openFile(const FileDialog& dialog) override;
    QString saveFile(const FileDialog& dialog) override;
    std::optional<QColor> chooseColor(const QColor& initial) override;
    std::optional<QFont> chooseFont(const QFont& initial) override;

private:
    std::deque<Answer> answers_;
    std::deque<QString> paths_;
    std::deque<std::optional<QColor>> colors_;
    std::deque<std::optional<QFont>> fonts_;
    std::vector<Request> requests_;
    IPrompt* previous_ = nullptr;
};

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
