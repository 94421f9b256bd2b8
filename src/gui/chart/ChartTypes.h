#pragma once
// Shared pieces of the chart engine: the logical coordinate system, rectangles
// in it, font descriptions, pens and text placement.
//
// Charts draw in 0.1 mm logical units with y growing upwards, at a fixed
// 96 pixels per inch, so a drawing looks the same on every screen. The caller
// sets LogicalTransform() on its painter; logical (0, 0) is then the device's
// top-left corner and the visible area has negative y.
#include <QColor>
#include <QFont>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTransform>

class QAction;
class QMenu;
class QPainter;

namespace chart {

inline constexpr double kPixelsPerInch = 96.0;
inline constexpr double kUnitsPerInch = 254.0; // 0.1 mm
inline constexpr double kPixelsPerUnit = kPixelsPerInch / kUnitsPerInch;
inline constexpr double kMillimetresPerPoint = 0.3527777777777778;

// The sizes offered by the menus for title and label fonts.
inline constexpr int kFontSizeChoices[7] = {8, 10, 12, 18, 24, 36, 48};

// Logical units (0.1 mm, y up) to device pixels.
QTransform LogicalTransform();
// Converts a logical coordinate computed in double precision to an integer
// position, truncating toward zero; far-away values are pinned so that points
// of a curve that run off the plot never overflow.
int ToLogical(double value);

} // namespace chart

// A rectangle in logical units with y upwards: when normalised, left <= right
// and bottom <= top.
struct CLogRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return top - bottom; }
    bool isEmpty() const { return right <= left || top <= bottom; }
    CLogRect normalized() const;
    CLogRect intersected(const CLogRect& other) const;
    // Moves every edge toward the centre by `amount` (outward when negative).
    CLogRect shrunk(int amount) const;
    bool contains(int x, int y) const { return x >= left && x <= right && y >= bottom && y <= top; }
    // The same area as a Qt rectangle in logical coordinates (y of the bottom edge first).
    QRectF toRectF() const;
    bool operator==(const CLogRect&) const = default;

    // The logical rectangle covering an image or widget of `pixels` size.
    static CLogRect ForPixels(QSize pixels);
};

// A font as the chart stores it: the size is in points and becomes a height of
// size / 0.3527... logical units when the font is made.
struct CFontDescription {
    QString faceName = QStringLiteral("Arial");
    int size = 14;
    int weight = 700;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    // "%d point %s", as the settings dialogs show a font.
    QString describe() const;
    bool operator==(const CFontDescription&) const = default;
};

namespace chart {

// Height in logical units of a font of the given size in points.
int FontHeightUnits(int size);
// The font to draw with: `description` at `size` points (its own size when 0).
QFont MakeFont(const CFontDescription& description, int size = 0);
// Text extent in logical units.
int TextWidth(const QFont& font, const QString& text);
int TextHeight(const QFont& font);
int AverageCharWidth(const QFont& font);
// Width of the ink of `text` (without the side bearings), in logical units.
int InkWidth(const QFont& font, const QString& text);

// A cosmetic pen `width` pixels wide (at least one), as line and grid sizes
// read in the menus and dialogs; `style` 0 solid, 1 dashed, 2 dotted,
// 3 dash-dot, 4 dash-dot-dot.
QPen MakePen(const QColor& color, int width, int style);

// Where the anchor point lies on the text's box.
enum class Anchor { TopCentre, BottomCentre, LeftCentre, RightCentre, Centre };

// Draws one line of text on a painter that carries LogicalTransform() (or any
// transform), upright in device space and turned by `angle` degrees
// counter-clockwise about the anchor.
void DrawText(QPainter& painter, const QFont& font, const QColor& color, QPointF anchor, const QString& text,
              Anchor where, int angle = 0);

// Context menus: an item carrying a chart command id. The chart tells its own
// items from those of the caller's menu by the mark this puts on the action.
QAction* AddCommand(QMenu& menu, const QString& text, int id, bool checked = false);
bool IsChartCommand(const QAction* action);

} // namespace chart
