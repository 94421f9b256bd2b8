#pragma once
// The prompt of the GUI tests: answers from a script and records every request.
// Installs itself while it lives. Without a scripted answer a message box takes
// its escape answer (Cancel where it has one, else Ok, No for Yes/No), and
// choosers are cancelled.
#include "ui/Prompt.h"

#include <deque>
#include <optional>
#include <vector>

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
