/*
 * Keeps two colours and shows them through the widget's palette: each setter stores a changed
 * colour, then applyColors writes both.
 */
#include "controls/ReadOnlyEdit.h"

CReadOnlyEdit::CReadOnlyEdit(QWidget* parent)
    : QLineEdit(parent), textColor_(QColor::fromRgb(kDefaultText)),
      backgroundColor_(QColor::fromRgb(kDefaultBackground)) {
    // The setters ignore a colour equal to the stored one, so the defaults must reach the palette
    // here.
    applyColors();
}

void CReadOnlyEdit::SetTextColor(const QColor& color) {
    if (color == textColor_)
        return;
    textColor_ = color;
    applyColors();
}

void CReadOnlyEdit::SetBackgroundColor(const QColor& color) {
    if (color == backgroundColor_)
        return;
    backgroundColor_ = color;
    applyColors();
}

void CReadOnlyEdit::applyColors() {
    // Starting from the current palette keeps the other roles, such as the selection colours.
    QPalette colours = palette();
    // All groups, so a disabled or read-only read-out keeps its colours.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Text, textColor_);
        colours.setColor(group, QPalette::Base, backgroundColor_);
        colours.setColor(group, QPalette::Window, backgroundColor_);
    }
    setPalette(colours);
    update();
}
