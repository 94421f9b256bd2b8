/*
 * Draws data sets against axes and runs the chart's menu. A drawing goes from ComputeLayout, which
 * fits ranges, plot rectangle and grid lines, to PrepareLayers, which keeps the parts free of data
 * as two images, and then to DrawChart, which lays the lower image, the data and the upper image
 * over each other. TakeChangedRegion places the points beforehand, compares them with the last
 * placement and keeps them, so that drawing with the same layout can reuse them. Menu choices
 * arrive as numbers in RunCommand, whose result tells whether to redraw. Logical y grows upwards,
 * so a rectangle's top is its larger y.
 */
#include "chart/XYChart.h"

#include "chart/ChartCommands.h"
#include "chart/DataSettingsDialog.h"
#include "chart/PlotSettingsDialog.h"

#include <QAction>
#include <QDataStream>
#include <QIODevice>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace chart;

namespace {

// Logical units left free on each side of the plot. The title is drawn at this distance above the
// plot, so the margin also serves as its gap.
constexpr int kPlotMargin = 20;

// Slot 0 of three sets without a title gives "Data set 1 of 3". A title of 16 characters is cut to
// its first 15 plus three dots, while one of exactly 15 stays whole.
QString DataMenuTitle(const QString& title, int slot, int count) {
    if (title.isEmpty())
        return QStringLiteral("Data set %1 of %2").arg(slot + 1).arg(count);
    if (title.size() > 15)
        return title.left(15) + QStringLiteral("...");
    return title;
}

// "Mark every %d points" and "Mark %d points" offer the current count, or 10.
int OfferedMarkerCount(int frequency) {
    // INT32_MIN has no positive counterpart, so std::abs would overflow on it. Otherwise the sign
    // is dropped: -25 offers 25, while 0, 1 and -1 offer 10.
    const int magnitude = frequency == INT32_MIN ? INT32_MAX : std::abs(frequency);
    return magnitude <= 1 ? 10 : magnitude;
}

// Side of the square tiles a layer is sorted into: small enough that the axes'
// strips leave most of the plot out, large enough to keep the list short.
constexpr int kLayerTile = 32;

// Premultiplied pixels: transparent ones are all zero.
bool Every(const QImage& image, const QRect& tile, bool (*test)(QRgb)) {
    // QRect's right() and bottom() are the last pixels inside, hence the <= in both loops. The
    // rows are read as QRgb, so the image must have 32 bits per pixel. The scan ends at the first
    // pixel that fails the test.
    for (int y = tile.top(); y <= tile.bottom(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = tile.left(); x <= tile.right(); ++x)
            if (!test(row[x]))
                return false;
    }
    return true;
}

// Sorted once per look and size, so each drawing copies the opaque parts,
// blends only where there is partial cover and skips the empty parts.
// Sorted once per look and size, so each drawing copies the opaque parts,
// blends only where there is partial cover and skips the empty parts. Runs of
// one kind along a row become one rectangle.
template <typename Tiles> void SortTiles(const QImage& image, Tiles& tiles) {
    // Clearing first lets the same lists be filled again for a new image.
    tiles.opaque.clear();
    tiles.blended.clear();
    for (int y = 0; y < image.height(); y += kLayerTile) {
        // Starts afresh for each row, so a run never reaches into the row below.
        std::vector<QRect>* previous = nullptr;
        for (int x = 0; x < image.width(); x += kLayerTile) {
            // Tiles at the right and bottom edges are cut to the image: at a width of 70 they
            // start at 0, 32 and 64, and the last is 6 wide.
            const QRect tile = QRect(x, y, kLayerTile, kLayerTile).intersected(image.rect());
            std::vector<QRect>* list = nullptr;
            // Three cases: wholly opaque, wholly empty (in neither list), and the rest, which
            // needs blending.
            if (Every(image, tile, [](QRgb p) { return qAlpha(p) == 255; }))
                list = &tiles.opaque;
            else if (!Every(image, tile, [](QRgb p) { return p == 0; }))
                list = &tiles.blended;
            // When the tile to the left went into the same list, that list's last rectangle is
            // this row's run and is simply made wider. An empty tile sets previous to null and so
            // ends the run.
            if (list != nullptr && list == previous)
                list->back().setRight(tile.right());
            else if (list != nullptr)
                list->push_back(tile);
            previous = list;
        }
    }
}

// Puts a layer image on the painter tile by tile, with device as the place of the whole image. The
// painter's transform, composition mode and the rest of its state are as before on return.
template <typename Tiles>
void Blit(QPainter& painter, const QRect& device, const QImage& image, const Tiles& tiles) {
    painter.save();
    // The layer was rendered with the transform applied, so it must not be applied a second time.
    // The clip is asked for after this, which gives it in the same coordinates as the targets
    // below.
    painter.resetTransform();
    const qreal ratio = image.devicePixelRatio();
    const QRectF clip = painter.hasClipping() ? painter.clipBoundingRect() : QRectF(device);
    auto draw = [&](const std::vector<QRect>& list) {
        for (const QRect& tile : list) {
            // Tiles count image pixels, targets the painter's units: at a ratio of 2, a tile at x
            // = 64 lands 32 units from the device rectangle's left edge.
            const QRectF target(QPointF(device.topLeft()) + QPointF(tile.topLeft()) / ratio,
                                QSizeF(tile.size()) / ratio);
            if (target.intersects(clip))
                painter.drawImage(target, image, QRectF(tile));
        }
    };
    // Where the layer covers everything a copy gives the same pixels as blending.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    draw(tiles.opaque);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    draw(tiles.blended);
    painter.restore();
}

} // namespace

CXYChart::CXYChart() = default;
CXYChart::~CXYChart() = default;

// An out-of-range slot is moved to the nearest valid one, so the reference is always usable;
// writing through Attributes(-1) changes slot 0.
CDataAttributes& CXYChart::Attributes(int slot) {
    return attributes_[static_cast<std::size_t>(std::clamp(slot, 0, kMaxDataSets - 1))];
}

const CDataAttributes& CXYChart::Attributes(int slot) const {
    return attributes_[static_cast<std::size_t>(std::clamp(slot, 0, kMaxDataSets - 1))];
}

void CXYChart::SetDataDefaults(int slot) {
    if (slot >= 0 && slot < kMaxDataSets)
        attributes_[slot] = CDataAttributes{};
}

bool CXYChart::IsMarked(int k, int pointCount, int frequency) {
    // A positive frequency counts from the first point: 5 marks points 0, 5, 10 and so on.
    if (frequency > 0)
        return k % frequency == 0;
    if (frequency < 0) {
        // The points are split into steps and one point near the middle of each is marked. With 12
        // points and -3 the step is 4, and (2 + k + 1) % 4 is zero for k = 1, 5 and 9. Negating in
        // 64 bits avoids overflow for the lowest int, and the test for zero guards the remainder
        // below.
        const std::int64_t step = pointCount / -static_cast<std::int64_t>(frequency);
        if (step == 0)
            return true; // fewer points than markers asked for: mark them all
        return (step / 2 + k + 1) % step == 0;
    }
    return false;
}

bool CXYChart::ReplaceData(int slot, int extent1, int extent2, std::span<const double> values) {
    if (!CChart::ReplaceData(slot, extent1, extent2, values))
        return false;
    // New values make the stored ranges stale; the next ComputeRanges scans this set again. The
    // mark is set only after the base class has accepted the data, and slot is used unchecked on
    // the strength of that.
    attributes_[slot].rangesValid = false;
    return true;
}

bool CXYChart::RemoveData(int id) {
    const int slot = SlotOfId(id);
    if (slot < 0)
        return false;
    // The attributes move down while DataCount() still includes the set being removed. Removing
    // slot 0 of three copies 1 to 0 and 2 to 1, and the last used slot gets defaults, so a set
    // added there later does not inherit an old look.
    const int count = DataCount();
    for (int i = slot; i + 1 < count; ++i)
        attributes_[i] = attributes_[i + 1];
    attributes_[count - 1] = CDataAttributes{};
    return CChart::RemoveData(id);
}

// Finds the smallest and largest finite x and y of one set, or of every set when index is
// negative. Sets whose ranges are still valid are not scanned again.
void CXYChart::ComputeRanges(int index) {
    for (int slot = 0; slot < DataCount(); ++slot) {
        if (index >= 0 && slot != index)
            continue;
        CDataAttributes& a = attributes_[slot];
        const CChartData* data = Data(slot);
        if (a.rangesValid || data == nullptr)
            continue;
        const int n = data->Extent2();
        const std::vector<double>& v = data->Values();
        // The limits start reversed so that the first finite value replaces both. A set without
        // finite values keeps the minimum above the maximum.
        a.xMin = a.yMin = 1e30;
        a.xMax = a.yMax = -1e30;
        // Bounded by the size of the values as well, so an empty or short vector is not read past
        // its end.
        const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(n), v.size());
        // A response with a dead section holds minus infinity; such values
        // are drawn pinned to the plot's edge but do not stretch the range.
        for (std::size_t k = 0; k < count; ++k) {
            const double x = v[k];
            // x is taken from the start of the values and y from their last count entries: with 6
            // values and 3 points, y starts at v[3].
            const double y = v[v.size() - count + k];
            if (std::isfinite(x)) {
                a.xMin = std::min(a.xMin, x);
                a.xMax = std::max(a.xMax, x);
            }
            if (std::isfinite(y)) {
                a.yMin = std::min(a.yMin, y);
                a.yMax = std::max(a.yMax, y);
            }
        }
        a.rangesValid = true;
    }
}

// Merges the ranges of all sets and hands them to the axes. A set with nothing finite has reversed
// limits and so does not affect the merge; if no set has any, the axes are given 1e30 and -1e30.
void CXYChart::SetupRanges() {
    ComputeRanges(-1);
    double xMin = 1e30, xMax = -1e30, yMin = 1e30, yMax = -1e30;
    for (int slot = 0; slot < DataCount(); ++slot) {
        const CDataAttributes& a = attributes_[slot];
        if (!a.rangesValid)
            continue;
        xMin = std::min(xMin, a.xMin);
        xMax = std::max(xMax, a.xMax);
        yMin = std::min(yMin, a.yMin);
        yMax = std::max(yMax, a.yMax);
    }
    if (CAxis* x = XAxis())
        x->SetupRange(xMin, xMax);
    if (CAxis* y = YAxis())
        y->SetupRange(yMin, yMax);
}

// Takes the room for axes, outstanding labels and title off the drawing rectangle, one after the
// other. Since y grows upwards, room at the bottom is added and room at the top subtracted.
CLogRect CXYChart::GetPlotRect(const CLogRect& drawRect) const {
    CLogRect r = drawRect.normalized();
    for (int i = 0; i < AxisCount(); ++i) {
        const CAxis& axis = *Axis(i);
        // Every axis, the left one included, gets the room its labels and
        // title need, so none of them is cut off at the window's edge.
        switch (axis.location) {
        case kAxisLeft:
            r.left += axis.RoomNeeded();
            break;
        case kAxisRight:
            r.right -= axis.RoomNeeded();
            break;
        case kAxisBottom:
            r.bottom += axis.RoomNeeded();
            break;
        default:
            r.top -= axis.RoomNeeded();
            break;
        }
        // Without major ticks there are no labels to stand out at the corners.
        if (axis.majorTicks == 0)
            continue;
        // Room for the labels that stand out beyond the plot's corners.
        if (axis.IsVertical()) {
            // A whole text height is taken off at each end, for the labels at the two ends of a
            // vertical axis.
            const int half = TextHeight(MakeFont(axis.labelFont));
            r.top -= half;
            r.bottom += half;
        } else {
            // Labels of a horizontal axis extend to both sides of their tick, so half the width of
            // the first and of the last one is kept free.
            r.left += axis.FirstLabelWidth() / 2;
            r.right -= axis.EndLabelWidth() / 2;
        }
    }
    if (!title.isEmpty())
        r.top -= TextHeight(MakeFont(titleFont));
    return r.shrunk(kPlotMargin);
}

CXYChart::GridLines CXYChart::ComputeGridLines(const CLogRect& plot) const {
    GridLines lines;
    // Gathers the line positions of one axis. Horizontal lines stand at y values and so come from
    // the Y axis, vertical ones from the X axis; an absent axis, or one without width, gives none.
    auto collect = [&plot](const CAxis* axis, bool major, bool minor, std::vector<int>& majorOut,
                           std::vector<int>& minorOut) {
        if (axis == nullptr || !axis->HasWidth())
            return;
        // The range may run from high to low, so it is put in order before the comparison. The
        // tolerance follows its size: for 0 to 100 it is 1e-7, which drops ticks at 0 and 100 even
        // when rounding has moved them slightly.
        const double low = std::min(axis->rangeMin, axis->rangeMax);
        const double high = std::max(axis->rangeMin, axis->rangeMax);
        const double tolerance = (high - low) * 1e-9;
        if (major)
            for (double v : axis->MajorTickValues())
                if (v > low + tolerance && v < high - tolerance) // the ends are the frame
                    majorOut.push_back(ToLogical(axis->Position(v, plot)));
        if (minor)
            for (double v : axis->MinorGridValues(axis->minorTicks))
                minorOut.push_back(ToLogical(axis->Position(v, plot)));
    };
    collect(YAxis(), majorHorizontalGrids, minorHorizontalGrids, lines.majorY, lines.minorY);
    collect(XAxis(), majorVerticalGrids, minorVerticalGrids, lines.majorX, lines.minorX);
    return lines;
}

// Writes everything the layout and the two layers are made from into bytes, so that one comparison
// finds any change. A new setting that affects the background, grids, frame or title has to be
// written here too, or the old images stay in use. The data sets' own looks are left out, because
// data is not part of the layers.
QByteArray CXYChart::InputKey(const QTransform& t, qreal ratio, const CLogRect& drawRect) const {
    QByteArray key;
    QDataStream s(&key, QIODevice::WriteOnly);
    s << t.m11() << t.m12() << t.m21() << t.m22() << t.dx() << t.dy() << ratio;
    s << drawRect.left << drawRect.top << drawRect.right << drawRect.bottom;
    s << majorHorizontalGrids << majorVerticalGrids << minorHorizontalGrids << minorVerticalGrids;
    s << majorGridColor << minorGridColor << majorGridWidth << minorGridWidth << majorGridStyle
      << minorGridStyle << title << titleFont.faceName << titleFont.size << titleFont.weight
      << titleFont.italic << titleFont.underline << titleFont.strikeOut << titleColor << plotBackgroundColor
      << frameColor << fillPlotBackground;
    for (int i = 0; i < AxisCount(); ++i)
        Axis(i)->AppendState(s);
    return key;
}

QByteArray CXYChart::LayerKey(const QByteArray& input, const CLogRect& plot, const GridLines& grids) const {
    // Starts from a copy of the input key and appends what was worked out from it.
    QByteArray key = input;
    QDataStream s(&key, QIODevice::Append);
    s << plot.left << plot.top << plot.right << plot.bottom;
    for (const std::vector<int>* list : {&grids.majorX, &grids.minorX, &grids.majorY, &grids.minorY}) {
        // The length goes before the values so that the borders between lists count: {1, 2}
        // followed by {3} must not give the same bytes as {1} followed by {2, 3}.
        s << static_cast<quint32>(list->size());
        for (int v : *list)
            s << v;
    }
    // The input key was written before ApplyDrawingMinorTicks ran; the axes are written again
    // here, in the state they are drawn in.
    for (int i = 0; i < AxisCount(); ++i)
        Axis(i)->AppendState(s);
    return key;
}

// Draws what lies beneath the data. The order matters, as later parts cover earlier ones:
// background, major lines, minor lines, frame, title.
void CXYChart::RenderUnder(QPainter& painter, const CLogRect& drawRect, const CLogRect& plot,
                           const GridLines& grids) const {
    if (fillPlotBackground)
        painter.fillRect(plot.toRectF(), plotBackgroundColor);
    auto lines = [&](const std::vector<int>& xs, const std::vector<int>& ys, const QPen& pen) {
        painter.setPen(pen);
        for (int x : xs)
            painter.drawLine(x, plot.bottom, x, plot.top);
        for (int y : ys)
            painter.drawLine(plot.left, y, plot.right, y);
    };
    lines(grids.majorX, grids.majorY, MakePen(majorGridColor, majorGridWidth, majorGridStyle));
    lines(grids.minorX, grids.minorY, MakePen(minorGridColor, minorGridWidth, minorGridStyle));

    painter.setPen(MakePen(frameColor, 1, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot.toRectF());

    if (title.isEmpty())
        return;
    // Shrunk to fit the drawing's width; the stored size stays.
    int size = titleFont.size;
    // Goes down one size at a time until the title fits, and stops at 4 even if it still does not.
    while (size > 4 && TextWidth(MakeFont(titleFont, size), title) > drawRect.width())
        --size;
    const QFont font = MakeFont(titleFont, size);
    // Centred over the plot, but never pushed out of the drawing.
    const double half = TextWidth(font, title) / 2.0;
    // With a drawing from 0 to 200, a plot from 60 to 190 and a half width of 90, the plot's
    // centre of 125 is moved to 110 and the text ends at 200. The std::max keeps the upper bound
    // from falling below the lower one, which std::clamp does not allow; a title too wide at size
    // 4 then starts at the left edge.
    const double centre = std::clamp((plot.left + plot.right) / 2.0, drawRect.left + half,
                                     std::max(drawRect.left + half, drawRect.right - half));
    DrawText(painter, font, titleColor, QPointF(centre, plot.top + kPlotMargin), title, Anchor::BottomCentre);
}

void CXYChart::RenderOver(QPainter& painter, const CLogRect& plot) const {
    for (int i = 0; i < AxisCount(); ++i)
        Axis(i)->Draw(painter, plot);
}

const CXYChart::Layout& CXYChart::ComputeLayout(const QTransform& transform, qreal ratio,
                                                const CLogRect& draw) {
    // Comes before the key is made: the key, the label widths and the grid lines are all taken
    // from the axes with their current ranges.
    SetupRanges();
    // The plot rectangle measures the axes' labels: worked out again only when what it
    // depends on changed, not for every drawing of new data.
    QByteArray input = InputKey(transform, ratio, draw);
    if (input != layoutInput_ || layout_.key.isEmpty()) {
        Layout& layout = layout_;
        // The steps build on each other: the grid lines need the plot rectangle, and the key needs
        // both. The input is moved away only after LayerKey has read it.
        layout.frame.plot = GetPlotRect(draw);
        layout.grids = ComputeGridLines(layout.frame.plot);
        for (int i = 0; i < AxisCount(); ++i)
            Axis(i)->ApplyDrawingMinorTicks();
        layout.frame.device = transform.mapRect(draw.toRectF()).toAlignedRect();
        layout.key = LayerKey(input, layout.frame.plot, layout.grids);
        layoutInput_ = std::move(input);
    }
    // Needed when the stored layout is reused, because the block above is skipped then. Either way
    // the axes leave here with their drawing ticks applied.
    for (int i = 0; i < AxisCount(); ++i)
        Axis(i)->ApplyDrawingMinorTicks();
    return layout_;
}

const CXYChart::Layout& CXYChart::PrepareLayers(const QPainter& painter, const CLogRect& draw) {
    // The pixel ratio is that of the painter's device, or 1 if the painter has none; it is part of
    // the key, so a move to a screen with another ratio renders the layers again.
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    const Layout& layout = ComputeLayout(painter.transform(), ratio, draw);
    const CLogRect& plot = layout.frame.plot;
    const QRect& device = layout.frame.device;

    // What does not depend on the data is drawn once per look and size and
    // kept as two images, beneath and above the data.
    if (layout.key != layers_.key || device != layers_.deviceRect) {
        auto render = [&](QImage& image, auto&& drawLayer) {
            // The image has ratio times as many pixels in each direction as the device rectangle.
            // Premultiplied 32-bit pixels are what the tile tests expect, and the transparent fill
            // makes untouched ones all zero.
            image = QImage(device.size() * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            QPainter layer(&image);
            // The painter's transform is applied first, then the shift that brings the device
            // rectangle's top left corner to the image's origin.
            layer.setTransform(painter.transform() * QTransform::fromTranslate(-device.x(), -device.y()));
            drawLayer(layer);
        };
        render(layers_.under, [&](QPainter& p) { RenderUnder(p, draw, plot, layout.grids); });
        render(layers_.over, [&](QPainter& p) { RenderOver(p, plot); });
        // The tile lists describe these very images, so they are sorted again each time the images
        // are rendered. Key and rectangle are stored last, once both layers are complete.
        SortTiles(layers_.under, layers_.underTiles);
        SortTiles(layers_.over, layers_.overTiles);
        layers_.key = layout.key;
        layers_.deviceRect = device;
    }
    return layout;
}

// Tells what has to be repainted since the previous call and remembers the present state for the
// next one. No value means that there is nothing to compare with or that the layout changed, so
// the whole drawing is due; an empty region means that nothing moved. Asking twice in a row
// therefore gives an empty region the second time.
std::optional<QRegion> CXYChart::TakeChangedRegion(const QTransform& transform, qreal ratio,
                                                   const CLogRect& drawRect) {
    const CLogRect draw = drawRect.normalized();
    if (draw.isEmpty()) {
        ForgetDrawn();
        return std::nullopt;
    }
    const Layout& layout = ComputeLayout(transform, ratio, draw);
    std::vector<PlacedSet> placed(static_cast<std::size_t>(DataCount()));
    for (int slot = 0; slot < DataCount(); ++slot) {
        PlacedSet& set = placed[static_cast<std::size_t>(slot)];
        // The look is kept for each set, but the points stay empty for one that cannot be drawn. A
        // set that loses its data is thus compared as old points against none, and its former area
        // is repainted.
        set.look = attributes_[slot];
        const CChartData* data = Data(slot);
        if (data != nullptr && data->IsDrawable() && data->PointCount() > 0) {
            PlacePoints(slot, layout.frame.plot, set.points);
            set.revision = data->Revision();
        }
    }
    std::optional<QRegion> changed;
    if (!placedKey_.isEmpty() && layout.key == placedKey_) {
        changed.emplace();
        const PlacedSet none;
        // Runs to the longer of the two lists. A set that was added or removed is compared with an
        // empty one, which puts its whole span into the region.
        for (std::size_t i = 0; i < std::max(placed.size(), placed_.size()); ++i)
            *changed += SetChange(i < placed_.size() ? placed_[i] : none,
                                  i < placed.size() ? placed[i] : none, layout, transform);
    }
    placedKey_ = layout.key;
    placed_ = std::move(placed);
    return changed;
}

namespace {

// The attributes that decide a data set's pixels (its ranges reach them only through the axes).
bool SameLook(const CDataAttributes& a, const CDataAttributes& b) {
    // An attribute that changes how a set is drawn has to be compared here as well; otherwise a
    // change to it would leave the old pixels standing when the points stay the same.
    return a.chartType == b.chartType && a.color == b.color && a.markerShape == b.markerShape &&
           a.markerSize == b.markerSize && a.markerFrequency == b.markerFrequency &&
           a.filledMarker == b.filledMarker && a.lineSize == b.lineSize && a.lineStyle == b.lineStyle;
}

// The same condition under which DrawDataSet draws markers, so the spans allow for them exactly
// when they appear.
bool HasMarkers(const CDataAttributes& a) {
    return a.markerShape != 0 && a.markerFrequency != 0;
}

// Unchanged points between two changed ones up to which both count as one change: fewer
// rectangles to repaint for a little more area.
constexpr int kJoinedGap = 8;

} // namespace

QRect CXYChart::SetSpan(const PlacedSet& set, int first, int last, const Layout& layout,
                        const QTransform& transform) const {
    const int n = static_cast<int>(set.points.size());
    // Callers pass k - 1 and last + 1 without looking at the ends, so both are brought into the
    // list here. An empty set gives an empty rectangle.
    first = std::max(first, 0);
    last = std::min(last, n - 1);
    if (n == 0 || first > last)
        return {};
    const CLogRect& plot = layout.frame.plot;
    const CLogRect clip = plot.shrunk(-1); // as the drawing clips the data
    int left = set.points[first].x(), right = left;
    int bottom = set.points[first].y(), top = bottom;
    auto take = [&](QPoint p) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        bottom = std::min(bottom, p.y());
        top = std::max(top, p.y());
    };
    for (int k = first + 1; k <= last; ++k)
        take(set.points[k]);
    if (first == 0) {
        // Lines and markers start at the first point clamped into the plot; a histogram's
        // steps run out to the plot's edges.
        take(QPoint(std::clamp(set.points[0].x(), plot.left, plot.right),
                    std::clamp(set.points[0].y(), plot.bottom, plot.top)));
        if (set.look.chartType == kHistogram)
            take(QPoint(plot.left, set.points[0].y()));
    }
    if (last == n - 1 && set.look.chartType == kHistogram)
        take(QPoint(plot.right, set.points[n - 1].y()));
    CLogRect span{left, top, right, bottom};
    // A marker reaches markerSize to each side of its point, so the span grows by that much, and
    // by one unit more, on all sides.
    if (HasMarkers(set.look))
        span = span.shrunk(-std::abs(set.look.markerSize) - 1);
    span = span.intersected(clip);
    // Strictly smaller, because a level stretch has equal top and bottom and still has a line to
    // repaint.
    if (span.right < span.left || span.top < span.bottom)
        return {};
    // Lines are drawn with cosmetic pens: their width is in device pixels around the
    // points; one more pixel takes the rounding of the corners.
    const int pen = (HasMarkers(set.look) ? std::max(set.look.lineSize, 1) : set.look.lineSize) / 2 + 2;
    // With a line size of 5 the rectangle grows by 5 / 2 + 2 = 4 pixels on each side. The mapping
    // goes to device pixels first, since that is where the pen's width is measured.
    const QRect device = transform.mapRect(QRectF(span.left, span.bottom, span.width(), span.height()))
                             .toAlignedRect()
                             .adjusted(-pen, -pen, pen, pen);
    const QRect clipDevice = transform.mapRect(clip.toRectF()).toAlignedRect().adjusted(-1, -1, 1, 1);
    // Nothing outside the data's clip can change, so a large marker or a far-off point does not
    // enlarge the area to repaint.
    return device.intersected(clipDevice);
}

// Walks both point lists together and collects the stretches that differ. The points are matched
// by position, so a changed point count, like a changed look, makes the old and the new curve
// count as changed in full.
QRegion CXYChart::SetChange(const PlacedSet& before, const PlacedSet& after, const Layout& layout,
                            const QTransform& transform) const {
    const int n = static_cast<int>(after.points.size());
    auto whole = [&](const PlacedSet& set) {
        return SetSpan(set, 0, static_cast<int>(set.points.size()) - 1, layout, transform);
    };
    if (!SameLook(before.look, after.look) || static_cast<int>(before.points.size()) != n)
        return QRegion(whole(before)) + whole(after);
    // A dash pattern runs on from the first change to the end of the line.
    const bool runsOn = after.look.lineStyle != 0 && after.look.chartType != kScatter;
    QRegion changed;
    int k = 0;
    while (k < n) {
        if (before.points[k] == after.points[k]) {
            ++k;
            continue;
        }
        // Extends the stretch over short unchanged gaps, measured from the last change found.
        // Changes at 10 and 18 become one stretch, and the search goes on up to 26; changes at 10
        // and 19 stay apart.
        int last = k;
        for (int next = k + 1; next < n && next <= last + kJoinedGap; ++next)
            if (before.points[next] != after.points[next])
                last = next;
        if (runsOn)
            last = n - 1;
        // The lines into and out of a moved point change with it.
        changed += SetSpan(before, k - 1, last + 1, layout, transform);
        // Both placements are added: the old one so that its pixels are cleared, the new one so
        // that they are drawn.
        changed += SetSpan(after, k - 1, last + 1, layout, transform);
        k = last + 1;
    }
    return changed;
}

// Gives the part of the drawing that the lower layer fills with opaque pixels, so what was there
// before does not show through. It prepares the layers if needed, which lets it be called ahead of
// DrawChart with the same rectangle.
QRegion CXYChart::CoveredRegion(const QPainter& painter, const CLogRect& drawRect) {
    const CLogRect draw = drawRect.normalized();
    if (draw.isEmpty())
        return {};
    const Frame& frame = PrepareLayers(painter, draw).frame;
    // On a scaled device a tile's edge can fall inside a pixel, which the
    // layer would then not cover whole.
    if (layers_.under.devicePixelRatio() != 1.0)
        return {};
    // A copy, because the tiles are relative to the image and are moved to their place on the
    // device; the stored list must stay as it is for Blit.
    std::vector<QRect> rects = layers_.underTiles.opaque;
    for (QRect& r : rects)
        r.translate(frame.device.topLeft());
    QRegion covered;
    // setRects takes the rectangles as they are and requires them sorted by row and then by x,
    // equally high within a row, neither overlapping nor touching sideways. SortTiles delivers
    // this, and its joining of neighbours is part of it.
    covered.setRects(rects.data(), static_cast<int>(rects.size()));
    return covered;
}

void CXYChart::DrawChart(QPainter& painter, const CLogRect& drawRect, const CLogRect& clipRect) {
    const CLogRect draw = drawRect.normalized();
    // Also covers an empty drawing rectangle, so the layers are not made for a size of nothing.
    if (draw.intersected(clipRect.normalized()).isEmpty())
        return;
    const Layout& layout = PrepareLayers(painter, draw);
    const CLogRect& plot = layout.frame.plot;
    const QRect& device = layout.frame.device;
    Blit(painter, device, layers_.under, layers_.underTiles);
    // The clip is meant for the data alone. The upper layer holds the axes, which extend beyond
    // the plot, so the state is restored before it is drawn.
    painter.save();
    // One unit wider than the plot on each side, so that lines along its edge are not cut off.
    // IntersectClip keeps a clip the painter already had.
    painter.setClipRect(plot.shrunk(-1).toRectF(), Qt::IntersectClip);
    // What the painter can reach, in device pixels: a window that repaints part of
    // itself clips the painter to that part.
    const QRect reach = painter.transform().mapRect(painter.clipBoundingRect()).toAlignedRect();
    for (int slot = 0; slot < DataCount(); ++slot)
        DrawDataSet(painter, slot, layout, reach);
    painter.restore();
    Blit(painter, device, layers_.over, layers_.overTiles);
    lastRect_ = draw;
}

// Turns a set's values into logical points. It uses Data(slot) without a test, so callers make
// sure first that the set can be drawn and has points.
void CXYChart::PlacePoints(int slot, const CLogRect& plot, std::vector<QPoint>& out) const {
    const CChartData& data = *Data(slot);
    const CDataAttributes& a = attributes_[slot];
    const CAxis* xAxis = XAxis();
    const CAxis* yAxis = YAxis();
    // Without an axis a data set spans the plot with its own range.
    const AxisScale xs = xAxis != nullptr ? xAxis->Scale() : AxisScale{a.xMin, a.xMax, false};
    const AxisScale ys = yAxis != nullptr ? yAxis->Scale() : AxisScale{a.yMin, a.yMax, false};
    const int n = data.PointCount();
    const double* x = data.Values().data();
    // Sets often share their x values, so the last converted column is kept and used again while
    // scale, plot position, width and values are the same. Only the y values are then converted.
    // The column belongs to the chart and not to a set: one with other x values replaces it.
    PlacedColumn& column = xColumn_;
    if (column.scale.minimum != xs.minimum || column.scale.maximum != xs.maximum ||
        column.scale.logarithmic != xs.logarithmic || column.left != plot.left ||
        column.width != plot.width() || !std::equal(x, x + n, column.values.begin(), column.values.end())) {
        column.scale = xs;
        column.left = plot.left;
        column.width = plot.width();
        column.values.assign(x, x + n);
        column.logical.resize(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k)
            column.logical[k] = ToLogical(xs.position(x[k], plot, false));
    }
    out.resize(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        out[k] = QPoint(column.logical[k], ToLogical(ys.position(data.Y(k), plot, true)));
}

// Returns points placed by TakeChangedRegion when layout and data revision still agree, and places
// them now otherwise.
const std::vector<QPoint>& CXYChart::PointsFor(int slot, const CLogRect& plot, const QByteArray& layoutKey) {
    const std::size_t i = static_cast<std::size_t>(slot);
    // Without both axes a set is placed by its own ranges, which the key does not hold.
    if (XAxis() != nullptr && YAxis() != nullptr && layoutKey == placedKey_ && i < placed_.size() &&
        placed_[i].revision == Data(slot)->Revision() && !placed_[i].points.empty())
        return placed_[i].points;
    // points_ is one buffer for all sets, so the result holds only until the next call.
    PlacePoints(slot, plot, points_);
    return points_;
}

void CXYChart::DrawDataSet(QPainter& painter, int slot, const Layout& layout, const QRect& reach) {
    const CChartData* data = Data(slot);
    if (data == nullptr || !data->IsDrawable() || data->PointCount() <= 0)
        return;
    const CLogRect& plot = layout.frame.plot;
    const CDataAttributes& a = attributes_[slot];
    const int n = data->PointCount();
    const std::vector<QPoint>& points = PointsFor(slot, plot, layout.key);
    // The first point is moved into the plot when it lies outside, as the start of the line and of
    // the marking; points holds the unclamped one.
    const QPoint first(std::clamp(points[0].x(), plot.left, plot.right),
                       std::clamp(points[0].y(), plot.bottom, plot.top));

    painter.setPen(MakePen(a.color, a.lineSize, a.lineStyle));
    painter.setBrush(Qt::NoBrush);
    // The buffer is shared by all sets and emptied here. A scatter plot adds nothing to it, and so
    // draws no line below.
    path_.clear();
    if (a.chartType == kLine) {
        // Points that land where the previous one did add nothing to the line.
        path_.push_back(first);
        for (int k = 1; k < n; ++k)
            if (points[k] != path_.back())
                path_.push_back(points[k]);
    } else if (a.chartType == kHistogram) {
        // Steps change halfway between neighbouring points, and the outer ones run to the plot's
        // edges. For points (10, 5), (20, 8) and (40, 3) in a plot from 0 to 50 the path is (0,
        // 5), (15, 5), (15, 8), (30, 8), (30, 3), (50, 3).
        path_.push_back(QPoint(plot.left, first.y()));
        for (int k = 0; k < n; ++k) {
            const QPoint& p = points[k];
            if (k + 1 < n) {
                const int middle = p.x() + (points[k + 1].x() - p.x()) / 2;
                path_.push_back(QPoint(middle, p.y()));
                path_.push_back(QPoint(middle, points[k + 1].y()));
            } else {
                path_.push_back(QPoint(plot.right, p.y()));
            }
        }
    }
    // The reach in logical units, widened by the pen (cosmetic: in device pixels) and the markers.
    const QTransform toLogical = painter.transform().inverted();
    auto widened = [&](int pixels, int units) {
        const QRectF r = toLogical.mapRect(QRectF(reach.adjusted(-pixels, -pixels, pixels, pixels)));
        return r.adjusted(-units, -units, units, units);
    };
    // A line needs two points; a line set whose points all land on one spot leaves a single one
    // and draws nothing here.
    if (path_.size() >= 2) {
        // A solid line is drawn as the runs of its segments that come near the reach: the
        // others would be clipped away whole, and stroking them costs as much as the rest.
        // A dash pattern runs from the line's start, so a dashed line is drawn whole.
        if (a.lineStyle == 0 && !reach.isEmpty())
            DrawSegmentsNear(painter, widened(a.lineSize / 2 + 2, 1));
        else
            painter.drawPolyline(path_.data(), static_cast<int>(path_.size()));
    }

    if (a.markerShape == 0 || a.markerFrequency == 0)
        return;
    // Markers get a solid outline of width 1 whatever the line's size and style, so they are drawn
    // with a pen of their own after the line.
    painter.setPen(MakePen(a.color, 1, 0));
    painter.setBrush(a.filledMarker ? QBrush(a.color) : QBrush(Qt::NoBrush));
    const QRectF markerReach = widened(2, std::abs(a.markerSize) + 1);
    for (int k = 0; k < n; ++k) {
        // Asked with the position in the whole set, so a partial repaint marks the same points as
        // a full one.
        if (!IsMarked(k, n, a.markerFrequency))
            continue;
        // Line and scatter start at the first point clamped into the plot.
        const QPoint& at = k == 0 && a.chartType != kHistogram ? first : points[k];
        if (markerReach.contains(QPointF(at)))
            DrawMarker(painter, a, at);
    }
}

// Draws the stretches of path_ whose segments come near the area. Neighbouring segments stay in
// one polyline, so the corners between them are joined as in the full line.
void CXYChart::DrawSegmentsNear(QPainter& painter, const QRectF& area) {
    const auto near = [&](QPoint p, QPoint q) {
        // Compares the box around the segment with the area, so a slanting segment may be kept
        // although it misses; the clip takes care of that. In a QRectF top() is the smaller y,
        // unlike in the chart's own rectangles.
        return std::max(p.x(), q.x()) >= area.left() && std::min(p.x(), q.x()) <= area.right() &&
               std::max(p.y(), q.y()) >= area.top() && std::min(p.y(), q.y()) <= area.bottom();
    };
    const int count = static_cast<int>(path_.size());
    int start = -1; // first point of the run being collected
    for (int k = 1; k < count; ++k) {
        const bool in = near(path_[k - 1], path_[k]);
        if (in && start < 0)
            start = k - 1;
        else if (!in && start >= 0) {
            // Segment k ends at point k, so a run that breaks off at k has k - 1 as its last
            // point. If the segments 1-2 and 2-3 are near and 3-4 is not, start is 1, k is 4, and
            // three points are drawn.
            painter.drawPolyline(path_.data() + start, k - start);
            start = -1;
        }
    }
    // A run that is still open at the last point has no far segment to end it.
    if (start >= 0)
        painter.drawPolyline(path_.data() + start, count - start);
}

void CXYChart::DrawMarker(QPainter& painter, const CDataAttributes& a, QPoint at) const {
    const double x = at.x();
    const double y = at.y();
    // The size is the distance from the point to the edge, so a size of 40 gives a marker 80 units
    // across. Region and reach are widened by this distance as well.
    const double h = a.markerSize;
    QPainterPath path;
    switch (a.markerShape) {
    case 1:
        path.addEllipse(QRectF(x - h, y - h, 2 * h, 2 * h));
        break;
    case 2:
        path.addRect(QRectF(x - h, y - h, 2 * h, 2 * h));
        break;
    case 3:
        path.moveTo(x, y - h);
        path.lineTo(x + h, y + h);
        path.lineTo(x - h, y + h);
        path.closeSubpath();
        break;
    case 4:
        path.moveTo(x - h, y - h);
        path.lineTo(x + h, y + h);
        path.moveTo(x - h, y + h);
        path.lineTo(x + h, y - h);
        break;
    default:
        return;
    }
    painter.drawPath(path);
}

// Returns 1 when the user accepted the dialog, else 0, which RunCommand turns into redraw or
// unchanged. An index without a data set gives 0 and opens nothing.
int CXYChart::DataSettings(int index, QWidget* parent) {
    if (index < 0 || index >= DataCount())
        return 0;
    CDataSettingsDialog dialog(*this, index, parent);
    return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

int CXYChart::PlotSettings(QWidget* parent) {
    CPlotSettingsDialog dialog(*this, parent);
    return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

// Every chart command has a number of its own, apart from the caller's.
static_assert(ChartCommand::Axis(CChart::kMaxAxes) <= ChartCommand::PlotSettings);
// RunCommand finds the owner of a number by testing these ranges, so an overlap would run the
// wrong command. The build stops if a larger number of axes or data sets makes them meet.
static_assert(ChartCommand::PlotSettings < ChartCommand::DataSet(0));
static_assert(ChartCommand::DataSet(CChart::kMaxDataSets) <= CChart::kFirstCallerCommand);

// Builds the menu from the chart's present state, with the last argument of AddCommand telling
// whether the item is currently in force. The numbers given out here are the ones RunCommand and
// DataCommand take apart again, so the two sides have to change together.
void CXYChart::BuildMenu(QMenu& menu) const {
    namespace Cmd = ChartCommand;
    namespace Item = ChartCommand::DataItem;
    QMenu* grids = menu.addMenu(QStringLiteral("Grids"));
    AddCommand(*grids, QStringLiteral("Major Horizontal Grids"), Cmd::MajorHorizontalGrids,
               majorHorizontalGrids);
    AddCommand(*grids, QStringLiteral("Major Vertical Grids"), Cmd::MajorVerticalGrids, majorVerticalGrids);
    AddCommand(*grids, QStringLiteral("Minor Horizontal Grids"), Cmd::MinorHorizontalGrids,
               minorHorizontalGrids);
    AddCommand(*grids, QStringLiteral("Minor Vertical Grids"), Cmd::MinorVerticalGrids, minorVerticalGrids);
    if (!title.isEmpty()) {
        QMenu* sizes = menu.addMenu(QStringLiteral("Title size"));
        for (int i = 0; i < 7; ++i)
            AddCommand(*sizes, QString::number(kFontSizeChoices[i]), Cmd::TitleSize(i),
                       kFontSizeChoices[i] == titleFont.size);
    }
    menu.addSeparator();

    for (int i = 0; i < AxisCount(); ++i) {
        const CAxis& axis = *Axis(i);
        // Each axis fills its own submenu, counting from the start of its block of numbers.
        axis.FillMenu(*menu.addMenu(CAxis::MenuTitle(axis.location)), Cmd::Axis(i));
    }
    menu.addSeparator();

    // The position in each list is the value stored in the attributes: "XY Line" at 1 stands for
    // chart type 1. Reordering the texts would make the items set something else.
    static const char* const kTypes[] = {"XY Scatter", "XY Line", "Histogram"};
    static const char* const kStyles[] = {"Solid ____________", "Dashed _ _ _ _ _ _", "Dotted . . . . . .",
                                          "Dash-Dot _ . _ . _", "Dash-Dot-Dot _ . ."};
    // These stand in the order of the stored shapes, circle before square, which differs from the
    // order in the data settings dialog.
    static const char* const kShapes[] = {"No marker", "Circle marker", "Square marker", "Triangle marker",
                                          "X marker"};
    for (int slot = 0; slot < DataCount(); ++slot) {
        const CDataAttributes& a = attributes_[slot];
        const int base = Cmd::DataSet(slot);
        QMenu& sub = *menu.addMenu(DataMenuTitle(DataTitle(slot), slot, DataCount()));
        for (int t = 0; t < 3; ++t)
            AddCommand(sub, QString::fromLatin1(kTypes[t]), base + Item::ChartType(t), a.chartType == t);
        QMenu* sizes = sub.addMenu(QStringLiteral("Line size"));
        // Sizes from 1 to 10 are offered; a size outside that, set in the dialog, leaves all of
        // them without a mark.
        for (int size = 1; size <= 10; ++size)
            AddCommand(*sizes, QString::number(size), base + Item::LineSize(size), a.lineSize == size);
        for (int style = 0; style < 5; ++style)
            AddCommand(sub, QString::fromLatin1(kStyles[style]), base + Item::LineStyle(style),
                       a.lineStyle == style);
        sub.addSeparator();
        QMenu* markers = sub.addMenu(QStringLiteral("Markers"));
        for (int shape = 0; shape < 5; ++shape)
            AddCommand(*markers, QString::fromLatin1(kShapes[shape]), base + Item::MarkerShape(shape),
                       a.markerShape == shape);
        AddCommand(*markers, QStringLiteral("Filled marker"), base + Item::FilledMarker, a.filledMarker);
        QMenu* markerSizes = markers->addMenu(QStringLiteral("Marker size"));
        for (int i = 0; i < 8; ++i)
            AddCommand(*markerSizes, QString::number(10 * (i + 1)), base + Item::MarkerSize(10 * (i + 1)),
                       a.markerSize == 10 * (i + 1));
        // DataCommand works out the count with the same function, so the text tells what the
        // choice will do. At a frequency of -25 both items say 25, and "Mark every 25 points" then
        // stores 25.
        const int offered = OfferedMarkerCount(a.markerFrequency);
        AddCommand(*markers, QStringLiteral("Mark every point"), base + Item::MarkEveryPoint,
                   a.markerFrequency == 1);
        AddCommand(*markers, QStringLiteral("Mark every %1 points").arg(offered), base + Item::MarkEveryN,
                   a.markerFrequency > 1);
        AddCommand(*markers, QStringLiteral("Mark %1 points").arg(offered), base + Item::MarkTotal,
                   a.markerFrequency < 0);
        sub.addSeparator();
        AddCommand(sub, QStringLiteral("Settings..."), base + Cmd::Settings);
    }
    menu.addSeparator();
    AddCommand(menu, QStringLiteral("Settings..."), Cmd::PlotSettings);
}

int CXYChart::InteractiveMenu(QMenu* menu, QWidget* window, QPoint screenPos) {
    // The caller's menu is shown with the chart's items after its own but is
    // itself left as it was.
    QMenu shown(window);
    // The actions are shared with the caller's menu, not copied, so they bring their own data and
    // state along.
    if (menu != nullptr)
        shown.addActions(menu->actions());
    BuildMenu(shown);
    const QAction* chosen = shown.exec(screenPos);
    // The menu was closed without a choice.
    if (chosen == nullptr)
        return kUnchanged;
    const int id = chosen->data().toInt();
    // Whether the item is the chart's is decided by the action, not by its number. A caller's item
    // with a low number is therefore not run as a chart command but reported as not the chart's.
    if (IsChartCommand(chosen))
        return RunCommand(id, window);
    return id >= kFirstCallerCommand ? id : kNotChartCommand;
}

// For callers that show the menu themselves and have just the number: those from
// kFirstCallerCommand on are handed back unchanged, the rest are run.
int CXYChart::MenuCommand(int id, QWidget* parent) {
    if (id >= kFirstCallerCommand)
        return id;
    return RunCommand(id, parent);
}

int CXYChart::RunCommand(int id, QWidget* parent) {
    namespace Cmd = ChartCommand;
    // The order must match the order of the command numbers, since the distance from the first
    // number picks the switch.
    bool* const grids[] = {&majorHorizontalGrids, &majorVerticalGrids, &minorHorizontalGrids,
                           &minorVerticalGrids};
    if (id >= Cmd::MajorHorizontalGrids && id <= Cmd::MinorVerticalGrids) {
        bool& grid = *grids[id - Cmd::MajorHorizontalGrids];
        grid = !grid;
        return kRedraw;
    }
    // Seven sizes, as many as BuildMenu lists.
    if (id >= Cmd::TitleSize(0) && id <= Cmd::TitleSize(6)) {
        titleFont.size = kFontSizeChoices[id - Cmd::TitleSize(0)];
        return kRedraw;
    }
    if (id == Cmd::PlotSettings)
        return PlotSettings(parent) == 1 ? kRedraw : kUnchanged;
    // Each axis and each data set owns a block of a hundred numbers.
    if (id >= Cmd::Axis(0) && id < Cmd::Axis(kMaxAxes)) {
        // The hundreds of the distance give the axis, the rest gives its item: 205 past the first
        // number is item 5 of axis 2.
        const int index = (id - Cmd::Axis(0)) / 100;
        const int item = (id - Cmd::Axis(0)) % 100;
        CAxis* axis = Axis(index);
        // The number lies in an axis block, but the chart has no such axis.
        if (axis == nullptr)
            return kNotChartCommand;
        if (item == Cmd::Settings)
            return AxisSettings(index, parent) == 1 ? kRedraw : kUnchanged;
        return axis->Command(item) ? kRedraw : kNotChartCommand;
    }
    if (id >= Cmd::DataSet(0) && id < Cmd::DataSet(kMaxDataSets)) {
        const int slot = (id - Cmd::DataSet(0)) / 100;
        const int item = (id - Cmd::DataSet(0)) % 100;
        // The numbers cover as many sets as the chart can hold; one beyond the sets present now,
        // from an older menu for instance, is turned away.
        if (slot >= DataCount())
            return kNotChartCommand;
        if (item == Cmd::Settings)
            return DataSettings(slot, parent) == 1 ? kRedraw : kUnchanged;
        return DataCommand(slot, item) ? kRedraw : kNotChartCommand;
    }
    return kNotChartCommand;
}

// Applies one item of a data set's submenu by undoing the numbering of BuildMenu: the distance
// from the group's first number is the new value. The caller has checked the slot. Only the look
// changes, so the stored ranges stay valid.
bool CXYChart::DataCommand(int slot, int item) {
    namespace Item = ChartCommand::DataItem;
    CDataAttributes& a = attributes_[slot];
    if (item >= Item::ChartType(kScatter) && item <= Item::ChartType(kHistogram))
        a.chartType = item - Item::ChartType(0);
    else if (item >= Item::LineSize(1) && item <= Item::LineSize(10))
        a.lineSize = item - Item::LineSize(0);
    else if (item >= Item::LineStyle(0) && item <= Item::LineStyle(4))
        a.lineStyle = item - Item::LineStyle(0);
    else if (item >= Item::MarkerShape(0) && item <= Item::MarkerShape(4))
        a.markerShape = item - Item::MarkerShape(0);
    else if (item == Item::FilledMarker)
        a.filledMarker = !a.filledMarker;
    else if (item >= Item::MarkerSize(10) && item <= Item::MarkerSize(80))
        a.markerSize = 10 * (item - Item::MarkerSize(0));
    else if (item == Item::MarkEveryPoint)
        a.markerFrequency = 1;
    else if (item == Item::MarkEveryN)
        a.markerFrequency = OfferedMarkerCount(a.markerFrequency);
    else if (item == Item::MarkTotal)
        a.markerFrequency = -OfferedMarkerCount(a.markerFrequency);
    else
        return false;
    // Also reached when the chosen value was already set, so the chart is then redrawn without a
    // difference.
    return true;
}
