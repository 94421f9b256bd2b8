/*
 * Steps the main window through its tabs and saves each as a PNG, then pictures the plot window,
 * if there is one. Each picture depends on the tab selected just before it. A failed picture does
 * not stop the rest; the returned list holds only the paths written.
 */
#include "ui/Screenshots.h"

#include "controls/Fonts.h"

#include "ui/MainFrame.h"
#include "ui/PlotDlg.h"
#include "ui/SonalisView.h"
#include "ui/TabCtrl.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTabBar>

namespace {

QString FileStem(const QString& name) {
    QString stem = name.toLower();
    stem.replace(QLatin1Char(' '), QLatin1Char('-'));
    return stem;
}

// Pending events run first, so that updates queued by a tab switch reach the picture. A failure is
// recorded only while the error text is empty, which keeps the first one.
bool Save(QWidget& widget, const QString& path, QStringList& written, QString* error) {
    QApplication::processEvents();
    if (!widget.grab().save(path, "PNG")) {
        if (error && error->isEmpty())
            *error = QStringLiteral("Cannot write %1").arg(path);
        return false;
    }
    written << path;
    return true;
}

} // namespace

QStringList SaveScreenshots(CMainFrame& frame, const QString& dir, QString* error) {
    QStringList written;
    InstallBundledFonts(); // pictures in the program's own fonts, whatever the machine has
    if (!QDir().mkpath(dir)) {
        if (error)
            *error = QStringLiteral("Cannot create %1").arg(dir);
        return written;
    }
    const QDir target(dir);
    frame.ShowWholeForm(true); // the pictures show the whole form, whatever the screen
    eqCTabCtrl* tabs = frame.view()->tabControl();
    const int previous = tabs->current();
    for (int tab = 0; tab < tabs->GetItemCount(); ++tab) {
        tabs->tabBar()->setCurrentIndex(tab);
        // The index keeps names distinct when labels match: tab 2 labelled "Low Pass" gives
        // tab2-low-pass.png.
        const QString name = QStringLiteral("tab%1-%2.png").arg(tab).arg(FileStem(tabs->GetItemText(tab)));
        Save(frame, target.filePath(name), written, error);
    }
    if (CPlotDlg* plot = frame.view()->plotWindow()) {
        // OnShowPlot toggles, so it is called only for a hidden window, and again at the end to
        // hide it.
        const bool wasHidden = plot->isHidden();
        if (wasHidden)
            frame.view()->OnShowPlot();
        // The plot as each tab that draws curves shows it, then as the tab the user had.
        for (int tab = 0; tab < tabs->GetItemCount(); ++tab) {
            tabs->tabBar()->setCurrentIndex(tab);
            if (tab == previous || plot->shownKind() == PlotKind::None)
                continue;
            const QString name =
                QStringLiteral("plot-tab%1-%2.png").arg(tab).arg(FileStem(tabs->GetItemText(tab)));
            Save(*plot, target.filePath(name), written, error);
        }
        tabs->tabBar()->setCurrentIndex(previous);
        Save(*plot, target.filePath(QStringLiteral("plot.png")), written, error);
        if (wasHidden)
            frame.view()->OnShowPlot();
    }
    // Without a plot window, this is the only place the user's tab is restored.
    tabs->tabBar()->setCurrentIndex(previous);
    return written;
}
