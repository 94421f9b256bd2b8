/*
 * Gives a chart axis its range, ticks and labels, and draws it. SetupRange comes first: it fits
 * the range to the data or keeps the user's, then sets the tick counts from which MajorTickValues
 * and MinorGridValues derive the values that are drawn and measured. AxisScale turns values into
 * positions, linear or logarithmic. A tick count of zero or below is automatic and may be replaced
 * by SetupRange; a positive one normally stays. FillMenu offers the settings under item numbers,
 * which Command takes back without the base.
 */
#include "chart/Axis.h"

#include "chart/ChartCommands.h"

#include <QDataStream>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace chart {

// Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2, where std::round would give
// -3.
double RoundHalfUp(double x) {
    return std::floor(x + 0.5);
}

double RoundToStep(double x, double step) {
    return step * RoundHalfUp(x / step);
}

// The width has to be positive and finite, as SetupRange makes sure. Both tables feed one score,
// and the strict comparison keeps the first of equals. For 80, the power test with 7 scores 0.25,
// then 80 / 4 = 20 scores 0 and wins, so the interval is 20.
double ChooseInterval(double width) {
    // Two orders of trying divisors: by how close the width is to a power of
    // the divisor, and by how evenly the divisor splits it.
    static constexpr int kByPower[] = {7, 6, 8, 5, 9, 4, 10, 3, 2};
    static constexpr int kBySplit[] = {4, 5, 3, 8, 6, 7, 2, 9, 10};
    const double logWidth = std::log(width);
    double bestScore = 1e30;
    int divisor = 1;
    for (std::size_t i = 0; i < std::size(kByPower); ++i) {
        const double power = logWidth / std::log(static_cast<double>(kByPower[i]));
        const double powerScore = std::fabs(power - std::trunc(power));
        if (powerScore < bestScore) {
            bestScore = powerScore;
            divisor = kByPower[i];
        }
        const double parts = width / kBySplit[i];
        const double splitScore = std::fabs(parts - RoundHalfUp(parts));
        if (splitScore < bestScore) {
            bestScore = splitScore;
            divisor = kBySplit[i];
        }
    }
    return width / divisor;
}

// Picks a step from the size of the width, widens the ends to whole steps, then either tightens
// the range or changes the step until the number of intervals suits. Data from 0 to 70 with a
// margin of 0.01 gives step 10 and a range of -10 to 80, so nine intervals and a returned count of
// 8.
AutoRangeResult AutoRange(double a, double b, double margin, double threshold) {
    if (a > b)
        std::swap(a, b);
    if (!(b - a > 0)) { // one value: give it a unit on either side
        a -= 1;
        b += 1;
    }
    const double width = b - a;
    const double logWidth = std::log10(width);
    // trunc goes towards zero, so a width below 1 has a mantissa of at most 1 and takes the first
    // branch: 0.05 gives exponent -1, mantissa 0.5 and step 0.01.
    const double exponent = std::trunc(logWidth);
    const double mantissa = std::pow(10.0, logWidth - exponent);

    AutoRangeResult r;
    if (mantissa < 1.25) {
        r.step = std::pow(10.0, exponent - 1);
        r.minorCount = 10;
    } else if (mantissa < std::sqrt(10.0)) {
        r.step = 0.5 * std::pow(10.0, exponent);
        r.minorCount = 5;
    } else {
        r.step = std::pow(10.0, exponent);
        r.minorCount = 10;
    }
    // The half step turns rounding to the nearest step into rounding outwards, so with a margin of
    // 0 or more the ends don't cut into the data.
    const double extra = (margin + 0.5) * r.step;
    r.high = RoundToStep(b + extra, r.step);
    r.low = RoundToStep(a - extra, r.step);

    const double span = r.high - r.low;
    // 0 to 20 with margin 0.01 and threshold 0.8 first gets -5 to 25 by 5. The data fills 0.67 of
    // that, half steps make eleven ticks and the data still lies inside, so it becomes -2.5 to
    // 22.5 by 2.5.
    const bool tighten = width / span < threshold && RoundHalfUp(1 + (span - r.step) / (r.step / 2)) <= 11 &&
                         r.high - r.step / 2 > b && r.low + r.step / 2 < a;
    if (tighten) {
        r.high -= r.step / 2;
        r.low += r.step / 2;
        r.step /= 2;
        if (r.minorCount == 10)
            r.minorCount = 5;
    } else {
        // Bounded loops: the step doubles or halves each pass, so a handful of
        // passes always settles; the cap only guards against non-finite input.
        double n = RoundHalfUp((r.high - r.low) / r.step);
        // An odd count can't be halved, so the top gains a step first: 13 intervals from -1 to 12
        // by 1 become 7 from -1 to 13 by 2.
        for (int pass = 0; n >= 11 && pass < 64; ++pass) {
            if (std::fmod(n, 2.0) != 0)
                r.high += r.step;
            r.step *= 2;
            n = RoundHalfUp((r.high - r.low) / r.step);
            if (r.minorCount == 5)
                r.minorCount = 10;
        }
        for (int pass = 0; n <= 3 && pass < 64; ++pass) {
            r.step /= 2;
            n = RoundHalfUp((r.high - r.low) / r.step);
            if (r.minorCount == 10)
                r.minorCount = 5;
        }
    }
    r.intervalsMinusOne = static_cast<int>(std::fabs(RoundHalfUp((r.high - r.low) / r.step))) - 1;
    return r;
}

// A range that touches zero or below, or has no width, falls back to linear; the logarithms in
// fraction() would otherwise be undefined or divide by zero.
bool AxisScale::isLog() const {
    return logarithmic && minimum > 0 && maximum > 0 && minimum != maximum;
}

// 0 is the minimum and 1 the maximum, with no clamping outside. From 20 to 20000 on a log scale,
// 200 gives log(10) / log(1000) = 1/3. Values a log scale can't show are sent far beyond the
// minimum end.
double AxisScale::fraction(double v) const {
    if (isLog())
        return v > 0 ? std::log(v / minimum) / std::log(maximum / minimum) : -1e9;
    if (maximum == minimum)
        return 0;
    return (v - minimum) / (maximum - minimum);
}

double AxisScale::value(double f) const {
    if (isLog())
        return minimum * std::pow(maximum / minimum, f);
    return minimum + f * (maximum - minimum);
}

double AxisScale::position(double v, const CLogRect& plot, bool vertical) const {
    const double f = fraction(v);
    return vertical ? plot.bottom + f * plot.height() : plot.left + f * plot.width();
}

namespace {

// The values m x 10^e inside [low, high] for the given multipliers m, rising.
std::vector<double> DecadeMultiples(double low, double high, std::initializer_list<int> multipliers) {
    std::vector<double> values;
    const int first = static_cast<int>(std::floor(std::log10(low)));
    const int last = static_cast<int>(std::floor(std::log10(high)));
    for (int e = first; e <= last && e - first < 700; ++e) {
        const double decade = std::pow(10.0, std::abs(e));
        for (int m : multipliers) {
            const double v = e >= 0 ? m * decade : m / decade;
            // The small tolerance keeps a tick that falls on an end of the range when rounding
            // would push it just outside.
            if (v >= low * (1 - 1e-9) && v <= high * (1 + 1e-9))
                values.push_back(v);
        }
    }
    return values;
}

// Largest 1-2-5 value not above x, smallest not below x (x > 0).
double Floor125(double x) {
    // 30 gives 20 here and 50 in Ceil125; 70 gives 50 here and, with no multiplier left there, 10
    // x 10 = 100.
    const double decade = std::pow(10.0, std::floor(std::log10(x)));
    for (int m : {5, 2})
        if (m * decade <= x * (1 + 1e-12))
            return m * decade;
    return decade;
}

double Ceil125(double x) {
    const double decade = std::pow(10.0, std::floor(std::log10(x)));
    for (int m : {1, 2, 5})
        if (m * decade >= x * (1 - 1e-12))
            return m * decade;
    return 10 * decade;
}

// Beyond this many intervals an axis would be nothing but ticks.
constexpr int kMaxIntervals = 1000;

QString FormatNumber(double v) {
    if (v == 0)
        v = 0; // no "-0"
    return QString::asprintf("%g", v);
}

} // namespace

} // namespace chart

using namespace chart;

CAxis::CAxis(int where) {
    location = where;
}

void CAxis::Reset() {
    const int where = location;
    *this = CAxis(where);
}

// The width is judged relative to rangeMax: 1000 to 1000.05 is 0.00005 and counts as none. A
// rangeMax of 0 can't be divided by, so rangeMin is tested instead.
bool CAxis::HasWidth() const {
    const double width = std::fabs(rangeMax - rangeMin);
    if (rangeMax == 0)
        return std::fabs(rangeMin) > 0.0001;
    return width / std::fabs(rangeMax) >= 0.0001;
}

// The values run from rangeMin to rangeMax, also when the range is reversed. A log axis ignores
// majorTicks.
std::vector<double> CAxis::MajorTickValues() const {
    const AxisScale scale = Scale();
    if (scale.isLog()) {
        std::vector<double> values =
            DecadeMultiples(std::min(rangeMin, rangeMax), std::max(rangeMin, rangeMax), {1, 2, 5});
        if (rangeMin > rangeMax)
            std::reverse(values.begin(), values.end());
        return values;
    }
    // majorTicks counts the ticks between the ends, so 3 makes 4 intervals and five values: 0 to
    // 80 gives 0, 20, 40, 60 and 80. Zero stands for 5 intervals.
    const int n = std::abs(majorTicks);
    const int intervals = n == 0 ? 5 : std::min(n + 1, kMaxIntervals);
    std::vector<double> values;
    values.reserve(intervals + 1);
    for (int i = 0; i <= intervals; ++i)
        values.push_back(rangeMin + (rangeMax - rangeMin) * i / intervals);
    return values;
}

// On a log axis these are the multiples the major ticks leave out, whatever the argument. On a
// linear one, 5 subdivisions put four values in each interval, and fewer than 2 put none.
std::vector<double> CAxis::MinorGridValues(int subdivisions) const {
    if (Scale().isLog())
        return DecadeMultiples(std::min(rangeMin, rangeMax), std::max(rangeMin, rangeMax),
                               {3, 4, 6, 7, 8, 9});
    std::vector<double> values;
    const int m = std::min(std::abs(subdivisions), kMaxIntervals);
    if (m < 2)
        return values;
    const std::vector<double> major = MajorTickValues();
    for (std::size_t i = 0; i + 1 < major.size(); ++i)
        for (int j = 1; j < m; ++j)
            values.push_back(major[i] + (major[i + 1] - major[i]) * j / m);
    return values;
}

// A log axis writes 2000 as 2k. A linear horizontal axis shows values up to 20 and from 1000 in
// whole thousands without a unit, so 20000 reads 20 and 20 reads 0, while 500 stays 500.
QString CAxis::LabelText(double value) const {
    if (Scale().isLog()) {
        if (std::fabs(value) >= 1000)
            return FormatNumber(value / 1000) + QLatin1Char('k');
        return FormatNumber(value);
    }
    // Horizontal axes are frequency axes: the far ends read in kHz.
    if (!IsVertical() && (value <= 20 || value >= 1000))
        return FormatNumber(RoundHalfUp(value / 1000));
    return FormatNumber(value);
}

double CAxis::Position(double value, const CLogRect& plot) const {
    return Scale().position(value, plot, IsVertical());
}

double CAxis::ValueAt(double position, const CLogRect& plot) const {
    const int length = IsVertical() ? plot.height() : plot.width();
    if (length == 0)
        return rangeMin;
    const double f = (position - (IsVertical() ? plot.bottom : plot.left)) / length;
    return Scale().value(f);
}

// Adds up title, labels and the outer half of the longer tick mark, which straddles the axis line.
// The 15 and 10 match the allowances in Draw and have to change with them. Labels are measured at
// full size, though Draw may shrink them.
int CAxis::RoomNeeded() const {
    int room = title.isEmpty() ? 0 : TextHeight(MakeFont(titleFont));
    if (majorTicks != 0) {
        const QFont font = MakeFont(labelFont);
        if (IsVertical()) {
            int widest = 0;
            for (double v : MajorTickValues())
                widest = std::max(widest, TextWidth(font, LabelText(v)));
            room += widest + 15;
        } else {
            room += TextHeight(font) + 10;
        }
    }
    return room + std::max(majorTickLength, minorTickLength) / 2;
}

int CAxis::FirstLabelWidth() const {
    const std::vector<double> ticks = MajorTickValues();
    return ticks.empty() ? 0 : TextWidth(MakeFont(labelFont), LabelText(ticks.front()));
}

int CAxis::EndLabelWidth() const {
    const std::vector<double> ticks = MajorTickValues();
    if (ticks.empty())
        return 0;
    std::size_t index = ticks.size() - 1;
    if (!Scale().isLog()) {
        // The label that the tick count points at (label 2 for a single tick).
        const int n = std::abs(majorTicks);
        // With n ticks between the ends there are n + 2 values, so index n is the last but one:
        // for 3 ticks, index 3 of 0 to 4.
        index = std::min<std::size_t>(n == 1 ? 2 : n, ticks.size() - 1);
    }
    return TextWidth(MakeFont(labelFont), LabelText(ticks[index]));
}

// The minus signs keep the counts automatic, so the next range may replace them. A positive count
// stays, except that the major one gives way when the range has no tick between its ends.
void CAxis::ApplyTickCounts(int intervalsMinusOne, int minorCount) {
    if (majorTicks <= 0 || intervalsMinusOne <= 0)
        majorTicks = -intervalsMinusOne;
    if (minorTicks <= 0)
        minorTicks = -std::abs(minorCount);
}

// A range set by the user keeps its ends, a log axis rounds to 1-2-5 values and a linear axis
// takes AutoRange. The first two go on to ChooseInterval for their tick counts; AutoRange brings
// its own, hence the early return.
void CAxis::SetupRange(double dataMin, double dataMax) {
    if (!userRange) {
        if (!(dataMin <= dataMax) || !std::isfinite(dataMin) || !std::isfinite(dataMax))
            return; // nothing to fit: keep the range
        // With a minimum of 0 or less the range is fitted the linear way, as logarithms need
        // positive data. 30 to 15000 becomes 20 to 20000.
        if (logarithmic_ && dataMin > 0) {
            // A log axis spans whole 1-2-5 values around the data.
            rangeMin = Floor125(dataMin);
            rangeMax = Ceil125(dataMax);
            if (rangeMax == rangeMin)
                rangeMax = Ceil125(rangeMin * 1.01);
        } else {
            const bool vertical = IsVertical();
            const AutoRangeResult r = AutoRange(dataMin, dataMax, vertical ? 0.01 : 0, vertical ? 0.8 : 0.9);
            rangeMin = r.low;
            rangeMax = r.high;
            ApplyTickCounts(r.intervalsMinusOne, r.minorCount);
            return;
        }
    }
    const double width = std::fabs(rangeMax - rangeMin);
    if (!(width > 0) || !std::isfinite(width))
        return; // no intervals in an empty range
    // 0 to 80 gives an interval of 20, itself split into 5s: 4 intervals, so 3 ticks between the
    // ends, and 4 minor parts.
    const double interval = ChooseInterval(width);
    const int intervals = static_cast<int>(std::fabs(RoundHalfUp((rangeMax - rangeMin) / interval)));
    const double minorInterval = ChooseInterval(interval);
    ApplyTickCounts(intervals - 1, static_cast<int>(RoundHalfUp(interval / minorInterval)));
}

// The positive 10 stays through later fits, while -1 draws no minor ticks but counts as automatic.
// A later SetupRange can replace it, so on a horizontal axis this call has to come after.
void CAxis::ApplyDrawingMinorTicks() {
    minorTicks = IsVertical() ? 10 : -1;
}

// Shrinks the labels until one fits the room per tick, stopping at size 4. On a horizontal axis
// three average letters stand in for a label, so real ones may still collide; LabelsWithRoom then
// drops some.
int CAxis::FittedLabelSize(const CLogRect& plot, const std::vector<double>& ticks) const {
    int n = std::abs(majorTicks);
    if (Scale().isLog())
        n = static_cast<int>(ticks.size());
    n = std::max(1, n == 0 ? 5 : n);
    const double room = (IsVertical() ? plot.height() : plot.width()) / static_cast<double>(n);
    int size = labelFont.size;
    while (size > 4) {
        const QFont font = MakeFont(labelFont, size);
        const int need = IsVertical() ? TextHeight(font) : 3 * AverageCharWidth(font);
        if (need <= room)
            break;
        --size;
    }
    return size;
}

// Returns one flag per tick. With labels 20 wide, a gap of 5 and ticks at 0, 15, 30, 45 and 60,
// both ends and 30 are shown: 15 runs into the first label and 45 into the one at 30.
std::vector<bool> CAxis::LabelsWithRoom(const std::vector<double>& ticks, const CLogRect& plot,
                                        const QFont& font) const {
    const bool vertical = IsVertical();
    // Where a label lies along the axis: centred on its tick, as wide as its ink (a
    // horizontal axis) or as high as a line (a vertical one).
    struct Span {
        double low, high;
    };
    const int lineHeight = TextHeight(font);
    auto span = [&](std::size_t i) {
        const double at = Position(ticks[i], plot);
        const double half = (vertical ? lineHeight : InkWidth(font, LabelText(ticks[i]))) / 2.0;
        return Span{at - half, at + half};
    };
    // Neighbouring labels keep at least a letter's width apart, so "50" and "100" never read "50100".
    const double gap = AverageCharWidth(font);
    auto clear = [gap](const Span& a, const Span& b) {
        return a.high + gap <= b.low || b.high + gap <= a.low;
    };

    std::vector<bool> shown(ticks.size(), false);
    if (ticks.empty())
        return shown;
    // Both ends first; then from the low end on, each label that keeps clear of the last one
    // drawn and of the far end.
    const std::size_t last = ticks.size() - 1;
    shown[0] = true;
    if (last == 0)
        return shown;
    shown[last] = clear(span(0), span(last));
    Span previous = span(0);
    for (std::size_t i = 1; i < last; ++i) {
        const Span here = span(i);
        if (clear(previous, here) && (!shown[last] || clear(here, span(last)))) {
            shown[i] = true;
            previous = here;
        }
    }
    return shown;
}

// Line and ticks come first, then the labels, whose extent tells how far out the title goes.
// Without a usable width just the title is drawn.
void CAxis::Draw(QPainter& painter, const CLogRect& plot) const {
    const bool vertical = IsVertical();
    const int halfTick = std::max(majorTickLength, minorTickLength) / 2;
    const std::vector<double> ticks = HasWidth() ? MajorTickValues() : std::vector<double>();
    const QFont labels = MakeFont(labelFont, FittedLabelSize(plot, ticks));

    // Where the axis line runs: x of a vertical axis, y of a horizontal one.
    int line = plot.bottom;
    int outward = -1; // direction away from the plot
    switch (location) {
    case kAxisLeft:
        line = plot.left;
        break;
    case kAxisRight:
        line = plot.right;
        outward = 1;
        break;
    case kAxisTop:
        line = plot.top;
        outward = 1;
        break;
    default:
        break;
    }
    auto mark = [&](int at, int length) {
        if (vertical)
            painter.drawLine(line - length / 2, at, line + length / 2, at);
        else
            painter.drawLine(at, line - length / 2, at, line + length / 2);
    };

    int labelExtent = 0; // widest label of a vertical axis, label height of a horizontal one
    if (!ticks.empty()) {
        painter.setPen(MakePen(color, lineWidth, 0));
        if (vertical)
            painter.drawLine(line, plot.bottom, line, plot.top);
        else
            painter.drawLine(plot.left, line, plot.right, line);

        for (double v : ticks)
            mark(ToLogical(Position(v, plot)), majorTickLength);
        const int subdivisions = std::abs(minorTicks);
        if (subdivisions > 1)
            for (double v : MinorGridValues(subdivisions))
                mark(ToLogical(Position(v, plot)), minorTickLength);

        const int gap = vertical ? 8 : 5;
        const Anchor anchor = location == kAxisLeft    ? Anchor::RightCentre
                              : location == kAxisRight ? Anchor::LeftCentre
                              : location == kAxisTop   ? Anchor::BottomCentre
                                                       : Anchor::TopCentre;
        const std::vector<bool> shown = LabelsWithRoom(ticks, plot, labels);
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            if (!shown[i])
                continue;
            const QString text = LabelText(ticks[i]);
            const int at = ToLogical(Position(ticks[i], plot));
            const int off = line + outward * (halfTick + gap);
            DrawText(painter, labels, color, vertical ? QPointF(off, at) : QPointF(at, off), text, anchor);
            labelExtent = std::max(labelExtent, vertical ? TextWidth(labels, text) : TextHeight(labels));
        }
        labelExtent += vertical ? 15 : 10;
    }

    if (title.isEmpty())
        return;
    const int length = vertical ? plot.height() : plot.width();
    int size = titleFont.size;
    while (size > 4 && TextWidth(MakeFont(titleFont, size), title) > length)
        --size;
    const int off = line + outward * (halfTick + labelExtent);
    const QPointF centre = vertical ? QPointF(off, (plot.top + plot.bottom) / 2.0)
                                    : QPointF((plot.left + plot.right) / 2.0, off);
    const int angle = location == kAxisLeft ? 270 : location == kAxisRight ? 90 : 0;
    DrawText(painter, MakeFont(titleFont, size), titleColor, centre, title,
             location == kAxisTop ? Anchor::BottomCentre : Anchor::TopCentre, angle);
}

// The stream gets bare values without names, so their order and types are the format, and whatever
// reads it back depends on both.
void CAxis::AppendState(QDataStream& s) const {
    auto font = [&s](const CFontDescription& f) {
        s << f.faceName << f.size << f.weight << f.italic << f.underline << f.strikeOut;
    };
    s << majorTicks << minorTicks << majorTickLength << minorTickLength << lineWidth << rangeMin << rangeMax
      << title << location << color << titleColor << userRange << logarithmic_;
    font(titleFont);
    font(labelFont);
}

void CAxis::FillMenu(QMenu& menu, int base) const {
    namespace Item = ChartCommand::AxisItem;
    AddCommand(menu, QStringLiteral("Auto range"), base + Item::AutoRange, !userRange);
    auto sizes = [&](const QString& name, int (*item)(int), int current) {
        QMenu* sub = menu.addMenu(name);
        for (int i = 0; i < 7; ++i)
            AddCommand(*sub, QString::number(kFontSizeChoices[i]), base + item(i),
                       kFontSizeChoices[i] == current);
    };
    sizes(QStringLiteral("Title size"), Item::TitleSize, titleFont.size);
    sizes(QStringLiteral("Label size"), Item::LabelSize, labelFont.size);
    auto ticks = [&](const QString& name, int autoItem, int (*item)(int), int count, int shown) {
        QMenu* sub = menu.addMenu(name);
        AddCommand(*sub, QStringLiteral("Auto"), base + autoItem, count <= 0);
        for (int value = 2; value <= 10; ++value)
            AddCommand(*sub, QString::number(value), base + item(value), value == shown);
    };
    // Major ticks are offered as the number of intervals, one more than the stored count: 3 shows
    // as 4, and Command stores a chosen 4 as 3.
    ticks(QStringLiteral("Major ticks"), Item::MajorTicksAuto, Item::MajorTicks, majorTicks,
          std::abs(majorTicks) + 1);
    ticks(QStringLiteral("Minor ticks"), Item::MinorTicksAuto, Item::MinorTicks, minorTicks,
          std::abs(minorTicks));
    menu.addSeparator();
    AddCommand(menu, QStringLiteral("Settings..."), base + ChartCommand::Settings);
}

// Range and automatic counts aren't recomputed here; that takes a SetupRange. Choosing Auto for a
// count turns its sign and keeps its size until then. An item that no branch knows returns false.
bool CAxis::Command(int item) {
    namespace Item = ChartCommand::AxisItem;
    if (item == Item::AutoRange)
        userRange = !userRange;
    else if (item >= Item::TitleSize(0) && item <= Item::TitleSize(6))
        titleFont.size = kFontSizeChoices[item - Item::TitleSize(0)];
    else if (item >= Item::LabelSize(0) && item <= Item::LabelSize(6))
        labelFont.size = kFontSizeChoices[item - Item::LabelSize(0)];
    else if (item == Item::MajorTicksAuto)
        majorTicks = -std::abs(majorTicks);
    else if (item >= Item::MajorTicks(2) && item <= Item::MajorTicks(10))
        majorTicks = item - Item::MajorTicks(1); // "2" .. "10" ticks: the count between the ends
    else if (item == Item::MinorTicksAuto)
        minorTicks = -std::abs(minorTicks);
    else if (item >= Item::MinorTicks(2) && item <= Item::MinorTicks(10))
        minorTicks = item - Item::MinorTicks(0);
    else
        return false;
    return true;
}

// Indexed by the location value, so the order of the table has to match it; a value outside 0 to 3
// gives an empty string. LocationWord works the same way.
QString CAxis::MenuTitle(int where) {
    static const char* const kTitles[] = {"Left Axis", "Bottom Axis", "Right Axis", "Top Axis"};
    return where >= 0 && where < 4 ? QString::fromLatin1(kTitles[where]) : QString();
}

QString CAxis::LocationWord(int where) {
    static const char* const kWords[] = {"left", "bottom", "right", "top"};
    return where >= 0 && where < 4 ? QString::fromLatin1(kWords[where]) : QString();
}
