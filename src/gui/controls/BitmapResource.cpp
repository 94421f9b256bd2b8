#include "controls/BitmapResource.h"

#include <QFile>
#include <QPixmapCache>

#include <future>
#include <map>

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

namespace {

QString CacheKey(int id) {
    return QStringLiteral("sonalis-bitmap-%1").arg(id);
}

// Decodings under way, by id (GUI thread); the image itself is made on the decoding thread.
std::map<int, std::future<QImage>>& Preloads() {
    static std::map<int, std::future<QImage>> preloads;
    return preloads;
}

} // namespace

void PreloadBitmapResource(int id) {
    ensureBitmapsRegistered();
    QPixmap cached;
    if (Preloads().count(id) != 0 || QPixmapCache::find(CacheKey(id), &cached))
        return;
    const QString path = BitmapResourcePath(id);
    if (!QFile::exists(path))
        return;
    Preloads().emplace(id, std::async(std::launch::async, [path] { return QImage(path); }));
}

QPixmap LoadBitmapResource(int id) {
    ensureBitmapsRegistered();
    // Many controls share a skin: each image is decoded once and then shared
    // (pixmaps are implicitly shared; the cache may drop one, it is decoded again).
    const QString key = CacheKey(id);
    QPixmap image;
    if (QPixmapCache::find(key, &image))
        return image;
    if (const auto preload = Preloads().find(id); preload != Preloads().end()) {
        image = QPixmap::fromImage(preload->second.get());
        Preloads().erase(preload);
    } else {
        const QString path = BitmapResourcePath(id);
        if (!QFile::exists(path))
            return QPixmap();
        image = QPixmap(path);
    }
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
