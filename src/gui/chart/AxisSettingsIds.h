#pragma once
// Every control of the "Axis Settings" dialog, named once: the dialog and the
// tests take the ids from here.

namespace AxisSettingsId {
// The group box titled with the axis being edited.
inline constexpr int Frame = 11022;
// Tick counts, their "Auto" boxes and tick lengths.
inline constexpr int MajorCount = 11023, MajorAuto = 11025, MajorLength = 11034;
inline constexpr int MinorCount = 11024, MinorAuto = 11026, MinorLength = 11035;
// The range and its "Auto" box.
inline constexpr int RangeMin = 11029, RangeMax = 11028, RangeAuto = 11027;
// Title and labels: text, colour swatches, fonts (description and "Choose Font..." button).
inline constexpr int Title = 11030, TitleColor = 11032, LabelColor = 11033;
inline constexpr int TitleFontText = 11017, TitleFontButton = 11031;
inline constexpr int LabelFontText = 11018, LabelFontButton = 11037;
// "<< Previous" and "Next >>" step round the chart's axes.
inline constexpr int Previous = 11020, Next = 11021;
} // namespace AxisSettingsId
