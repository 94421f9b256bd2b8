#pragma once
// Every control of the plot window, named once: the layout, the window and the
// tests all take the ids from here.

namespace PlotId {
inline constexpr int LevelSlider = 1360;
inline constexpr int MaxEdit = 1361;
inline constexpr int MinEdit = 1362;
inline constexpr int Set = 1258;
inline constexpr int View = 1363;     // "Magnitude", "Phase", "Group Delay"
inline constexpr int Channel1 = 1364; // "Ch 1" .. "Ch 8": 1364 .. 1371
inline constexpr int Sum = 1372;
inline constexpr int InputEq = 1373;
inline constexpr int KeepReference = 1374;
inline constexpr int ClearReference = 1375;
} // namespace PlotId
