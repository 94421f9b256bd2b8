// Main of every GUI benchmark program: the windows it opens save their placement
// and recent files through QSettings, so the run gets a home of its own and the
// user's real settings stay untouched.
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    // Before any QApplication or QSettings exists, so every path is resolved under it.
    const QTemporaryDir home(QDir::tempPath() + QStringLiteral("/sonalis-bench-XXXXXX"));
    if (!home.isValid()) {
        std::fprintf(stderr, "sonalis-bench: cannot create a temporary home\n");
        return EXIT_FAILURE;
    }
    const QByteArray homePath = QDir::toNativeSeparators(home.path()).toLocal8Bit();
    qputenv("HOME", homePath);
    qputenv("XDG_CONFIG_HOME", homePath + "/.config");
    qputenv("XDG_DATA_HOME", homePath + "/.local/share");
    qputenv("XDG_CACHE_HOME", homePath + "/.cache");
    qputenv("XDG_STATE_HOME", homePath + "/.local/state");

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return EXIT_FAILURE;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}
