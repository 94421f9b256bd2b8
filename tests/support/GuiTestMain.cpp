// The GoogleTest main of every GUI test: an offscreen QApplication at 96 dpi
// with the program's built-in fonts (so text is measured and drawn as the
// program does, whatever fonts the machine has), the "." decimal point and a
// private profile directory, emptied before every test, so no test touches the
// user's settings and none sees what another one left there.
#include "controls/Fonts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace {

class FreshProfile final : public ::testing::EmptyTestEventListener {
public:
    explicit FreshProfile(QString path) : m_path(std::move(path)) {}
    void OnTestStart(const ::testing::TestInfo&) override {
        QDir dir(m_path);
        dir.removeRecursively();
        dir.mkpath(m_path);
    }

private:
    QString m_path;
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The offscreen platform's own screen (800 x 800) is smaller than the program's window, which
    // would then scroll; the tests get a desktop-sized screen unless they choose one themselves.
    QTemporaryDir screens;
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if ((platform == nullptr || std::strcmp(platform, "offscreen") == 0) && screens.isValid()) {
        QFile config(screens.filePath(QStringLiteral("screens.json")));
        if (config.open(QIODevice::WriteOnly) &&
            config.write(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1920, "height": 1200,
                             "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") > 0) {
            config.close();
            setenv("QT_QPA_PLATFORM", qPrintable(QStringLiteral("offscreen:configfile=") + config.fileName()),
                   1);
        }
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QApplication app(argc, argv);
    InstallBundledFonts();
    std::setlocale(LC_NUMERIC, "C");
    QTemporaryDir profile;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, profile.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, profile.path());
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProfile(profile.path()));
    return RUN_ALL_TESTS();
}
