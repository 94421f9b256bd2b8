#pragma once
// The shared background of the frame, the form, the tab control, the pages
// and the plot window: bitmap 155 copied unscaled and centred on the client
// area, so each window shows the middle of the image for its own size.
#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>

class QPainter;

// Top-left corner of an image of `image` size centred on `client` (integer
// division, so a larger image gets a negative offset and shows its centre).
QPoint CentredImageOrigin(const QRect& client, const QSize& image);

// Fills the client area with `fill` (for borders the image does
// not cover) and draws the background image centred on it.
void PaintSharedBackground(QPainter& painter, const QRect& client, const QColor& fill);
