#pragma once
// The program's look: the built-in fonts, a dark Fusion palette, light text,
// the small dialog font the templates are laid out for.
class QApplication;
class QFont;

void ApplyDarkTheme(QApplication& app);
// The 8-point dialog font (11 px at 96 dpi) of every template.
QFont DialogFont();
