#pragma once

#include <QImage>
#include <QPixmap>
#include <QRegion>
#include <QString>

#include <array>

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

// Every bitmap the program ships with its size in pixels, in ascending id order. The
// artwork generator writes exactly these.
struct BitmapInfo {
    int id;
    int width;
    int height;
};
inline constexpr std::array<BitmapInfo, 14> kBitmapTable{{
    {BitmapId::Background, 1024, 768},
    {BitmapId::ButtonPressed, 128, 25},
    {BitmapId::ButtonNormal, 128, 25},
    {BitmapId::ButtonMask, 128, 25},
    {BitmapId::SmallButtonPressed, 11, 11},
    {BitmapId::SmallButtonNormal, 11, 11},
    {BitmapId::SmallButtonMask, 11, 11},
    {BitmapId::ThumbVertical, 20, 12},
    {BitmapId::ChannelVertical, 20, 77},
    {BitmapId::ChannelHorizontal, 77, 20},
    {BitmapId::ThumbHorizontal, 12, 20},
    {BitmapId::ThumbActive, 20, 12},
    {BitmapId::IndicatorRed, 16, 16},
    {BitmapId::IndicatorGreen, 16, 16},
}};

// Resource path of a bitmap id (":/bitmaps/<id>.png").
QString BitmapResourcePath(int id);

// Loads a bitmap of the program's resources by id; a null pixmap when there is none.
// A bitmap whose decoding PreloadBitmapResource started is taken from it, waiting if need be.
QPixmap LoadBitmapResource(int id);

// Starts decoding bitmap `id` on a thread of its own, so a large image the first paint
// needs is ready by then while the window is still being built (GUI thread). Decoded
// once either way; a bitmap already loaded or being decoded is left alone.
void PreloadBitmapResource(int id);

// The bitmap with every pixel of its top-left pixel's colour made fully transparent
// (colour-keyed artwork). A null image stays null.
QImage MakeTopLeftTransparent(const QImage& image);

// The union of all pixels of `mask` that are not pure white, built from one-pixel-high
// runs per row. An all-white mask gives an empty region.
QRegion RegionFromMask(const QImage& mask);
