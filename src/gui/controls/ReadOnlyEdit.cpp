/*
 * Keeps two chosen colours and writes them into the widget's palette whenever one of them changes.
 */
#include "controls/ReadOnlyEdit.h"

CReadOnlyEdit::CReadOnlyEdit(QWidget* parent)
    : QLineEdit(parent), m_textColor(QColor::fromRgb(kDefaultText)),
      m_backgroundColor(QColor::fromRgb(kDefaultBackground)) {
    // Needed here because the setters return early for an unchanged colour, so setting a default
    // colour again would never bring it into the palette.
    applyColors();
}

void CReadOnlyEdit::SetTextColor(const QColor& color) {
    if (color == m_textColor)
        return;
    m_textColor = color;
    applyColors();
}

void CReadOnlyEdit::SetBackgroundColor(const QColor& color) {
    if (color == m_backgroundColor)
        return;
    m_backgroundColor = color;
    applyColors();
}

void CReadOnlyEdit::applyColors() {
    // Starting from the current palette keeps the roles not set below.
    QPalette colours = palette();
    // All groups, so a disabled or read-only read-out keeps its colours.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Text, m_textColor);
        colours.setColor(group, QPalette::Base, m_backgroundColor);
        colours.setColor(group, QPalette::Window, m_backgroundColor);
    }
    setPalette(colours);
    update();
}
