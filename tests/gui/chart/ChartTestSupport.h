#pragma once
// Helpers shared by the chart tests: rendering into an image, mapping logical
// points to pixels and looking for colours.
#include "chart/XYChart.h"

#include <QImage>
#include <QPainter>

#include <vector>

inline const QColor kOutside(40, 40, 40); // the target's background around the plot

inline QImage Render(CChart& chart, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(kOutside);
    QPainter painter(&image);
    painter.setBackground(kOutside);
    painter.setTransform(chart::LogicalTransform());
    chart.OnDraw(painter, CLogRect::ForPixels(size));
    return image;
}

// The pixel a logical point falls on.
inline QPoint ToPixel(QPoint logical) {
    return chart::LogicalTransform().map(QPointF(logical)).toPoint();
}
inline QPoint ToPixel(int x, int y) {
    return ToPixel(QPoint(x, y));
}

inline bool Is(const QImage& image, int x, int y, QColor color) {
    return image.rect().contains(x, y) && image.pixelColor(x, y) == color;
}

// Columns of row `y` between x0 and x1 (inclusive) that have `color`.
inline std::vector<int> ColumnsWith(const QImage& image, int y, QColor color, int x0 = 0, int x1 = -1) {
    if (x1 < 0)
        x1 = image.width() - 1;
    std::vector<int> columns;
    for (int x = std::max(0, x0); x <= std::min(x1, image.width() - 1); ++x)
        if (image.pixelColor(x, y) == color)
            columns.push_back(x);
    return columns;
}

// Whether any pixel of the rectangle has `color`.
inline bool AnyIn(const QImage& image, const QRect& area, QColor color) {
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixelColor(x, y) == color)
                return true;
    return false;
}

// Horizontal extent [first, last] of `color` inside `area`, or {-1, -1}.
inline std::pair<int, int> ExtentX(const QImage& image, const QRect& area, QColor color) {
    int first = -1, last = -1;
    const QRect r = area.intersected(image.rect());
    for (int x = r.left(); x <= r.right(); ++x)
        for (int y = r.top(); y <= r.bottom(); ++y)
            if (image.pixelColor(x, y) == color) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

// A chart in the plot window's fashion: level axis on the left, frequency axis
// at the bottom, user ranges.
inline void SetUpAxes(CXYChart& chart, double xMin, double xMax, double yMin, double yMax, bool logX) {
    CAxis* y = chart.AddAxis(kAxisLeft);
    y->SetUserRange(yMin, yMax);
    y->majorTicks = 3;
    CAxis* x = chart.AddAxis(kAxisBottom);
    x->SetUserRange(xMin, xMax);
    x->majorTicks = 9;
    x->SetLogarithmic(logX);
}

inline int AddPoints(CXYChart& chart, const std::vector<double>& xs, const std::vector<double>& ys) {
    std::vector<double> values(xs);
    values.insert(values.end(), ys.begin(), ys.end());
    const int id = chart.AddData(2, static_cast<int>(xs.size()), values);
    chart.ComputeRanges(-1);
    return id;
}

// The column (or row) holding the most pixels of `color`: where a long line
// of that colour runs, such as an axis line or the frame.
inline int Busiest(const QImage& image, QColor color, bool columns) {
    const int lines = columns ? image.width() : image.height();
    const int along = columns ? image.height() : image.width();
    int best = -1, bestCount = 0;
    for (int line = 0; line < lines; ++line) {
        int count = 0;
        for (int i = 0; i < along; ++i)
            count += image.pixelColor(columns ? line : i, columns ? i : line) == color ? 1 : 0;
        if (count > bestCount) {
            bestCount = count;
            best = line;
        }
    }
    return best;
}

// The plot area's edges in pixels, found from the drawing itself: the left
// and bottom axis lines (in their own colours) and the frame's right and top
// lines (white).
struct PixelPlot {
    int left, right, top, bottom;
};
inline PixelPlot FindPlot(const QImage& image, QColor leftAxis, QColor bottomAxis, QColor frame) {
    return {Busiest(image, leftAxis, true), Busiest(image, frame, true), Busiest(image, frame, false),
            Busiest(image, bottomAxis, false)};
}

// The horizontal extent of the pixels for which `inked` holds that covers
// column `x` within rows [top, top + height): columns are joined across gaps of
// up to `maxGap` empty columns, the spacing between letters, but not between labels.
template <typename Inked>
std::pair<int, int> ExtentAround(const QImage& image, int x, int top, int height, Inked inkedPixel,
                                 int maxGap) {
    auto inked = [&](int column) {
        if (column < 0 || column >= image.width())
            return false;
        for (int y = std::max(0, top); y < std::min(image.height(), top + height); ++y)
            if (inkedPixel(image.pixelColor(column, y)))
                return true;
        return false;
    };
    int seed = -1;
    for (int d = 0; d <= maxGap && seed < 0; ++d)
        seed = inked(x - d) ? x - d : inked(x + d) ? x + d : -1;
    if (seed < 0)
        return {-1, -1};
    auto walk = [&](int from, int step) {
        int last = from, gap = 0;
        for (int c = from + step; gap <= maxGap && c >= 0 && c < image.width(); c += step) {
            if (inked(c)) {
                last = c;
                gap = 0;
            } else {
                ++gap;
            }
        }
        return last;
    };
    return {walk(seed, -1), walk(seed, 1)};
}

// Text drawn exactly in `color` (its fully covered pixels).
inline std::pair<int, int> TextAround(const QImage& image, int x, int top, int height, QColor color,
                                      int maxGap = 3) {
    return ExtentAround(
        image, x, top, height, [color](QColor c) { return c == color; }, maxGap);
}

// All ink on `background`, the anti-aliased edges of letters included.
inline std::pair<int, int> InkAround(const QImage& image, int x, int top, int height, QColor background,
                                     int maxGap = 3) {
    return ExtentAround(
        image, x, top, height, [background](QColor c) { return c != background; }, maxGap);
}
