/*
 * Puts the chart's questions to the user through one replaceable object. ChartPrompt() consults
 * g_prompt at each call, so installing or removing a prompt takes effect from the next question
 * on. With none installed it returns a PlatformPrompt, which wraps Qt's modal dialogs and converts
 * fonts both ways with the two free functions.
 */
#include "chart/ChartPrompt.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QMessageBox>

#include <algorithm>

QFont PointSizedFont(const CFontDescription& description) {
    // The chooser works in points, as the description does.
    QFont font(description.faceName);
    // QFont rejects point sizes of zero or less, so a size of 0 is raised to 1.
    font.setPointSize(std::max(1, description.size));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(description.weight, 1, 1000)));
    font.setItalic(description.italic);
    font.setUnderline(description.underline);
    font.setStrikeOut(description.strikeOut);
    return font;
}

CFontDescription DescribePointSizedFont(const QFont& font, int fallbackSize) {
    CFontDescription result;
    result.faceName = font.family();
    // pointSize() is -1 for a font sized in pixels. ChooseFont passes the initial size as the
    // fallback, so 14 then stays 14.
    result.size = font.pointSize() > 0 ? font.pointSize() : fallbackSize;
    result.weight = font.weight();
    result.italic = font.italic();
    result.underline = font.underline();
    result.strikeOut = font.strikeOut();
    return result;
}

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
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, PointSizedFont(initial), parent);
        if (!ok)
            return std::nullopt;
        return DescribePointSizedFont(chosen, initial.size);
    }

    void ShowInvalid(QWidget* parent, const QString& message) override {
        QMessageBox::warning(parent, QString(), message);
    }
};

PlatformPrompt& Platform() {
    // Built on the first call that finds no installed prompt.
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
