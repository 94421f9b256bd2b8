// The floor of bench/first-paint.sh: a bare Qt Widgets window of the main
// window's size, no content, with the same first-paint probe as the program.
#include "ui/FirstPaintProbe.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1024, 700);
    InstallFirstPaintProbe(window);
    window.show();
    return QApplication::exec();
}
