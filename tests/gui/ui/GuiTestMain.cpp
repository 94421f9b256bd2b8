// GoogleTest main for the shell tests: an offscreen QApplication, the "."
// decimal point, the dark theme and a private profile directory so the
// recent-file list never touches the user's settings; the dark theme brings
// the built-in fonts.
#include "ui/Theme.h"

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
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QTemporaryDir profile;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, profile.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, profile.path());
    ApplyDarkTheme(app);
    return RUN_ALL_TESTS();
}
