// Generates the program's bitmaps (page background, button faces and masks, slider
// channels and thumbs, clip indicators) as PNG files plus the resource list that compiles
// them into the controls library, and the application icon for the desktop.
//
//   gen_artwork <res-dir>          writes <res-dir>/bitmaps/<id>.png and <res-dir>/bitmaps.qrc
//   gen_artwork --icon <out-dir>   writes <out-dir>/sonalis.svg and <out-dir>/sonalis-<size>.png
//
// The output is deterministic, so regenerating leaves unchanged files byte for byte.

#include "controls/BitmapResource.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <variant>
#include <vector>

namespace {

// Colour-keyed artwork uses pure magenta as its transparent colour; it never occurs in
// the opaque parts.
const QColor kKey(255, 0, 255);
// The page tone that keyed edges are blended against, so they sit smoothly on the page.
const QColor kPage(34, 36, 40);
// What lies outside the button outline in the face images (also their top-left pixel).
const QColor kFaceOutside(30, 32, 35);

int clampByte(double v) {
    return std::clamp(static_cast<int>(std::lround(v)), 0, 255);
}

QImage newCanvas(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// Flattens antialiased drawing into a colour-keyed bitmap: nearly transparent pixels become
// the key colour, the rest are made opaque over the page tone.
QImage flattenKeyed(const QImage& drawn) {
    QImage out(drawn.size(), QImage::Format_RGB32);
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor c = drawn.pixelColor(x, y);
            if (c.alpha() < 100) {
                out.setPixelColor(x, y, kKey);
                continue;
            }
            const double a = c.alphaF();
            QColor o(clampByte(c.red() * a + kPage.red() * (1 - a)),
                     clampByte(c.green() * a + kPage.green() * (1 - a)),
                     clampByte(c.blue() * a + kPage.blue() * (1 - a)));
            if (o == kKey)
                o.setGreen(1);
            out.setPixelColor(x, y, o);
        }
    }
    return out;
}

// Dark graphite with a fine brushed grain, a soft top-to-bottom gradient and a vignette.
QImage background(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 random(155);
    auto noise = [&random](int amplitude) {
        return static_cast<int>(random() % static_cast<unsigned>(2 * amplitude + 1)) - amplitude;
    };
    // Brushed grain: each row carries a slowly drifting streak value.
    std::vector<double> rowStreak(static_cast<size_t>(height));
    double drift = 0;
    for (auto& streak : rowStreak) {
        drift = drift * 0.6 + noise(3) * 0.5;
        streak = drift;
    }
    const double cx = width / 2.0, cy = height / 2.0;
    const double maxDistance = std::sqrt(cx * cx + cy * cy);
    for (int y = 0; y < height; ++y) {
        const double t = static_cast<double>(y) / (height - 1);
        const double base = 44 - 16 * t; // lighter at the top
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double dx = x - cx, dy = y - cy;
            const double vignette = 1.0 - 0.28 * std::pow(std::sqrt(dx * dx + dy * dy) / maxDistance, 2.2);
            const double grain = rowStreak[static_cast<size_t>(y)] + (x % 7 == 0 ? noise(1) : 0);
            const double v = base * vignette + grain;
            // A faint blue cast keeps the graphite from looking brown.
            line[x] = qRgb(clampByte(v), clampByte(v + 2), clampByte(v + 5));
        }
    }
    // A hairline highlight under the top edge and a shadow above the bottom edge give the
    // panel a machined look.
    QPainter painter(&image);
    painter.setPen(QColor(70, 74, 80));
    painter.drawLine(0, 0, width - 1, 0);
    painter.setPen(QColor(12, 13, 15));
    painter.drawLine(0, height - 1, width - 1, height - 1);
    return image;
}

// Outline of the large buttons: a rounded bar, pixel-exact so face and mask match.
QRegion buttonShape(int width, int height, int radius) {
    QRegion region;
    for (int y = 0; y < height; ++y) {
        const double dy =
            y < radius ? radius - y - 0.5 : (y >= height - radius ? y - (height - radius) + 0.5 : 0);
        const double inset = dy > 0 ? radius - std::sqrt(std::max(0.0, radius * radius - dy * dy)) : 0;
        const int left = static_cast<int>(std::lround(inset));
        region += QRect(left, y, width - 2 * left, 1);
    }
    return region;
}

QImage maskFrom(const QRegion& shape, int width, int height) {
    QImage mask(width, height, QImage::Format_RGB32);
    mask.fill(Qt::white);
    QPainter painter(&mask);
    painter.setClipRegion(shape);
    painter.fillRect(mask.rect(), Qt::black);
    return mask;
}

// A brushed-aluminium face; pressed faces are darker with the gradient reversed and a
// green lamp line, which also marks a checked box.
QImage buttonFace(int width, int height, const QRegion& shape, bool pressed) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kFaceOutside);
    QPainter painter(&image);
    painter.setClipRegion(shape);
    QLinearGradient gradient(0, 0, 0, height);
    if (pressed) {
        gradient.setColorAt(0, QColor(120, 124, 130));
        gradient.setColorAt(1, QColor(168, 172, 178));
    } else {
        gradient.setColorAt(0, QColor(222, 225, 229));
        gradient.setColorAt(0.5, QColor(192, 196, 201));
        gradient.setColorAt(1, QColor(158, 162, 168));
    }
    painter.fillRect(image.rect(), gradient);
    // Horizontal brushing.
    std::mt19937 random(pressed ? 162 : 163);
    for (int y = 0; y < height; ++y) {
        const int shade = static_cast<int>(random() % 9) - 4;
        painter.setPen(QColor(128 + shade * 8, 128 + shade * 8, 128 + shade * 8, 18));
        painter.drawLine(0, y, width, y);
    }
    // Bevel: light top edge, dark outline.
    const QRect bounds = shape.boundingRect();
    painter.setPen(pressed ? QColor(90, 93, 98) : QColor(246, 247, 249));
    painter.drawLine(bounds.left() + 4, 1, bounds.right() - 4, 1);
    if (pressed) {
        painter.setPen(QColor(0, 200, 70));
        painter.drawLine(bounds.left() + 10, height - 4, bounds.right() - 10, height - 4);
        painter.setPen(QColor(0, 120, 45));
        painter.drawLine(bounds.left() + 10, height - 3, bounds.right() - 10, height - 3);
    }
    painter.setClipping(false);
    // The outline: every shape pixel that touches the outside.
    const QColor rim(58, 60, 64);
    for (const QRect& r : shape) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const int y = r.top();
            const bool edge = !shape.contains(QPoint(x - 1, y)) || !shape.contains(QPoint(x + 1, y)) ||
                              !shape.contains(QPoint(x, y - 1)) || !shape.contains(QPoint(x, y + 1));
            if (edge)
                image.setPixelColor(x, y, rim);
        }
    }
    return image;
}

QRegion circleShape(int size) {
    QRegion region;
    const double r = size / 2.0;
    for (int y = 0; y < size; ++y) {
        const double dy = y + 0.5 - r;
        const double half = std::sqrt(std::max(0.0, r * r - dy * dy));
        const int left = static_cast<int>(std::lround(r - half));
        const int right = static_cast<int>(std::lround(r + half));
        if (right > left)
            region += QRect(left, y, right - left, 1);
    }
    return region;
}

// Small round buttons: a dark metal dot, lit green when pressed or checked.
QImage smallFace(int size, const QRegion& shape, bool pressed) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(kFaceOutside);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRegion(shape);
    QRadialGradient gradient(size * 0.38, size * 0.32, size * 0.75);
    if (pressed) {
        gradient.setColorAt(0, QColor(190, 255, 190));
        gradient.setColorAt(0.35, QColor(0, 230, 60));
        gradient.setColorAt(1, QColor(0, 90, 25));
    } else {
        gradient.setColorAt(0, QColor(215, 218, 222));
        gradient.setColorAt(0.5, QColor(140, 144, 150));
        gradient.setColorAt(1, QColor(70, 73, 78));
    }
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(20, 21, 23), 1.0));
    painter.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
    return image;
}

// The groove of a slider along its long side, with scale ticks on both sides. Drawn
// horizontally and rotated for the vertical channel.
QImage channel(int length, int thickness, bool vertical) {
    QImage drawn = newCanvas(length, thickness);
    QPainter painter(&drawn);
    painter.setRenderHint(QPainter::Antialiasing);
    const double mid = thickness / 2.0;
    // Ticks every 8 pixels, a longer one in the middle.
    const int first = 6, last = length - 7;
    for (int i = 0; first + i * 8 <= last; ++i) {
        const double x = first + i * 8 + 0.5;
        const bool major = std::abs(x - length / 2.0) < 4.5;
        painter.setPen(QPen(major ? QColor(150, 156, 164) : QColor(96, 101, 108), 1.0));
        const double reach = major ? 2.5 : 4.0;
        painter.drawLine(QPointF(x, reach), QPointF(x, mid - 4));
        painter.drawLine(QPointF(x, mid + 4), QPointF(x, thickness - reach));
    }
    // The slot: black, with a light lower edge for depth.
    const QRectF slot(3.5, mid - 2.5, length - 7.0, 5.0);
    painter.setPen(QPen(QColor(8, 8, 10), 1.0));
    painter.setBrush(QColor(2, 2, 3));
    painter.drawRoundedRect(slot, 2.0, 2.0);
    painter.setPen(QPen(QColor(84, 88, 95), 1.0));
    painter.drawLine(QPointF(slot.left() + 2, slot.bottom() + 1),
                     QPointF(slot.right() - 2, slot.bottom() + 1));
    painter.end();
    QImage keyed = flattenKeyed(drawn);
    if (vertical)
        keyed = keyed.transformed(QTransform().rotate(90)).mirrored(true, false);
    return keyed;
}

// A fader cap: a metal block with grip lines and an index line across the middle, which
// glows green on the cap shown while dragging.
QImage thumb(int length, int thickness, bool vertical, bool active) {
    QImage drawn = newCanvas(thickness, length); // cap seen from the front: wide and short
    QPainter painter(&drawn);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body(0.5, 0.5, thickness - 1.0, length - 1.0);
    QLinearGradient gradient(0, 0, 0, length);
    gradient.setColorAt(0, QColor(236, 238, 241));
    gradient.setColorAt(0.45, QColor(178, 182, 188));
    gradient.setColorAt(0.55, QColor(150, 154, 160));
    gradient.setColorAt(1, QColor(104, 108, 114));
    painter.setPen(QPen(QColor(24, 25, 28), 1.0));
    painter.setBrush(gradient);
    painter.drawRoundedRect(body, 2.0, 2.0);
    const double mid = length / 2.0;
    painter.setPen(QPen(QColor(88, 92, 98), 1.0));
    painter.drawLine(QPointF(3, mid - 3), QPointF(thickness - 3, mid - 3));
    painter.drawLine(QPointF(3, mid + 3), QPointF(thickness - 3, mid + 3));
    painter.setPen(QPen(active ? QColor(0, 255, 0) : QColor(20, 21, 24), 2.0));
    painter.drawLine(QPointF(2, mid), QPointF(thickness - 2, mid));
    painter.end();
    QImage keyed = flattenKeyed(drawn);
    if (!vertical)
        keyed = keyed.transformed(QTransform().rotate(90)).mirrored(true, false);
    return keyed;
}

// A flat square lamp in its signal colour with a thin dark frame; a marked lamp carries a
// white cross, so it is told from the plain one by its shape and lightness, not its hue alone.
QImage indicator(int size, const QColor& color, bool marked) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(color);
    QPainter painter(&image);
    painter.setPen(color.darker(260));
    painter.drawRect(0, 0, size - 1, size - 1);
    if (marked) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(Qt::white, 2));
        painter.drawLine(3, 3, size - 4, size - 4);
        painter.drawLine(3, size - 4, size - 4, 3);
    }
    return image;
}

bool writePng(const QImage& image, const QString& path) {
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    // Strip metadata that would vary between runs.
    out.setText(QString(), QString());
    if (!out.save(path, "PNG", 9)) {
        std::fprintf(stderr, "gen_artwork: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// ---- the application icon -------------------------------------------------------------
// One drawing, written both as SVG and, through QPainter, as PNGs at the sizes desktops
// ask for: a graphite panel with the green-on-black response display of the program and
// the eight channel faders of the amplifier. Coordinates are on a 256-unit canvas.

struct IconRect {
    QRectF rect;
    double radius;
    QColor top, bottom; // vertical gradient; equal colours give a flat fill
    QColor stroke;      // invalid: no outline
    double strokeWidth;
};
struct IconLine {
    std::vector<QPointF> points;
    QColor color;
    double width;
};
using IconShape = std::variant<IconRect, IconLine>;

constexpr double kIconCanvas = 256.0;
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

std::vector<IconShape> iconShapes() {
    std::vector<IconShape> shapes;
    shapes.push_back(
        IconRect{{16, 16, 224, 224}, 44, QColor(64, 68, 76), QColor(26, 28, 32), QColor(96, 101, 110), 3});
    // The display with its grid.
    const QRectF display(36, 44, 184, 118);
    shapes.push_back(IconRect{display, 14, QColor(4, 5, 6), QColor(10, 12, 14), QColor(12, 13, 15), 3});
    for (double y : {73.5, 103.0, 132.5})
        shapes.push_back(
            IconLine{{{display.left() + 10, y}, {display.right() - 10, y}}, QColor(18, 70, 34), 2});
    // A tuned response: a bass lift, a dip in the low mids and a presence peak, over a
    // logarithmic frequency axis from 20 Hz to 20 kHz.
    IconLine curve{{}, QColor(46, 230, 90), 7};
    constexpr int kPoints = 48;
    for (int i = 0; i <= kPoints; ++i) {
        const double t = static_cast<double>(i) / kPoints;
        const double octave = t * 10.0; // about ten octaves
        const double shelf = 1.0 / (1.0 + std::exp((octave - 2.4) * 2.2));
        const double dip = std::exp(-std::pow((octave - 4.4) / 0.9, 2));
        const double peak = std::exp(-std::pow((octave - 7.4) / 0.8, 2));
        const double db = 9.0 * shelf - 4.0 * dip + 7.0 * peak;
        curve.points.push_back({display.left() + 12 + t * (display.width() - 24), 110.0 - db * 3.2});
    }
    shapes.push_back(curve);
    // The faders: a slot and a metal cap each.
    const double capY[8] = {188, 194, 200, 186, 196, 192, 202, 190};
    for (int i = 0; i < 8; ++i) {
        const double x = 46 + i * 23.4;
        shapes.push_back(IconLine{{{x, 180}, {x, 224}}, QColor(6, 7, 8), 4});
        shapes.push_back(IconRect{{x - 8, capY[i], 16, 12},
                                  3,
                                  QColor(232, 234, 238),
                                  QColor(150, 154, 160),
                                  QColor(24, 25, 28),
                                  1.5});
    }
    return shapes;
}

QString svgColor(const QColor& c) {
    return c.name(QColor::HexRgb);
}

QString svgNumber(double v) {
    return QString::number(v, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

QString iconSvg(const std::vector<IconShape>& shapes) {
    QString defs, body;
    std::map<std::pair<QRgb, QRgb>, QString> gradients; // one definition per pair of colours
    for (const IconShape& shape : shapes) {
        if (const auto* r = std::get_if<IconRect>(&shape)) {
            QString fill = svgColor(r->top);
            if (r->top != r->bottom) {
                const auto key = std::make_pair(r->top.rgb(), r->bottom.rgb());
                auto known = gradients.find(key);
                if (known == gradients.end()) {
                    known = gradients.emplace(key, QStringLiteral("g%1").arg(gradients.size() + 1)).first;
                    defs += QStringLiteral(
                                "    <linearGradient id=\"%1\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
                                "<stop offset=\"0\" stop-color=\"%2\"/><stop offset=\"1\" stop-color=\"%3\"/>"
                                "</linearGradient>\n")
                                .arg(known->second, svgColor(r->top), svgColor(r->bottom));
                }
                fill = QStringLiteral("url(#%1)").arg(known->second);
            }
            body +=
                QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" fill=\"%6\"")
                    .arg(svgNumber(r->rect.x()), svgNumber(r->rect.y()), svgNumber(r->rect.width()),
                         svgNumber(r->rect.height()), svgNumber(r->radius), fill);
            if (r->stroke.isValid())
                body += QStringLiteral(" stroke=\"%1\" stroke-width=\"%2\"")
                            .arg(svgColor(r->stroke), svgNumber(r->strokeWidth));
            body += QStringLiteral("/>\n");
        } else {
            const auto& line = std::get<IconLine>(shape);
            QStringList points;
            for (const QPointF& p : line.points)
                points << svgNumber(p.x()) + QLatin1Char(',') + svgNumber(p.y());
            body +=
                QStringLiteral("  <polyline points=\"%1\" fill=\"none\" stroke=\"%2\" stroke-width=\"%3\" "
                               "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n")
                    .arg(points.join(QLatin1Char(' ')), svgColor(line.color), svgNumber(line.width));
        }
    }
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!-- Written by tools/artwork/gen_artwork; regenerate rather than edit. -->\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
                          "viewBox=\"0 0 256 256\">\n"
                          "  <defs>\n%1  </defs>\n%2</svg>\n")
        .arg(defs, body);
}

QImage iconImage(const std::vector<IconShape>& shapes, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / kIconCanvas, size / kIconCanvas);
    for (const IconShape& shape : shapes) {
        if (const auto* r = std::get_if<IconRect>(&shape)) {
            QLinearGradient gradient(r->rect.topLeft(), r->rect.bottomLeft());
            gradient.setColorAt(0, r->top);
            gradient.setColorAt(1, r->bottom);
            painter.setBrush(gradient);
            painter.setPen(r->stroke.isValid() ? QPen(r->stroke, r->strokeWidth) : QPen(Qt::NoPen));
            painter.drawRoundedRect(r->rect, r->radius, r->radius);
        } else {
            const auto& line = std::get<IconLine>(shape);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(line.color, line.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPolyline(line.points.data(), static_cast<int>(line.points.size()));
        }
    }
    return image;
}

int writeIcons(const QString& outDir) {
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "gen_artwork: cannot create %s\n", qPrintable(outDir));
        return 1;
    }
    const std::vector<IconShape> shapes = iconShapes();
    QFile svg(QDir(outDir).filePath(QStringLiteral("sonalis.svg")));
    const QByteArray text = iconSvg(shapes).toUtf8();
    if (!svg.open(QIODevice::WriteOnly | QIODevice::Truncate) || svg.write(text) != text.size()) {
        std::fprintf(stderr, "gen_artwork: cannot write %s\n", qPrintable(svg.fileName()));
        return 1;
    }
    for (int size : kIconSizes) {
        QImage image = iconImage(shapes, size);
        image.setText(QString(), QString());
        const QString path = QDir(outDir).filePath(QStringLiteral("sonalis-%1.png").arg(size));
        if (!image.save(path, "PNG", 9)) {
            std::fprintf(stderr, "gen_artwork: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--icon") == 0)
        return writeIcons(QString::fromLocal8Bit(argv[2]));
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_artwork <res-dir> | gen_artwork --icon <out-dir>\n");
        return 2;
    }
    const QDir resDir(QString::fromLocal8Bit(argv[1]));
    if (!resDir.mkpath(QStringLiteral("bitmaps"))) {
        std::fprintf(stderr, "gen_artwork: cannot create %s/bitmaps\n", argv[1]);
        return 1;
    }

    const QRegion bigShape = buttonShape(128, 25, 6);
    const QRegion smallShape = circleShape(11);
    const std::map<int, std::function<QImage()>> makers{
        {BitmapId::Background, [] { return background(1024, 768); }},
        {BitmapId::ButtonPressed, [&] { return buttonFace(128, 25, bigShape, true); }},
        {BitmapId::ButtonNormal, [&] { return buttonFace(128, 25, bigShape, false); }},
        {BitmapId::ButtonMask, [&] { return maskFrom(bigShape, 128, 25); }},
        {BitmapId::SmallButtonPressed, [&] { return smallFace(11, smallShape, true); }},
        {BitmapId::SmallButtonNormal, [&] { return smallFace(11, smallShape, false); }},
        {BitmapId::SmallButtonMask, [&] { return maskFrom(smallShape, 11, 11); }},
        {BitmapId::ThumbVertical, [] { return thumb(12, 20, true, false); }},
        {BitmapId::ChannelVertical, [] { return channel(77, 20, true); }},
        {BitmapId::ChannelHorizontal, [] { return channel(77, 20, false); }},
        {BitmapId::ThumbHorizontal, [] { return thumb(12, 20, false, false); }},
        {BitmapId::ThumbActive, [] { return thumb(12, 20, true, true); }},
        {BitmapId::IndicatorRed, [] { return indicator(16, QColor(255, 40, 40), true); }},
        {BitmapId::IndicatorGreen, [] { return indicator(16, QColor(0, 80, 0), false); }},
    };

    QString qrc;
    QTextStream list(&qrc);
    list << "<!-- Written by tools/artwork/gen_artwork; regenerate rather than edit. -->\n"
         << "<RCC>\n  <qresource prefix=\"/\">\n";
    for (const BitmapInfo& info : kBitmapTable) {
        const auto maker = makers.find(info.id);
        if (maker == makers.end()) {
            std::fprintf(stderr, "gen_artwork: no drawing for bitmap %d\n", info.id);
            return 1;
        }
        const QImage image = maker->second();
        if (image.width() != info.width || image.height() != info.height) {
            std::fprintf(stderr, "gen_artwork: bitmap %d came out %dx%d, expected %dx%d\n", info.id,
                         image.width(), image.height(), info.width, info.height);
            return 1;
        }
        const QString name = QStringLiteral("bitmaps/%1.png").arg(info.id);
        if (!writePng(image, resDir.filePath(name)))
            return 1;
        list << "    <file>" << name << "</file>\n";
    }
    list << "  </qresource>\n</RCC>\n";
    list.flush();

    QFile qrcFile(resDir.filePath(QStringLiteral("bitmaps.qrc")));
    if (!qrcFile.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        qrcFile.write(qrc.toUtf8()) != qrc.toUtf8().size()) {
        std::fprintf(stderr, "gen_artwork: cannot write %s\n", qPrintable(qrcFile.fileName()));
        return 1;
    }
    return 0;
}
