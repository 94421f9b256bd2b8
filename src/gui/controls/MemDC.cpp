/*
 * Redirects one paint into a pixmap and copies the finished picture to the target painter on
 * destruction. The constructor settles the rectangle, sizes the buffer and gives its painter the
 * target's transform and drawing state. The destructor ends that painter and draws the pixmap. For
 * printers, a missing device or an empty rectangle, no buffer is made and the destructor does
 * nothing.
 */
#include "controls/MemDC.h"

#include <QPaintDevice>

namespace {

qreal deviceRatio(const QPaintDevice* device) {
    return device != nullptr ? device->devicePixelRatioF() : 1.0;
}

} // namespace

CMemDC::CMemDC(QPainter& target, const QRect& rect, bool copyFirst) : m_target(target) {
    QPaintDevice* device = target.device();
    // Printers get the drawing directly: a bitmap would lose their resolution.
    m_memory = device != nullptr && device->devType() != QInternal::Printer;

    m_rect = rect;
    if (m_rect.isEmpty()) {
        if (target.hasClipping())
            m_rect = target.clipBoundingRect().toAlignedRect();
        else if (device != nullptr)
            m_rect =
                target.worldTransform().inverted().mapRect(QRect(0, 0, device->width(), device->height()));
    }
    if (!m_memory || m_rect.isEmpty()) {
        m_memory = false;
        return;
    }

    const qreal ratio = deviceRatio(device);
    m_deviceRect = target.worldTransform().mapRect(m_rect);
    // A device rectangle of 100 by 40 at ratio 2 needs a pixmap of 200 by 80; setting the ratio on
    // it lets drawing go on in the 100 by 40 units.
    m_buffer = QPixmap(m_deviceRect.size() * ratio);
    m_buffer.setDevicePixelRatio(ratio);
    if (copyFirst)
        m_buffer.fill(Qt::transparent); // the target's pixels show through what is not drawn
    else
        m_buffer.fill(target.background().color());

    m_painter = std::make_unique<QPainter>(&m_buffer);
    // Same logical coordinates as the target, with the rectangle's corner at the buffer's origin.
    m_painter->setTransform(target.worldTransform() *
                            QTransform::fromTranslate(-m_deviceRect.x(), -m_deviceRect.y()));
    m_painter->setFont(target.font());
    m_painter->setPen(target.pen());
    m_painter->setBrush(target.brush());
    m_painter->setBackground(target.background());
    m_painter->setRenderHints(target.renderHints());
}

CMemDC::~CMemDC() {
    if (!m_memory)
        return;
    m_painter->end();
    m_target.save();
    // m_deviceRect already includes the target's transform, so leaving that in place would apply
    // it twice.
    m_target.resetTransform();
    m_target.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_target.drawPixmap(m_deviceRect.topLeft(), m_buffer);
    m_target.restore();
}
