#pragma once
// How the chart's dialogs ask the user for a colour or a font and show a
// validation message. The default asks through the platform's choosers and
// message boxes; tests install their own answers.
#include "chart/ChartTypes.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

class QWidget;

class IChartPrompt {
public:
    virtual ~IChartPrompt() = default;
    // The chosen colour, or nothing when the user cancels.
    virtual std::optional<QColor> ChooseColor(QWidget* parent, const QColor& initial) = 0;
    // The chosen font (size in points), or nothing when the user cancels.
    virtual std::optional<CFontDescription> ChooseFont(QWidget* parent, const CFontDescription& initial) = 0;
    // A validation failure; the dialog stays open.
    virtual void ShowInvalid(QWidget* parent, const QString& message) = 0;
};

// A description as a point-sized font for the platform's font chooser, and a
// chosen font back as a description (keeping `fallbackSize` when the font has
// no point size).
QFont PointSizedFont(const CFontDescription& description);
CFontDescription DescribePointSizedFont(const QFont& font, int fallbackSize);

// The prompt in use. SetChartPrompt(nullptr) restores the platform's choosers;
// the caller keeps ownership of what it installs.
IChartPrompt& ChartPrompt();
void SetChartPrompt(IChartPrompt* prompt);
