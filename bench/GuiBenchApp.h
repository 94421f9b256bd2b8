#pragma once
// The one QApplication of a GUI benchmark program, on the offscreen platform
// unless the caller chose another.
#include <QApplication>

inline bool EnsureGuiApplication() {
    static int argc = 1;
    static char name[] = "sonalis-bench";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() != nullptr) return false;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
    return true;
}
