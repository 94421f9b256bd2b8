#pragma once

#include <QPainter>
#include <QPixmap>
#include <QRect>

#include <memory>

// Off-screen drawing for one paint: all drawing goes to a back buffer the size of the
// rectangle and is copied to the target when this object goes out of scope, so the screen
// never shows a half-drawn control. On a printer all drawing goes straight to the target.
//
// Coordinates are the target's own: the buffer takes over the target's transform.
class CMemDC {
public:
    // `rect` in the target's logical coordinates; an empty rect means the target's clip
    // box (or the whole device without clipping). With `copyFirst` the buffer starts
    // transparent, so what is already on the target shows through undrawn pixels;
    // otherwise it starts filled with the target's background brush.
    CMemDC(QPainter& target, const QRect& rect = QRect(), bool copyFirst = false);
    ~CMemDC();

    CMemDC(const CMemDC&) = delete;
    CMemDC& operator=(const CMemDC&) = delete;

    QPainter& painter() { return memory_ ? *painter_ : target_; }
    QPainter* operator->() { return &painter(); }

    bool isMemory() const { return memory_; }
    QRect rect() const { return rect_; }

private:
    QPainter& target_;
    QRect rect_;       // logical
    QRect deviceRect_; // device pixels
    bool memory_ = true;
    QPixmap buffer_;
    std::unique_ptr<QPainter> painter_;
};
