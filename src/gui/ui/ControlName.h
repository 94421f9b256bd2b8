#pragma once
// The name of a control as the user reads it on the page, for texts such as
// "Undo Gain": a button's or check box's own caption, else the label just
// above or to the left of it, with the caption of its group box in front of
// a bare number ("Equalizer 60"). Units in brackets and line breaks are dropped.
#include <QString>

class QWidget;

QString ControlName(const QWidget* control);

// Every control under `root` that takes the keyboard focus and has no accessible name yet
// gets its ControlName, so a screen reader reads what the page shows beside it.
void NameControls(QWidget* root);
