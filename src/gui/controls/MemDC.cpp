/*
 * Redirects one paint into a pixmap. The constructor settles the area, sizes the buffer and gives
 * a second painter the target's state; the destructor copies the result back, so the target
 * painter must still be active then.
 */
#include "controls/MemDC.h"

#include <QPaintDevice>

namespace {

qreal deviceRatio(const QPaintDevice* device) {
    return device != nullptr ? device->devicePixelRatioF() : 1.0;
}

} // namespace

CMemDC::CMemDC(QPainter& target, const QRect& rect, bool copyFirst) : target_(target) {
    QPaintDevice* device = target.device();
    // Printers get the drawing directly: a bitmap would lose their resolution.
    memory_ = device != nullptr && device->devType() != QInternal::Printer;

    rect_ = rect;
    if (rect_.isEmpty()) {
        if (target.hasClipping())
            rect_ = target.clipBoundingRect().toAlignedRect();
        else if (device != nullptr)
            rect_ =
                target.worldTransform().inverted().mapRect(QRect(0, 0, device->width(), device->height()));
    }
    if (!memory_ || rect_.isEmpty()) {
        // With nothing to buffer, painter() hands out the target and the destructor skips the
        // copy.
        memory_ = false;
        return;
    }

    const qreal ratio = deviceRatio(device);
    // With the target translated by (10, 5), a 100x20 rect at the origin lands at (10, 5); at
    // ratio 2 its buffer holds 200x40 pixels.
    deviceRect_ = target.worldTransform().mapRect(rect_);
    buffer_ = QPixmap(deviceRect_.size() * ratio);
    buffer_.setDevicePixelRatio(ratio);
    if (copyFirst)
        buffer_.fill(Qt::transparent); // the target's pixels show through what is not drawn
    else
        buffer_.fill(target.background().color());

    painter_ = std::make_unique<QPainter>(&buffer_);
    // Same logical coordinates as the target, with the rectangle's corner at the buffer's origin.
    painter_->setTransform(target.worldTransform() *
                           QTransform::fromTranslate(-deviceRect_.x(), -deviceRect_.y()));
    painter_->setFont(target.font());
    painter_->setPen(target.pen());
    painter_->setBrush(target.brush());
    painter_->setBackground(target.background());
    painter_->setRenderHints(target.renderHints());
}

CMemDC::~CMemDC() {
    if (!memory_)
        return;
    // The buffer must have no active painter when it is drawn.
    painter_->end();
    target_.save();
    // deviceRect_ already includes the target's transform, which would otherwise apply twice.
    target_.resetTransform();
    target_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    target_.drawPixmap(deviceRect_.topLeft(), buffer_);
    target_.restore();
}
