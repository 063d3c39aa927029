// What one composition of the face and one of the level meter were made from. The
// compositor and the meter painter keep the inputs of their last composition and compose
// again only when one of them differs, so a tick that changes nothing draws nothing and
// sends nothing to the window. Images are named by their cacheKey(), which changes with
// every write into the image as well as with a new image; the back buffer's own key is
// among them, so a buffer that someone else drew into is composed again.
#pragma once

#include <QRgb>
#include <QSize>
#include <QString>
#include <QtGlobal>
#include <cstdint>

#include "player/logic/face_elements.h"

namespace tavro::player {

struct FaceInputs {
  qint64 sheet = 0;   // the active skin sheet
  qint64 buffer = 0;  // faceBuffer as the last composition left it
  std::uint16_t volume = 0;
  std::int32_t position = 0;
  std::int32_t length = 0;
  bool playListShown = false;
  bool loop = false;
  Element hit = Element::None;
  Element pressed = Element::None;
  QString displayText;
  QSize client;
  QRgb textColor = 0;
  bool smallFonts = false;
  qreal pixelRatio = 0;

  bool operator==(const FaceInputs&) const = default;
};

struct MeterInputs {
  int litLeft = -1;  // lit rows of each column; -1 before the first composition
  int litRight = -1;
  bool skinColors = false;
  qint64 source = 0;  // the skin sheet for skin colours
  qint64 lit = 0;     // the generated images otherwise
  qint64 unlit = 0;
  qint64 buffer = 0;  // meterBuffer as the last composition left it

  bool operator==(const MeterInputs&) const = default;
};

}  // namespace tavro::player
