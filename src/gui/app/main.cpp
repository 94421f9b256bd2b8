// Start-up: the model object first, then the main window; then the options
// of the command line (settings file, ports, emulated amplifier, screenshots).
#include "app/SonalisApp.h"
#include "app/Startup.h"
#include "ui/CommandLine.h"
#include "ui/MainFrame.h"
#include "ui/Screenshots.h"
#include "ui/SonalisView.h"
#include "ui/Theme.h"

#include <QApplication>

#include <clocale>
#include <cstdio>
#include <memory>

#include "AurivoxSim.h"
#include "pages/table/ProgramPages.h"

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
    // The output pages of the original are not part of this program; their
    // start-up defaults come from the core so sets are complete from the start.
    sonalis::ApplyOutputStartupDefaults(app);
    QStringList ports = options->ports;
    // Lives as long as the window that talks to it.
    std::unique_ptr<sonalis::sim::CAurivoxSim> simulator;
    if (options->simulate) {
        simulator = std::make_unique<sonalis::sim::CAurivoxSim>();
        std::string reason;
        if (simulator->Start(&reason)) {
            ports.prepend(QString::fromStdString(simulator->PortPath()));
        } else {
            std::fprintf(stderr, "sonalis: the emulated amplifier did not start: %s\n", reason.c_str());
            simulator.reset();
        }
    }

    CMainFrame frame(app, ProgramPages(), ports);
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
