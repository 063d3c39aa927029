// Bitmap helpers on RGB32 images: same-size rectangle copies clipped to both images, and
// the brush copy that replaces pure black by a brush colour. Sources of another format
// are read as RGB32; a destination of another format is converted to RGB32 first.
// Positions may be negative; copies within one image may overlap.
#pragma once

#include <QImage>

namespace tavro::util {

// Copies the w x h rectangle of `src` at (sx, sy) to (dx, dy) of `dst`, pixel for pixel.
// Parts outside either image are not drawn.
void copyRect(QImage& dst, int dx, int dy, const QImage& src, int sx, int sy, int w, int h);
// As copyRect, with every pure black source pixel written as `brush`.
void copyReplacingBlack(QImage& dst, int dx, int dy, const QImage& src, int sx, int sy, int w, int h,
                        QRgb brush);
// Draws all of `src` with its top-left corner at (dx, dy) of `dst`, clipped.
void drawImage(QImage& dst, int dx, int dy, const QImage& src);

}  // namespace tavro::util
