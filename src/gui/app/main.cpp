// Start-up: the model object first, then the main window; then the options
// of the command line (settings file, ports, emulated amplifier, screenshots).
#include "app/SonalisApp.h"
#include "ui/CommandLine.h"
#include "ui/MainFrame.h"
#include "ui/Screenshots.h"
#include "ui/SonalisView.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QTimer>

#include <clocale>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    // The toolkit adopts the user's locale; numbers are always read and written with a '.'.
    std::setlocale(LC_NUMERIC, "C");

    QString error;
    const std::optional<ShellOptions> options = ParseCommandLine(QApplication::arguments(), &error);
    if (!options) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    ApplyDarkTheme(qtApp);

    sonalis::CSonalisApp app;
    QStringList ports = options->ports;
    if (options->simulate) {
#ifdef SONALIS_WITH_SIM
        // The emulated amplifier joins once its library is part of the build.
#else
        std::fprintf(stderr, "sonalis: this build has no emulated amplifier; --simulate is ignored\n");
#endif
    }

    CMainFrame frame(app, ports);
    frame.view()->SetServiceMode(options->service);
    frame.show();
    if (!options->settingsFile.isEmpty())
        frame.view()->OpenSettingsFile(options->settingsFile);

    if (!options->screenshotDir.isEmpty()) {
        const QStringList written = SaveScreenshots(frame, options->screenshotDir, &error);
        for (const QString& file : written)
            std::printf("%s\n", qPrintable(file));
        if (!error.isEmpty())
            std::fprintf(stderr, "sonalis: %s\n", qPrintable(error));
        return error.isEmpty() && !written.isEmpty() ? 0 : 1;
    }
    return QApplication::exec();
}
