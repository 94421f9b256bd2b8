#pragma once
// One axis of a chart: where it sits, its range and tick counts, its title and
// fonts, the automatic range and interval choice, and its drawing.
#include "chart/ChartTypes.h"

#include <QColor>
#include <QString>

#include <vector>

class QDataStream;
class QFont;
class QMenu;
class QPainter;

inline constexpr int kAxisLeft = 0;
inline constexpr int kAxisBottom = 1;
inline constexpr int kAxisRight = 2;
inline constexpr int kAxisTop = 3;

namespace chart {

// Nearest whole number, halves rounded toward plus infinity (2.5 -> 3, -2.5 -> -2).
double RoundHalfUp(double x);
// Nearest multiple of `step`.
double RoundToStep(double x, double step);
// The tick interval for a range of width `width`: the width divided by the
// divisor that splits it most evenly.
double ChooseInterval(double width);

struct AutoRangeResult {
    double low = 0;
    double high = 0;
    double step = 0;
    int intervalsMinusOne = 0; // N - 1: major ticks between the two ends
    int minorCount = 0;
};
// A rounded range around the data extent [a, b] with a margin (in steps) and a
// fill threshold below which the range is tightened by half a step.
AutoRangeResult AutoRange(double a, double b, double margin, double threshold);

// Maps values of one axis to fractions of its length: linearly, or by the
// logarithm for a logarithmic axis whose two ends are positive and distinct.
struct AxisScale {
    double minimum = 0;
    double maximum = 0;
    bool logarithmic = false;

    bool isLog() const;
    // 0 at the minimum, 1 at the maximum; 0 for a range without width.
    double fraction(double value) const;
    double value(double fraction) const;
    // Logical position in `plot`: x along a horizontal axis, y along a vertical one.
    double position(double value, const CLogRect& plot, bool vertical) const;
};

} // namespace chart

class CAxis {
public:
    explicit CAxis(int location = kAxisBottom);

    // Back to the initial values, keeping the location.
    void Reset();

    // Fields set directly by the chart's owner and the settings dialogs.
    int majorTicks = -4; // positive: fixed; zero or negative: automatic (the magnitude is used)
    int minorTicks = -5; // same sign rule; subdivisions between major ticks
    int majorTickLength = 20;
    int minorTickLength = 10;
    int lineWidth = 1;
    double rangeMin = 0;
    double rangeMax = 0;
    QString title;
    int location = kAxisBottom;
    CFontDescription titleFont{QStringLiteral("Arial"), 24, 700};
    CFontDescription labelFont{QStringLiteral("Arial"), 14, 700};
    QColor color{0, 255, 0}; // line, ticks and labels
    QColor titleColor{255, 255, 255};
    bool userRange = false;

    // A range the user chose, kept by every drawing.
    void SetUserRange(double minimum, double maximum) {
        rangeMin = minimum;
        rangeMax = maximum;
        userRange = true;
    }

    // A logarithmic axis places values, ticks and grid lines by the logarithm
    // and puts its ticks on the 1-2-5 values of each decade.
    void SetLogarithmic(bool logarithmic) { logarithmic_ = logarithmic; }
    bool IsLogarithmic() const { return logarithmic_; }

    bool IsVertical() const { return location == kAxisLeft || location == kAxisRight; }
    // Whether the two ends differ enough to draw ticks.
    bool HasWidth() const;
    chart::AxisScale Scale() const { return {rangeMin, rangeMax, logarithmic_}; }

    // Major tick values from the minimum to the maximum.
    std::vector<double> MajorTickValues() const;
    // Values of the minor grid lines: `subdivisions` - 1 between neighbouring
    // major ticks, or the other whole multiples of each decade on a log scale.
    std::vector<double> MinorGridValues(int subdivisions) const;
    QString LabelText(double value) const;

    // Position along the axis within the plot rectangle: x for a horizontal
    // axis, y for a vertical one, in logical units (not truncated).
    double Position(double value, const CLogRect& plot) const;
    double ValueAt(double position, const CLogRect& plot) const;

    // Room beside the plot area for title, labels and ticks.
    int RoomNeeded() const;
    // Widths of the labels at the two ends, as the plot rectangle reserves them.
    int FirstLabelWidth() const;
    int EndLabelWidth() const;

    // Range set-up before a drawing. `dataMin` > `dataMax` means no data.
    void SetupRange(double dataMin, double dataMax);
    // Every drawing fixes the minor ticks: 10 on vertical axes, none on horizontal ones.
    void ApplyDrawingMinorTicks();

    void Draw(QPainter& painter, const CLogRect& plot) const;

    // Everything that changes the axis's picture, for the chart's layer cache.
    void AppendState(QDataStream& stream) const;

    // Context menu: the items of this axis's sub-menu with command ids
    // `base` + item, and carrying out one item (99, settings, is the chart's).
    void FillMenu(QMenu& menu, int base) const;
    bool Command(int item);

    // "Left Axis" ... and "left" ...
    static QString MenuTitle(int location);
    static QString LocationWord(int location);

private:
    void ApplyTickCounts(int intervalsMinusOne, int minorCount);
    int FittedLabelSize(const CLogRect& plot, const std::vector<double>& ticks) const;
    // Which tick labels are drawn: those that keep clear of their neighbours.
    std::vector<bool> LabelsWithRoom(const std::vector<double>& ticks, const CLogRect& plot,
                                     const QFont& font) const;

    bool logarithmic_ = false;
};
