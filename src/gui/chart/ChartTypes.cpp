#include "chart/ChartTypes.h"

#include "controls/Fonts.h"

#include <QAction>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace chart {

QTransform LogicalTransform() {
    return QTransform::fromScale(kPixelsPerUnit, -kPixelsPerUnit);
}

int ToLogical(double value) {
    // About a kilometre beyond any plot: far enough to keep lines' directions,
    // small enough for integer arithmetic on the result.
    constexpr double kLimit = 1.0e7;
    if (std::isnan(value))
        return static_cast<int>(-kLimit);
    return static_cast<int>(std::clamp(value, -kLimit, kLimit));
}

int FontHeightUnits(int size) {
    return static_cast<int>(size / kMillimetresPerPoint);
}

QFont MakeFont(const CFontDescription& description, int size) {
    // "Arial" is drawn with the built-in family, so label room is the same on every machine.
    QFont font = BundledFont(description.faceName);
    const int units = FontHeightUnits(size > 0 ? size : description.size);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(units * kPixelsPerUnit))));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(description.weight, 1, 1000)));
    font.setItalic(description.italic);
    font.setUnderline(description.underline);
    font.setStrikeOut(description.strikeOut);
    return font;
}

int TextWidth(const QFont& font, const QString& text) {
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text) / kPixelsPerUnit));
}

int TextHeight(const QFont& font) {
    return static_cast<int>(std::ceil(QFontMetricsF(font).height() / kPixelsPerUnit));
}

int AverageCharWidth(const QFont& font) {
    return static_cast<int>(std::ceil(QFontMetricsF(font).averageCharWidth() / kPixelsPerUnit));
}

int InkWidth(const QFont& font, const QString& text) {
    return static_cast<int>(std::ceil(QFontMetricsF(font).tightBoundingRect(text).width() / kPixelsPerUnit));
}

QPen MakePen(const QColor& color, int width, int style) {
    static constexpr Qt::PenStyle kStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                               Qt::DashDotDotLine};
    QPen pen(color);
    pen.setCosmetic(true);
    // In pixels: in tenths of a millimetre every size up to 3 would draw one pixel wide.
    pen.setWidth(std::max(1, width));
    pen.setStyle(style >= 0 && style < 5 ? kStyles[style] : Qt::SolidLine);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

void DrawText(QPainter& painter, const QFont& font, const QColor& color, QPointF anchor, const QString& text,
              Anchor where, int angle) {
    if (text.isEmpty())
        return;
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(text);
    const double height = metrics.height();
    // Centred texts are centred by their ink as measured in the font: a "1" stands right of
    // the middle of its advance, so "1k" centred by the advance would sit right of its tick.
    const QRectF ink = metrics.tightBoundingRect(text);
    const double middle = ink.width() > 0 ? ink.left() + ink.width() / 2 : width / 2;
    double x = 0;
    double y = 0;
    switch (where) {
    case Anchor::TopCentre:
        x = -middle;
        break;
    case Anchor::BottomCentre:
        x = -middle;
        y = -height;
        break;
    case Anchor::LeftCentre:
        y = -height / 2;
        break;
    case Anchor::RightCentre:
        x = -width;
        y = -height / 2;
        break;
    case Anchor::Centre:
        x = -middle;
        y = -height / 2;
        break;
    }
    const QPointF device = painter.transform().map(anchor);
    painter.save();
    painter.resetTransform();
    painter.translate(device);
    painter.rotate(-angle); // device y grows downwards
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QPointF(x, y + metrics.ascent()), text);
    painter.restore();
}

namespace {
constexpr char kChartCommandProperty[] = "sonalisChartCommand";
}

QAction* AddCommand(QMenu& menu, const QString& text, int id, bool checked) {
    QAction* action = menu.addAction(text);
    action->setData(id);
    action->setProperty(kChartCommandProperty, true);
    // Like a platform menu: only a ticked item shows a mark.
    action->setCheckable(checked);
    action->setChecked(checked);
    return action;
}

bool IsChartCommand(const QAction* action) {
    return action != nullptr && action->property(kChartCommandProperty).toBool();
}

} // namespace chart

CLogRect CLogRect::normalized() const {
    return {std::min(left, right), std::max(top, bottom), std::max(left, right), std::min(top, bottom)};
}

CLogRect CLogRect::intersected(const CLogRect& other) const {
    return {std::max(left, other.left), std::min(top, other.top), std::min(right, other.right),
            std::max(bottom, other.bottom)};
}

CLogRect CLogRect::shrunk(int amount) const {
    return {left + amount, top - amount, right - amount, bottom + amount};
}

QRectF CLogRect::toRectF() const {
    return QRectF(left, bottom, width(), height());
}

CLogRect CLogRect::ForPixels(QSize pixels) {
    return {0, 0, static_cast<int>(std::lround(pixels.width() / chart::kPixelsPerUnit)),
            -static_cast<int>(std::lround(pixels.height() / chart::kPixelsPerUnit))};
}

QString CFontDescription::describe() const {
    return QStringLiteral("%1 point %2").arg(size).arg(faceName);
}
