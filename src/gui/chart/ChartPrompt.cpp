#include "chart/ChartPrompt.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QMessageBox>

#include <algorithm>

namespace {

class PlatformPrompt final : public IChartPrompt {
public:
    std::optional<QColor> ChooseColor(QWidget* parent, const QColor& initial) override {
        const QColor chosen = QColorDialog::getColor(initial, parent);
        if (!chosen.isValid())
            return std::nullopt;
        return chosen;
    }

    std::optional<CFontDescription> ChooseFont(QWidget* parent, const CFontDescription& initial) override {
        // The chooser works in points, as the description does.
        QFont start(initial.faceName);
        start.setPointSize(std::max(1, initial.size));
        start.setWeight(static_cast<QFont::Weight>(std::clamp(initial.weight, 1, 1000)));
        start.setItalic(initial.italic);
        start.setUnderline(initial.underline);
        start.setStrikeOut(initial.strikeOut);
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, start, parent);
        if (!ok)
            return std::nullopt;
        CFontDescription result;
        result.faceName = chosen.family();
        result.size = chosen.pointSize() > 0 ? chosen.pointSize() : initial.size;
        result.weight = chosen.weight();
        result.italic = chosen.italic();
        result.underline = chosen.underline();
        result.strikeOut = chosen.strikeOut();
        return result;
    }

    void ShowInvalid(QWidget* parent, const QString& message) override {
        QMessageBox::warning(parent, QString(), message);
    }
};

PlatformPrompt& Platform() {
    static PlatformPrompt prompt;
    return prompt;
}

IChartPrompt* g_prompt = nullptr;

} // namespace

IChartPrompt& ChartPrompt() {
    return g_prompt != nullptr ? *g_prompt : Platform();
}

void SetChartPrompt(IChartPrompt* prompt) {
    g_prompt = prompt;
}
