/*
 * Paints a face from a palette fill and an optional bitmap, and turns a left press into a drag of
 * the whole window. The setters store bitmap, size and mode and request a repaint, which
 * paintEvent draws through PaintBackground. A drag is offered to the window system first; the
 * mouse handlers track it themselves only when that is refused.
 */
#include "controls/DialogSK.h"

#include "controls/BitmapResource.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

CDialogSK::CDialogSK(QWidget* parent) : QWidget(parent) {}

bool CDialogSK::SetBitmap(const QPixmap& bitmap) {
    m_background = QPixmap();
    m_backgroundWidth = m_backgroundHeight = 0;
    if (bitmap.isNull() || bitmap.width() <= 0 || bitmap.height() <= 0) {
        update();
        return false;
    }
    m_background = bitmap;
    m_backgroundWidth = bitmap.width();
    m_backgroundHeight = bitmap.height();
    update();
    return true;
}

bool CDialogSK::SetBitmap(int bitmapId) {
    return SetBitmap(LoadBitmapResource(bitmapId));
}

void CDialogSK::SetBackgroundMode(int mode) {
    m_backgroundMode = mode;
    update();
}

void CDialogSK::PaintBackground(QPainter& painter) const {
    // Filled first because the bitmap may be smaller than the face or partly transparent.
    painter.fillRect(rect(), palette().brush(QPalette::Window));
    if (m_background.isNull())
        return;
    switch (m_backgroundMode) {
    case BackgroundTile:
        painter.drawTiledPixmap(rect(), m_background);
        break;
    case BackgroundCenter:
        // Integer division: a bitmap larger than the face shows its middle part.
        painter.drawPixmap((width() - m_backgroundWidth) / 2, (height() - m_backgroundHeight) / 2,
                           m_background);
        break;
    case BackgroundStretch:
        painter.drawPixmap(rect(), m_background);
        break;
    // Catches top-left and every unlisted value, since SetBackgroundMode stores any int.
    default:
        painter.drawPixmap(0, 0, m_background);
        break;
    }
}

void CDialogSK::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintBackground(painter);
}

void CDialogSK::mousePressEvent(QMouseEvent* event) {
    if (!m_easyMove || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    QWidget* top = window();
    // Let the window system move the window like a caption drag where it can.
    if (top->windowHandle() != nullptr && top->windowHandle()->startSystemMove())
        return;
    // If the system move had started, m_moving would stay false and later moves would go to
    // QWidget.
    m_moving = true;
    m_pressGlobal = event->globalPosition().toPoint();
    m_windowStart = top->pos();
}

void CDialogSK::mouseMoveEvent(QMouseEvent* event) {
    if (!m_moving) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Offset from the press point, so skipped events lose nothing: pressed at (500, 300) with the
    // window at (100, 100), a cursor at (520, 290) puts it at (120, 90).
    window()->move(m_windowStart + (event->globalPosition().toPoint() - m_pressGlobal));
    event->accept();
}

void CDialogSK::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_moving) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_moving = false;
    event->accept();
}

void CDialogSK::resizeEvent(QResizeEvent* event) {
    if (!m_background.isNull())
        update();
    QWidget::resizeEvent(event);
}
