#pragma once
// The focus mark of every skinned control, in the theme's look: a dotted line
// in the palette's highlight colour just inside the control's outline, so a
// user tabbing through the page sees where Space or the arrow keys will act.
#include <QRegion>

class QPainter;
class QWidget;

// `shape`: the control's outline in widget coordinates (a masked button's region);
// empty for the whole rectangle.
void DrawFocusMark(QPainter& painter, const QWidget& widget, const QRegion& shape = QRegion());
