#include "ui/FirstPaintProbe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace {

class FirstPaintProbe : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // The backing store reaches the window after every widget of this round has painted:
            // the next turn of the event loop comes after that flush.
            QTimer::singleShot(0, this, [] {
                QGuiApplication::sync(); // the display server has taken the pixels
                const auto now = std::chrono::system_clock::now().time_since_epoch();
                std::printf("first paint %lld\n",
                            static_cast<long long>(
                                std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

} // namespace

bool InstallFirstPaintProbe(QWidget& window) {
    if (qEnvironmentVariableIsEmpty("SONALIS_FIRST_PAINT"))
        return false;
    window.installEventFilter(new FirstPaintProbe(&window));
    return true;
}
