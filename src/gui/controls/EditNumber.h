#pragma once
// Edit-text helpers shared by the pages: numbers always use a "." decimal point,
// whatever the user's locale. Typed numbers are read by the core's one reader
// (app/ValueRanges.h).
#include <QString>

namespace EditNumber {
// printf-style fixed formatting with `decimals` digits ("%.1f" is 1, "%1.f" is 0); a
// negative zero is shown as zero.
QString Format(double value, int decimals);
// Milliseconds of delay to centimetres of path, in single precision as the read-outs show it.
inline constexpr float kCentimetresPerMs = 34.3f;
} // namespace EditNumber
