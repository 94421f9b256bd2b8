#pragma once
// The XY chart: per-data-set drawing attributes, line, scatter and histogram
// drawing, markers, the range set-up of its axes and its context menu.
#include "chart/Axis.h"
#include "chart/Chart.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QRegion>

#include <cstdint>
#include <optional>
#include <vector>

// Drawing attributes of one data-set slot.
struct CDataAttributes {
    int chartType = 1; // 0 "XY Scatter", 1 "XY Line", 2 "Histogram"
    QColor color{255, 255, 255};
    int markerShape = 0;       // 0 none, 1 circle, 2 square, 3 triangle, 4 X
    int markerSize = 10;       // half the marker's width, logical units
    int markerFrequency = -10; // 1 every point; n > 1 every n-th; -n about n in all; 0 none
    bool filledMarker = false;
    double xMin = 0;
    double xMax = 0;
    double yMin = 0;
    double yMax = 0;
    bool rangesValid = false;
    int lineSize = 1;  // pen width 1 to 10
    int lineStyle = 0; // 0 solid, 1 dashed, 2 dotted, 3 dash-dot, 4 dash-dot-dot
};

class CXYChart : public CChart {
public:
    enum ChartType { kScatter = 0, kLine = 1, kHistogram = 2 };

    CXYChart();
    ~CXYChart() override;

    CDataAttributes& Attributes(int slot);
    const CDataAttributes& Attributes(int slot) const;
    // Restores the defaults of a slot; its ranges must be computed again.
    void SetDataDefaults(int slot);

    // Whether point k of n gets a marker with marker frequency f.
    static bool IsMarked(int k, int pointCount, int frequency);

    // Works out the plotted ranges of the axes that place the data (run by
    // every drawing and by the plot settings dialog).
    void SetupRanges();

    bool ReplaceData(int slot, int extent1, int extent2, std::span<const double> values) override;
    bool RemoveData(int id) override;
    void ComputeRanges(int index) override;
    void DrawChart(QPainter& painter, const CLogRect& drawRect, const CLogRect& clipRect) override;
    // The device pixels a drawing over `drawRect` with this painter's transform
    // paints opaque whatever the data (a window need not paint its background
    // there); empty when that is not known exactly.
    QRegion CoveredRegion(const QPainter& painter, const CLogRect& drawRect);
    // What a drawing over `drawRect` with `transform` (on a device of `ratio`) would change
    // against the drawing the previous call described, in the transform's device
    // coordinates: nothing returned when the whole drawing changes (its layout: size, axes,
    // grids, title, colours; and on the first call), else the neighbourhood of the points
    // that moved and of the data sets whose look, count or presence changed. A window that
    // repaints only this region after each change shows what a full drawing would.
    std::optional<QRegion> TakeChangedRegion(const QTransform& transform, qreal ratio,
                                             const CLogRect& drawRect);
    // The next TakeChangedRegion gives the whole drawing (what is shown is not known).
    void ForgetDrawn() {
        placedKey_.clear();
        placed_.clear();
    }
    CLogRect GetPlotRect(const CLogRect& drawRect) const override;
    int DataSettings(int index = 0, QWidget* parent = nullptr) override;
    int PlotSettings(QWidget* parent = nullptr) override;
    int InteractiveMenu(QMenu* menu, QWidget* window, QPoint screenPos) override;
    using CChart::InteractiveMenu;
    void BuildMenu(QMenu& menu) const override;
    int MenuCommand(int id, QWidget* parent = nullptr) override;

private:
    struct GridLines {
        std::vector<int> majorX, minorX, majorY, minorY;
    };
    // Tiles of a layer image (in its pixels) by what a blit of them has to do;
    // fully transparent tiles are left out, fully opaque ones are copied.
    struct LayerTiles {
        std::vector<QRect> opaque;
        std::vector<QRect> blended;
    };
    struct Layers {
        QByteArray key;
        QRect deviceRect;
        QImage under; // background, grids, frame, title
        QImage over;  // axes, drawn after the data
        LayerTiles underTiles;
        LayerTiles overTiles;
    };

    struct Frame {
        CLogRect plot;
        QRect device; // the drawing's rectangle in device pixels
    };
    // Everything of a drawing that does not depend on the data sets' values.
    struct Layout {
        Frame frame;
        GridLines grids;
        QByteArray key;
    };
    // A data set as placed by a drawing: the points and the look they were drawn with.
    struct PlacedSet {
        std::vector<QPoint> points;
        CDataAttributes look;
        std::uint64_t revision = 0; // of the data the points were placed from
    };

    // Ranges, plot rectangle, grid lines and the layers' key for a drawing over `draw`.
    const Layout& ComputeLayout(const QTransform& transform, qreal ratio, const CLogRect& draw);
    // Ranges, plot rectangle and the cached layers for a drawing over `draw`.
    const Layout& PrepareLayers(const QPainter& painter, const CLogRect& draw);
    // The device pixels that points first .. last of `set` (and the lines joining them) can
    // paint, inside the data's clip.
    QRect SetSpan(const PlacedSet& set, int first, int last, const Layout& layout,
                  const QTransform& transform) const;
    // Where the drawings of `before` and `after` (either may be empty) differ.
    QRegion SetChange(const PlacedSet& before, const PlacedSet& after, const Layout& layout,
                      const QTransform& transform) const;
    int RunCommand(int id, QWidget* parent);
    bool DataCommand(int slot, int item);
    GridLines ComputeGridLines(const CLogRect& plot) const;
    // Everything the layout is worked out from (the axes as their ranges are set up now).
    QByteArray InputKey(const QTransform& transform, qreal ratio, const CLogRect& drawRect) const;
    // Everything the cached layers show.
    QByteArray LayerKey(const QByteArray& input, const CLogRect& plot, const GridLines& grids) const;
    void RenderUnder(QPainter& painter, const CLogRect& drawRect, const CLogRect& plot,
                     const GridLines& grids) const;
    void RenderOver(QPainter& painter, const CLogRect& plot) const;
    void PlacePoints(int slot, const CLogRect& plot, std::vector<QPoint>& out) const;
    // The points of `slot` for a drawing with `layoutKey`: those TakeChangedRegion placed
    // when they still hold, else placed now into points_.
    const std::vector<QPoint>& PointsFor(int slot, const CLogRect& plot, const QByteArray& layoutKey);
    // `reach`: the device pixels the painter can change.
    void DrawDataSet(QPainter& painter, int slot, const Layout& layout, const QRect& reach);
    // The runs of path_'s segments that come into `area` (logical), each as one line.
    void DrawSegmentsNear(QPainter& painter, const QRectF& area);
    void DrawMarker(QPainter& painter, const CDataAttributes& attributes, QPoint at) const;

    std::array<CDataAttributes, kMaxDataSets> attributes_;
    Layers layers_;
    QByteArray layoutInput_; // what layout_ was worked out from
    Layout layout_;
    std::vector<QPoint> points_; // reused between drawings
    // The logical x of the last column of x values placed: every curve of a plot shares its
    // frequencies, and a drag step changes only the levels. A logarithm per point otherwise.
    struct PlacedColumn {
        chart::AxisScale scale;
        int left = 0, width = 0;
        std::vector<double> values;
        std::vector<int> logical;
    };
    mutable PlacedColumn xColumn_;
    std::vector<QPoint> path_;
    // What the last TakeChangedRegion described (placedKey_ empty: nothing yet).
    QByteArray placedKey_;
    std::vector<PlacedSet> placed_;
};
