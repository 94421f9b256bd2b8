#include "ui/Background.h"

#include "controls/BitmapResource.h"

#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

QPoint CentredImageOrigin(const QRect& client, const QSize& image) {
    return {client.left() + (client.width() - image.width()) / 2,
            client.top() + (client.height() - image.height()) / 2};
}

void PaintSharedBackground(QPainter& painter, const QRect& client, const QColor& fill) {
    // Every window repaints the same 1024 x 768 image; decode it once.
    static const QString key = QStringLiteral("sonalis-background-%1").arg(BitmapId::Background);
    QPixmap image;
    if (!QPixmapCache::find(key, &image)) {
        image = LoadBitmapResource(BitmapId::Background);
        if (!image.isNull())
            QPixmapCache::insert(key, image);
    }
    painter.fillRect(client, fill);
    if (!image.isNull())
        painter.drawPixmap(CentredImageOrigin(client, image.size()), image);
}
