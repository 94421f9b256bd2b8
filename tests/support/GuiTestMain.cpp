// The GoogleTest main of every GUI test: an offscreen QApplication at 96 dpi
// with the program's built-in fonts (so text is measured and drawn as the
// program does, whatever fonts the machine has), the "." decimal point and a
// private profile directory so no test touches the user's settings.
#include "controls/Fonts.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QApplication app(argc, argv);
    InstallBundledFonts();
    std::setlocale(LC_NUMERIC, "C");
    QTemporaryDir profile;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, profile.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, profile.path());
    return RUN_ALL_TESTS();
}
