// Start-up: the model object first, then the main window; then the options
// of the command line (settings file, ports, emulated amplifier, screenshots).
#include "app/SonalisApp.h"
#include "ui/CommandLine.h"
#include "ui/FirstPaintProbe.h"
#include "ui/LocalPath.h"
#include "ui/MainFrame.h"
#include "ui/Prompt.h"
#include "ui/Screenshots.h"
#include "ui/SonalisView.h"
#include "ui/TerminationSignals.h"
#include "ui/Theme.h"

#include "SonalisVersion.h"

#include <QApplication>
#include <QByteArray>
#include <QHash>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <memory>

#include "AurivoxSim.h"
#include "pages/table/ProgramPages.h"

namespace {

// --help and --version print their answer on stdout and end the program.
int Answer(const ShellOptions& options) {
    if (options.action == ShellAction::ShowHelp)
        std::printf("%s", qPrintable(options.usage));
    else
        std::printf("sonalis %s\n", kSonalisVersion);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Asked before the toolkit starts, so both work without a display. A line
    // with toolkit options (-platform ...) is only understood after the start.
    {
        QStringList raw;
        for (int i = 0; i < argc; ++i)
            raw << PathFromLocal(QByteArray(argv[i]));
        const std::optional<ShellOptions> early = ParseCommandLine(raw, nullptr);
        if (early && early->action != ShellAction::Run)
            return Answer(*early);
    }
    QApplication qtApp(argc, argv);
    QApplication::setApplicationVersion(QString::fromLatin1(kSonalisVersion));
    // Settings of a version that kept them under the older name come along once.
    MigrateOldProfile();
    // The window belongs to the installed desktop entry and takes its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.sonalis.Sonalis"));
    // The toolkit adopts the user's locale; numbers are always read and written with a '.'.
    std::setlocale(LC_NUMERIC, "C");

    QString error;
    // The toolkit has taken its own options out of argv; file names keep their bytes.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << PathFromLocal(QByteArray(argv[i]));
    const std::optional<ShellOptions> options = ParseCommandLine(arguments, &error);
    if (!options) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    if (options->action != ShellAction::Run)
        return Answer(*options);
    ApplyDarkTheme(qtApp);
    // From here a signal ends the program through its event loop, keeping unsaved work.
    CTerminationSignals terminationSignals;
    // Screenshots are taken without a person: no box may wait for one.
    LoggingPrompt loggingPrompt;
    if (!options->screenshotDir.isEmpty())
        SetPrompt(&loggingPrompt);

    // The model first; each page writes its section's defaults when the window starts.
    sonalis::CSonalisApp app;
    QString simulatorPort;
    QHash<QString, QString> portDescriptions;
    // Lives as long as the window that talks to it.
    std::unique_ptr<sonalis::sim::CAurivoxSim> simulator;
    if (options->simulate) {
        simulator = std::make_unique<sonalis::sim::CAurivoxSim>();
        std::string reason;
        if (simulator->Start(&reason)) {
            simulatorPort = QString::fromStdString(simulator->PortPath());
            portDescriptions.insert(simulatorPort, QStringLiteral("emulated amplifier"));
        } else {
            std::fprintf(stderr, "sonalis: the emulated amplifier did not start: %s\n", reason.c_str());
            simulator.reset();
        }
    }

    CMainFrame frame(app, ProgramPages(portDescriptions), StartPorts(options->ports, simulatorPort));
    frame.view()->SetServiceMode(options->service);
    QObject::connect(&terminationSignals, &CTerminationSignals::received, &frame,
                     &CMainFrame::OnTerminationSignal);
    // Start-up measurements end the program at its first paint.
    InstallFirstPaintProbe(frame);
    frame.show();
    if (options->screenshotDir.isEmpty()) {
        // Inside the event loop, so a signal that arrives while one of their boxes is open
        // still ends the program.
        QTimer::singleShot(0, &frame, [&frame, file = options->settingsFile] {
            if (!file.isEmpty())
                frame.view()->OpenSettingsFile(file);
            // What an earlier run could not save is offered back.
            frame.view()->OfferRecovery();
        });
    } else if (!options->settingsFile.isEmpty()) {
        frame.view()->OpenSettingsFile(options->settingsFile);
    }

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
