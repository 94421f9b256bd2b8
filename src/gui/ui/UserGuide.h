#pragma once
// The user guide (F1, Help > User Guide): a short text on the first session, built into the
// program and installed beside its documentation, shown in a window of its own.
#include <QString>

class QWidget;

// The guide's text (HTML), empty if it cannot be read.
QString UserGuideText();
// Shows the guide beside `parent`'s window (the one window, raised when it is open already).
void ShowUserGuide(QWidget* parent);
