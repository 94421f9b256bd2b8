#include "controls/FocusMark.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QWidget>

void DrawFocusMark(QPainter& painter, const QWidget& widget, const QRegion& shape) {
    painter.save();
    painter.setBrush(Qt::NoBrush);
    const QColor colour = widget.palette().color(QPalette::Highlight);
    if (shape.isEmpty() || shape == QRegion(widget.rect())) {
        painter.setPen(QPen(colour, 1, Qt::DotLine));
        painter.drawRect(widget.rect().adjusted(0, 0, -1, -1));
    } else {
        // The outline of the shape, stroked two pixels wide and clipped to the shape:
        // the inner pixel of the line follows any mask, round or square.
        QPainterPath outline;
        outline.addRegion(shape);
        painter.setClipRegion(shape, Qt::IntersectClip);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(colour, 2, Qt::DotLine, Qt::FlatCap));
        painter.drawPath(outline.simplified());
    }
    painter.restore();
}
