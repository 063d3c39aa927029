// The face's size on screen: "Tamaño" chooses how many screen pixels one face pixel
// takes (1, 2 or 3), over what the desktop already scales by itself (Qt's device pixel
// ratio). Every face pixel is a square of whole device pixels: on a whole ratio a square
// of whole logical pixels, on a fractional one (1.25, 1.5, ...) a square the player puts
// on the window's device pixels itself, as Qt's scaling would draw uneven ones.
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
// already shows the face at its ratio). On a fractional ratio, the whole number of
// logical pixels that a face pixel's square fills at most (faceBlock / ratio rounded up),
// the measure the window's modes compare its size with.
int faceZoom(int scale, qreal devicePixelRatio);
// The device pixels of one face pixel's square: the zoom times the ratio on a whole
// ratio; on a fractional one the chosen scale itself, but never below the whole part of
// the ratio.
int faceBlock(int scale, qreal devicePixelRatio);
// Whether the desktop's ratio is a whole number, where the face stays in whole logical
// pixels.
bool wholeRatio(qreal devicePixelRatio);
// The face pixel under logical point (x, y) of a face drawn at `zoom`: rounded toward
// minus infinity, so that a point left of or above the window stays outside the face.
int toFacePixel(int logical, int zoom);

// Qt's device pixels of a window's logical position or size: the product rounded to the
// nearest, as Qt sends a window's geometry to the screen. On a fractional ratio some
// device sizes and positions have no logical one (at 1.5, none gives 58 or 64).
int toDevice(int logical, qreal devicePixelRatio);

// The window along one axis around a face of `length` device pixels whose far edge is
// at device pixel `end` (exclusive): its logical position and size, and the device
// pixels of window before the face (a sliver where no logical size gives `length`
// exactly; the face stands at the far end, on `end`). Where it can, a size that a logical
// position also puts on the screen's `edge`, where a drag or a change of screen stops it.
struct WindowSpan {
  int position;
  int size;
  int lead;
};
WindowSpan spanEndingAt(int length, int end, qreal devicePixelRatio, int edge);

// On a fractional ratio Qt tells the window manager that the window grows in steps of
// the device pixels of one logical pixel (2 at 1.5) from its base size, and a window
// manager that keeps to that cuts a window of another size (65 to 64). The logical base
// size from which those steps reach the device size of `logicalSize`.
int baseSizeFor(int logicalSize, qreal devicePixelRatio);

}  // namespace tavro::player
