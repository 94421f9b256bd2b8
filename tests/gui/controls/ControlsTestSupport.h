#pragma once

// Helpers shared by the controls tests: a page stand-in that records slider
// notifications, direct mouse events and solid test bitmaps.

#include "controls/BitmapSlider.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>

#include <vector>

// What a slider signalled: the thumb moving while dragged, or come to rest.
enum SliderSignal { SliderMoving, SliderMoved };

struct Notify {
    SliderSignal message;
    int id;
    int position;
};

// Receives a slider's signals the way a page does: queued, so they arrive once the
// slider's own handler has returned (sendPostedEvents delivers them).
class NotifyRecorder : public QWidget {
public:
    using QWidget::QWidget;
    std::vector<Notify> received;
    std::vector<int> keysReachingPage;

    void listen(CBitmapSlider* slider) {
        const auto record = [this, slider](SliderSignal kind) {
            return [this, slider, kind](int position) {
                received.push_back({kind, slider->GetControlId(), position});
            };
        };
        connect(slider, &CBitmapSlider::moving, this, record(SliderMoving), Qt::QueuedConnection);
        connect(slider, &CBitmapSlider::moved, this, record(SliderMoved), Qt::QueuedConnection);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override { keysReachingPage.push_back(event->key()); }
};

inline void sendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                      Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, QPointF(pos), QPointF(widget->mapTo(widget->window(), pos)),
                      QPointF(widget->mapToGlobal(pos)), button, held, modifiers);
    QApplication::sendEvent(widget, &event);
}

inline void press(QWidget* w, QPoint p) {
    sendMouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
}
inline void drag(QWidget* w, QPoint p) {
    sendMouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
}
inline void hover(QWidget* w, QPoint p) {
    sendMouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
}
inline void release(QWidget* w, QPoint p) {
    sendMouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
}

inline QPixmap solid(int width, int height, QColor color) {
    QPixmap pixmap(width, height);
    pixmap.fill(color);
    return pixmap;
}

// A solid bitmap whose top-left pixel carries a different (key) colour.
inline QPixmap keyedSolid(int width, int height, QColor color, QColor key = QColor(255, 0, 255)) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    image.setPixelColor(0, 0, key);
    return QPixmap::fromImage(image);
}

// How many pixels of the widget's rendered face have exactly `colour`, ignoring a border
// of `margin` pixels (frames drawn by the style).
inline int countPixels(QWidget& widget, QColor colour, int margin = 0) {
    const QImage face = widget.grab().toImage();
    int n = 0;
    for (int y = margin; y < face.height() - margin; ++y)
        for (int x = margin; x < face.width() - margin; ++x)
            n += face.pixelColor(x, y) == colour ? 1 : 0;
    return n;
}
