#pragma once

#include <QImage>
#include <QPixmap>
#include <QRegion>

// Bitmap resource ids of the program's artwork.
namespace BitmapId {
inline constexpr int Background = 155;         // 1024 x 768 page background
inline constexpr int ButtonPressed = 162;      // 128 x 25, pressed and under the mouse
inline constexpr int ButtonNormal = 163;       // 128 x 25, normal and disabled
inline constexpr int ButtonMask = 164;         // 128 x 25, shape of the button
inline constexpr int SmallButtonPressed = 166; // 11 x 11
inline constexpr int SmallButtonNormal = 167;  // 11 x 11
inline constexpr int SmallButtonMask = 168;    // 11 x 11
inline constexpr int ThumbVertical = 169;      // 20 x 12, thumb of a vertical channel
inline constexpr int ChannelVertical = 170;    // 20 x 77
inline constexpr int ChannelHorizontal = 171;  // 77 x 20
inline constexpr int ThumbHorizontal = 172;    // 12 x 20, thumb of a horizontal channel
inline constexpr int ThumbActive = 173;        // 20 x 12, thumb shown while dragging
inline constexpr int IndicatorRed = 12002;     // clipping
inline constexpr int IndicatorGreen = 12003;   // no clipping
} // namespace BitmapId

// Every bitmap id the program ships, in ascending order.
const QList<int>& AllBitmapIds();

// Loads a bitmap of the program's resources by id; a null pixmap when there is none.
QPixmap LoadBitmapResource(int id);

// The bitmap with every pixel of its top-left pixel's colour made fully transparent
// (colour-keyed artwork). A null image stays null.
QImage MakeTopLeftTransparent(const QImage& image);

// The union of all pixels of `mask` that are not pure white, built from one-pixel-high
// runs per row. An all-white mask gives an empty region.
QRegion RegionFromMask(const QImage& mask);
