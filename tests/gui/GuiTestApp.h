#pragma once
// QTEST_MAIN for the Qt Test suites of the GUI: the same application object,
// plus the built-in fonts the program draws with, so every suite measures and
// renders text exactly as the program does, whatever fonts the machine has.
#include "controls/Fonts.h"

#include <QApplication>
#include <QTest>

#define SONALIS_GUI_TEST_MAIN(TestObject)                                                                   \
    int main(int argc, char* argv[]) {                                                                     \
        QApplication app(argc, argv);                                                                      \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                           \
        InstallBundledFonts();                                                                             \
        TestObject tc;                                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                                         \
        return QTest::qExec(&tc, argc, argv);                                                              \
    }
