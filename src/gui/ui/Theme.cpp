/*
 * Sets the application's style, palette, font and style sheet in one call at start-up. The bundled
 * fonts are installed first because DialogFont asks for one of them by family name.
 */
#include "ui/Theme.h"

#include "controls/Fonts.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>

QFont DialogFont() {
    // The built-in Arial-sized face keeps the texts inside the rectangles laid out for the
    // 8-point dialog font, on every machine alike.
    QFont font = BundledFont(QString::fromLatin1(kBundledSansFamily));
    // The hint only matters when the family is not found; Qt then looks for another sans serif
    // face.
    font.setStyleHint(QFont::SansSerif);
    // 8 points at 96 dpi are 8 * 96 / 72 = 10.67 pixels, rounded to 11. A size in pixels does not
    // follow the screen's dpi, so the texts keep fitting the templates.
    font.setPixelSize(11);
    return font;
}

void ApplyDarkTheme(QApplication& app) {
    InstallBundledFonts();
    // create returns null when the style is not available; the current style then stays. The
    // application takes ownership of the new one.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    QPalette palette;
    const QColor window(24, 26, 29);
    const QColor base(12, 13, 15);
    const QColor text(214, 218, 222);
    const QColor accent(0, 200, 120);
    // setColor without a group sets the active, inactive and disabled colours together, so the
    // disabled ones further down must come after these.
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(30, 33, 37));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(44, 48, 54));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, QColor(255, 90, 80));
    // darker(140) divides the brightness by 1.4, which turns (0, 200, 120) into about (0, 143, 86)
    // and keeps white text readable on it.
    palette.setColor(QPalette::Highlight, accent.darker(140));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor(40, 44, 50));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Light, QColor(80, 86, 94));
    palette.setColor(QPalette::Midlight, QColor(62, 67, 74));
    // Also the colour of the frame around the tab pages and of disabled spin arrows, so it has to
    // stand out from both Window and Button.
    palette.setColor(QPalette::Mid, QColor(70, 76, 84));
    palette.setColor(QPalette::Dark, QColor(14, 15, 17));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::PlaceholderText, QColor(120, 126, 134));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(110, 115, 122));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(110, 115, 122));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(110, 115, 122));
    app.setPalette(palette);
    app.setFont(DialogFont());
    // The sheet holds its own literal colours and does not read the palette: a changed colour
    // above has to be changed here too, as with the (70, 76, 84) borders that match Mid. A radio
    // indicator is 9 px plus a 2 px border on each side, 13 px across, so the 6 px radius makes it
    // nearly a circle.
    app.setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px solid rgb(70, 76, 84); border-radius: 3px; margin-top: 6px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; color: rgb(150, 205, 180); "
        "}"
        "QTabBar::tab { background: rgb(36, 39, 44); color: rgb(190, 195, 200); border: 1px solid rgb(70, "
        "76, 84);"
        " border-bottom: none; padding: 5px 14px; margin-right: 2px; border-top-left-radius: 3px;"
        " border-top-right-radius: 3px; }"
        "QTabBar::tab:selected { background: rgb(54, 60, 68); color: rgb(120, 255, 170); }"
        "QTabBar::tab:hover:!selected { background: rgb(46, 50, 57); }"
        "QStatusBar { background: rgb(18, 19, 22); color: rgb(160, 166, 172); }"
        // Radio indicators read on the dark background in every state: a light ring, a
        // green dot when checked, both greyed (still visible) when disabled.
        "QRadioButton::indicator { width: 9px; height: 9px; border-radius: 6px;"
        " border: 2px solid rgb(160, 168, 178); background: rgb(12, 13, 15); }"
        "QRadioButton::indicator:hover { border-color: rgb(120, 255, 170); }"
        "QRadioButton::indicator:checked { background: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5,"
        " fx: 0.5, fy: 0.5, stop: 0 rgb(120, 255, 170), stop: 0.5 rgb(120, 255, 170),"
        " stop: 0.6 rgb(12, 13, 15), stop: 1 rgb(12, 13, 15)); }"
        "QRadioButton::indicator:disabled { border-color: rgb(112, 118, 126); }"
        "QRadioButton::indicator:checked:disabled { background: qradialgradient(cx: 0.5, cy: 0.5,"
        " radius: 0.5, fx: 0.5, fy: 0.5, stop: 0 rgb(150, 156, 164), stop: 0.5 rgb(150, 156, 164),"
        " stop: 0.6 rgb(12, 13, 15), stop: 1 rgb(12, 13, 15)); }"
        "QMenuBar { background: rgb(30, 32, 36); }"));
}
