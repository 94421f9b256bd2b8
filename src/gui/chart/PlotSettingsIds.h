#pragma once
// Every control of the "XY Plot Settings" dialog, named once: the dialog and
// the tests take the ids from here.

namespace PlotSettingsId {
// The plotted range and its "Auto" boxes.
inline constexpr int XMin = 11001, XMax = 11002, XAuto = 11005;
inline constexpr int YMin = 11003, YMax = 11004, YAuto = 11006;
// The grids: which are drawn, their colour swatches, sizes and pen styles.
inline constexpr int MajorHorizontal = 11007, MinorHorizontal = 11008;
inline constexpr int MajorVertical = 11009, MinorVertical = 11010;
inline constexpr int MajorColor = 11011, MinorColor = 11013;
inline constexpr int MajorSize = 11057, MinorSize = 11058;
inline constexpr int MajorStyle = 50002, MinorStyle = 50003;
// The title, its colour and its font (description and "Choose Font..." button).
inline constexpr int Title = 11016, TitleColor = 11015;
inline constexpr int TitleFontText = 11017, TitleFontButton = 11018;
// The plot's background and border swatches.
inline constexpr int Background = 11019, Border = 11020;
} // namespace PlotSettingsId
