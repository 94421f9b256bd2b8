/*
 * Plays a queued script back to the program's prompt calls: a test fills the queues first, then
 * each call logs its request and takes the front value of its queue. Messages, colours and fonts
 * each have their own queue, while open and save choosers share one, so paths must be queued in
 * the order the choosers appear.
 */
#include "ScriptedPrompt.h"

#include <utility>

ScriptedPrompt::ScriptedPrompt() : previous_(SetPrompt(this)) {}

// Puts back what SetPrompt returned at construction, so overlapping instances must end in reverse
// order of creation.
ScriptedPrompt::~ScriptedPrompt() {
    SetPrompt(previous_);
}

ScriptedPrompt& ScriptedPrompt::answer(Answer answer) {
    answers_.push_back(answer);
    return *this;
}

ScriptedPrompt& ScriptedPrompt::path(const QString& path) {
    paths_.push_back(path);
    return *this;
}

ScriptedPrompt& ScriptedPrompt::color(std::optional<QColor> color) {
    colors_.push_back(std::move(color));
    return *this;
}

ScriptedPrompt& ScriptedPrompt::font(std::optional<QFont> font) {
    fonts_.push_back(std::move(font));
    return *this;
}

// Returns copies, which stay valid after clear() or further requests.
std::vector<ScriptedPrompt::Request> ScriptedPrompt::messages() const {
    std::vector<Request> result;
    for (const Request& request : requests_)
        if (request.kind == Kind::Message)
            result.push_back(request);
    return result;
}

// Drops unused scripted values along with the log; the prompt stays installed.
void ScriptedPrompt::clear() {
    requests_.clear();
    answers_.clear();
    paths_.clear();
    colors_.clear();
    fonts_.clear();
}

namespace {

// The next scripted value, or `fallback` when the script has run out.
template <typename T> T TakeNext(std::deque<T>& script, T fallback) {
    if (script.empty())
        return fallback;
    // Moved out first, because pop_front destroys the element.
    T next = std::move(script.front());
    script.pop_front();
    return next;
}

} // namespace

IPrompt::Answer ScriptedPrompt::message(Icon icon, const QString& text, Buttons buttons, const QString&) {
    requests_.push_back({Kind::Message, icon, text, buttons, {}});
    // A scripted answer is returned without checking it against the buttons offered.
    return TakeNext(answers_, EscapeAnswer(buttons));
}

QString ScriptedPrompt::openFile(const FileDialog& dialog) {
    requests_.push_back({Kind::OpenFile, Icon::None, {}, Buttons::Ok, dialog});
    return TakeNext(paths_, QString());
}

QString ScriptedPrompt::saveFile(const FileDialog& dialog) {
    requests_.push_back({Kind::SaveFile, Icon::None, {}, Buttons::Ok, dialog});
    return TakeNext(paths_, QString());
}

std::optional<QColor> ScriptedPrompt::chooseColor(const QColor&) {
    requests_.push_back({Kind::Color, Icon::None, {}, Buttons::Ok, {}});
    // A queued nullopt cancels like an empty queue but uses up a turn: nullopt then red cancels
    // the first chooser and gives red to the second.
    return TakeNext(colors_, std::optional<QColor>());
}

std::optional<QFont> ScriptedPrompt::chooseFont(const QFont&) {
    requests_.push_back({Kind::Font, Icon::None, {}, Buttons::Ok, {}});
    return TakeNext(fonts_, std::optional<QFont>());
}
