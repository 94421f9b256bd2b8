/*
 * Lays the shared image over a plain fill, so the fill shows wherever the image does not reach.
 */
#include "ui/Background.h"

#include "controls/BitmapResource.h"

#include <QPainter>
#include <QPixmap>

QPoint CentredImageOrigin(const QRect& client, const QSize& image) {
    // For a client 675 wide at left 0, (675 - 1024) / 2 gives -174, cut toward zero.
    return {client.left() + (client.width() - image.width()) / 2,
            client.top() + (client.height() - image.height()) / 2};
}

void PaintSharedBackground(QPainter& painter, const QRect& client, const QColor& fill) {
    // Every window repaints the same 1024 x 768 image, decoded once.
    const QPixmap image = LoadBitmapResource(BitmapId::Background);
    painter.fillRect(client, fill);
    if (!image.isNull())
        painter.drawPixmap(CentredImageOrigin(client, image.size()), image);
}
