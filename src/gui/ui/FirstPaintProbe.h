#pragma once
// Start-up measurement on a real display: with SONALIS_FIRST_PAINT set in the
// environment, the first paint of a window that has reached the display server
// prints the wall clock ("first paint <microseconds since the epoch>") and ends
// the program. bench/first-paint.sh starts the program with it and takes the
// time from just before the start to that line.
class QWidget;

// True when the variable is set and the probe now watches `window`.
bool InstallFirstPaintProbe(QWidget& window);
