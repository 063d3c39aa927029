// The face's geometry in one place: the skin sheet's size and regions, the face and its
// two widths and heights, the level strip, the display window, the element rectangles
// the mouse acts on and the sheet copies the compositor lays over the background. The
// compositor, the hit test, the meter, the tests and the skin-sheet tool's self-check
// (tools/make_resources.py, which reads the `kName{...}` and `kName = n` lines of this
// file) all take their numbers from here. All coordinates are in pixels.
#pragma once

#include <cstdint>

#include "player/logic/face_elements.h"

namespace tavro::player::layout {

// A rectangle: left, top, width, height.
struct Rect {
  int x, y, w, h;

  constexpr int right() const { return x + w - 1; }
  constexpr int bottom() const { return y + h - 1; }
  constexpr bool contains(int px, int py) const {
    return px >= x && px <= right() && py >= y && py <= bottom();
  }
};

// One same-size copy from the skin sheet to a back buffer: w x h at (sx, sy) of the sheet
// to (dx, dy) of the buffer.
struct SheetCopy {
  int sx, sy, w, h, dx, dy;
};

// The skin sheet; the face's background is its top-left kFaceWidth x kFaceHeight.
inline constexpr int kSheetWidth = 159;
inline constexpr int kSheetHeight = 96;

// The face: wide or compact (the level strip and the volume slot only), collapsed or
// expanded.
inline constexpr int kFaceWidth = 136;
inline constexpr int kFaceHeight = 58;
inline constexpr int kCompactWidth = 32;
inline constexpr int kExpandedHeight = 115;

// The level strip's panel on the face; its meter has a left column (0..8), a separator
// column that never lights (9) and a right column (10..18).
inline constexpr Rect kMeter{3, 3, 19, 52};
inline constexpr int kMeterSeparator = 9;
inline constexpr int kMeterColumnWidth = 9;
// The peak level that lights a whole column.
inline constexpr int kMaxLevel = 128;
// The lit bands of the skin-colour mode on the sheet, rows 0 to kMeter.h - 1, 10 columns
// each, sharing column 149.
inline constexpr int kSheetLeftBand = 140;
inline constexpr int kSheetRightBand = 149;
inline constexpr int kBandWidth = 10;

// The volume slot, filled from the bottom with the bottom rows of the sheet's volume strip.
inline constexpr Rect kVolumeSlot{25, 4, 4, 50};
inline constexpr Rect kSheetVolumeFill{136, 0, 4, 50};

// The position bar: the fill grows from its left edge over kPositionSpan columns.
inline constexpr Rect kPositionBar{34, 40, 99, 15};
inline constexpr Rect kSheetPositionFill{0, 58, 99, 14};
inline constexpr int kPositionSpan = 99;

// The display window; its text line starts at the window's top. Character i (1-based) of
// an n-character text is centred on kDisplayCentre - 3n + kDisplayPitch * i.
inline constexpr Rect kDisplayWindow{34, 27, 46, 12};
inline constexpr int kDisplayCentre = 58;
inline constexpr int kDisplayPitch = 5;

// The buttons as drawn on the background.
inline constexpr Rect kPlayButton{34, 3, 23, 23};
inline constexpr Rect kPauseButton{59, 3, 23, 23};
inline constexpr Rect kStopButton{84, 3, 23, 23};
inline constexpr Rect kSplitButton{109, 3, 24, 23};
inline constexpr Rect kExpandButton{82, 27, 12, 12};
inline constexpr Rect kLoopButton{95, 27, 12, 12};
inline constexpr Rect kLoadButton{108, 27, 12, 12};
inline constexpr Rect kPlayListButton{121, 27, 12, 12};

// Lit images of the small buttons.
inline constexpr SheetCopy kPlayListLit{135, 58, 12, 12, 121, 27};
inline constexpr SheetCopy kLoopLit{111, 58, 12, 12, 95, 27};
inline constexpr SheetCopy kLoadLit{123, 58, 12, 12, 108, 27};
inline constexpr SheetCopy kExpandLit{99, 58, 12, 12, 82, 27};
// Pressed images of the big buttons and of the split button's halves.
inline constexpr SheetCopy kPlayPressed{0, 73, 23, 23, 34, 3};
inline constexpr SheetCopy kPausePressed{23, 73, 23, 23, 59, 3};
inline constexpr SheetCopy kStopPressed{46, 73, 23, 23, 84, 3};
inline constexpr SheetCopy kPreviousPressed{69, 73, 24, 23, 109, 3};
inline constexpr SheetCopy kNextPressed{93, 73, 24, 23, 109, 3};

// What the mouse acts on: an element and its hit rectangle.
struct ElementRect {
  Element element;
  Rect rect;
};
// In the order of the hit test; the split button's square is tested between the stop
// button and the load button: its diagonal from the top-left corner parts the previous
// half (strictly below it) from the next half (on it and above it). The playlist button
// and the position bar take one column more than they show.
inline constexpr ElementRect kElementsBeforeSplit[] = {
    {Element::Volume, kVolumeSlot},
    {Element::Seek, {kPositionBar.x, kPositionBar.y, kPositionBar.w + 1, kPositionBar.h}},
    {Element::PlayList, {kPlayListButton.x, kPlayListButton.y, kPlayListButton.w + 1, kPlayListButton.h}},
    {Element::Play, kPlayButton},
    {Element::Pause, kPauseButton},
    {Element::Stop, kStopButton},
};
inline constexpr ElementRect kElementsAfterSplit[] = {
    {Element::Load, kLoadButton},
    {Element::Loop, kLoopButton},
    {Element::Expand, kExpandButton},
};

// The image shown while an element is pressed under the mouse; the elements without one
// (the volume slot and the position bar) are not listed.
struct ElementImage {
  Element element;
  SheetCopy copy;
};
inline constexpr ElementImage kPressedImages[] = {
    {Element::PlayList, kPlayListLit},
    {Element::Play, kPlayPressed},
    {Element::Pause, kPausePressed},
    {Element::Stop, kStopPressed},
    {Element::Previous, kPreviousPressed},
    {Element::Next, kNextPressed},
    {Element::Load, kLoadLit},
    {Element::Loop, kLoopLit},
    {Element::Expand, kExpandLit},
};

}  // namespace tavro::player::layout
