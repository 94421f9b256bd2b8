#pragma once
// The numbers of the chart's own context-menu commands, named once: the menus,
// the command handler and the tests take them from here. Numbers from
// CChart::kFirstCallerCommand on belong to the caller.

namespace ChartCommand {
// The grids: each command toggles one.
inline constexpr int MajorHorizontalGrids = 1, MajorVerticalGrids = 2;
inline constexpr int MinorHorizontalGrids = 3, MinorVerticalGrids = 4;
// "Title size": one command for each entry of kFontSizeChoices, in its order.
constexpr int TitleSize(int choice) {
    return 12 + choice;
}
// The chart's "Settings...".
inline constexpr int PlotSettings = 999;

// An axis's commands are its base plus an AxisItem, a data set's its base plus
// a DataItem; Settings is the item of their "Settings...". The twenty data sets'
// blocks (1000 to 2999) end where the caller's numbers begin.
constexpr int Axis(int index) {
    return 100 * (index + 1);
}
constexpr int DataSet(int slot) {
    return 1000 + 100 * slot;
}
inline constexpr int Settings = 99;

namespace AxisItem {
inline constexpr int AutoRange = 0;
// Title and label sizes: one item for each entry of kFontSizeChoices.
constexpr int TitleSize(int choice) {
    return 1 + choice;
}
constexpr int LabelSize(int choice) {
    return 8 + choice;
}
// Tick counts: "Auto", then "2" to "10" ticks shown.
inline constexpr int MajorTicksAuto = 15, MinorTicksAuto = 25;
constexpr int MajorTicks(int shown) {
    return MajorTicksAuto + shown - 1;
}
constexpr int MinorTicks(int shown) {
    return MinorTicksAuto + shown - 1;
}
} // namespace AxisItem

namespace DataItem {
constexpr int ChartType(int type) {
    return type;
} // CXYChart::ChartType
constexpr int LineSize(int size) {
    return 3 + size;
} // 1 to 10
constexpr int LineStyle(int style) {
    return 15 + style;
} // the five pen styles
constexpr int MarkerShape(int shape) {
    return 21 + shape;
}
inline constexpr int FilledMarker = 26;
constexpr int MarkerSize(int size) {
    return 26 + size / 10;
} // 10 to 80
// "Mark every point", "Mark every N points", "Mark N points".
inline constexpr int MarkEveryPoint = 35, MarkEveryN = 36, MarkTotal = 37;
} // namespace DataItem
} // namespace ChartCommand
