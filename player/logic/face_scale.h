// The face's size on screen: "Tamaño" chooses how many screen pixels one face pixel
// takes (1, 2 or 3), over what the desktop already scales by itself (Qt's device pixel
// ratio). The player draws each face pixel as a square of whole logical pixels; Qt takes
// the rest, so the face stays an exact enlargement of its 136 x 58 pixels.
#pragma once

#include <QtGlobal>

namespace tavro::player {

inline constexpr int kMinFaceScale = 1;
inline constexpr int kMaxFaceScale = 3;

// The scale when none is chosen: the screen's own ratio, to the nearest of 1, 2 and 3.
int defaultFaceScale(qreal devicePixelRatio);
// `scale` kept inside 1..3 (a value written by hand, or an unreadable one).
int validFaceScale(int scale);
// The logical pixels of one face pixel for `scale` on a screen of `devicePixelRatio`: the
// whole number nearest scale / ratio, and at least 1 (a desktop that scales by itself
// already shows the face at its ratio).
int faceZoom(int scale, qreal devicePixelRatio);
// The face pixel under logical point (x, y) of a face drawn at `zoom`: rounded toward
// minus infinity, so that a point left of or above the window stays outside the face.
int toFacePixel(int logical, int zoom);

}  // namespace tavro::player
