#include "controls/BitmapResource.h"

#include <QFile>
#include <QPixmapCache>

// Resources compiled into a static library must be registered explicitly; the linker
// would otherwise drop them. Q_INIT_RESOURCE has to be used outside any namespace.
static void ensureBitmapsRegistered() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(bitmaps);
        return true;
    }();
    (void)registered;
}

QString BitmapResourcePath(int id) {
    return QStringLiteral(":/bitmaps/%1.png").arg(id);
}

QPixmap LoadBitmapResource(int id) {
    ensureBitmapsRegistered();
    // Many controls share a skin: each image is decoded once and then shared
    // (pixmaps are implicitly shared; the cache may drop one, it is decoded again).
    const QString key = QStringLiteral("sonalis-bitmap-%1").arg(id);
    QPixmap image;
    if (QPixmapCache::find(key, &image))
        return image;
    const QString path = BitmapResourcePath(id);
    if (!QFile::exists(path))
        return QPixmap();
    image = QPixmap(path);
    if (!image.isNull())
        QPixmapCache::insert(key, image);
    return image;
}

QImage MakeTopLeftTransparent(const QImage& image) {
    if (image.isNull())
        return QImage();
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = out.pixel(0, 0) | 0xFF000000u;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if ((line[x] | 0xFF000000u) == key)
                line[x] = 0; // transparent black, as the keyed pixel is blacked out too
        }
    }
    return out;
}

QRegion RegionFromMask(const QImage& mask) {
    QRegion region;
    if (mask.isNull())
        return region;
    const QImage rgb = mask.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        int x = 0;
        while (x < rgb.width()) {
            while (x < rgb.width() && (line[x] & 0xFFFFFFu) == 0xFFFFFFu)
                ++x;
            const int start = x;
            while (x < rgb.width() && (line[x] & 0xFFFFFFu) != 0xFFFFFFu)
                ++x;
            if (x > start)
                region += QRect(start, y, x - start, 1);
        }
    }
    return region;
}
