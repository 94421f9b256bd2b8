#pragma once
// Renders the main window on every tab (and the plot window when there is
// one) into PNG files, for documentation and visual checks; works on the
// offscreen platform.
#include <QString>
#include <QStringList>

class CMainFrame;

// Writes <dir>/tab<N>-<name>.png for N = 0..5, <dir>/plot.png (the plot of the
// tab shown) and <dir>/plot-tab<N>-<name>.png for the other tabs that draw curves,
// creating the directory. Returns the files written; `error` names the first failure.
QStringList SaveScreenshots(CMainFrame& frame, const QString& dir, QString* error);
