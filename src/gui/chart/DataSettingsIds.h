#pragma once
// Every control of the "Data Settings" dialog, named once: the dialog and the
// tests take the ids from here.

namespace DataSettingsId {
// The group box titled with the data set being edited.
inline constexpr int Frame = 11054;
inline constexpr int Title = 11036, Color = 11038;
// How the set is drawn: chart type, line size and pen style.
inline constexpr int ChartType = 11051, LineSize = 11058, LineStyle = 50001;
// Markers: shape, size, filled, and which points carry one.
inline constexpr int MarkerShape = 11050, MarkerSize = 11043, Filled = 50000;
inline constexpr int EveryPoint = 11044, Every = 11045, EveryCount = 11046;
inline constexpr int Total = 11047, TotalCount = 11048;
// "<< Previous" and "Next >>" step round the chart's data sets.
inline constexpr int Previous = 11053, Next = 11052;
} // namespace DataSettingsId
