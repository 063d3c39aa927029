// The face as the window shows it: the back buffers of the face and of the level meter,
// the generated lit and unlit meter images, what the last compositions were made from,
// what the window last received of each buffer, and the scale of one face pixel. The
// compositor (face_compositor.cpp) and the meter painter (level_meter.cpp) draw here; the
// window gathers the inputs and decides where a transfer goes.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QRgb>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "player/face_inputs.h"
#include "player/logic/meter_levels.h"

class QWidget;
class QWindow;
struct xcb_connection_t;

namespace tavro::testing {
class FaceViewProbe;
}

namespace tavro::player {

// Whether "Small Fonts" is installed, asked of fontconfig once and again only after the
// application's fonts change.
bool smallFontsInstalled();

class FaceView {
 public:
  const QImage& face() const { return face_; }
  const QImage& meter() const { return meter_; }
  const QImage& litMeter() const { return lit_; }
  const QImage& unlitMeter() const { return unlit_; }
  // The start: a white face and the meter as the lit image, which setMeterImages gave.
  void start();
  void setMeterImages(QImage lit, QImage unlit);
  // Lets every image go (shutdown).
  void release();

  // Answers that come with events, kept for the compositions rather than asked on every
  // one: the window's device pixel ratio (its show and screen changes), its text colour
  // (its palette changes) and the "Colores de la piel" mark (its item's toggles), which
  // draws the meter from the skin's bands.
  qreal pixelRatio() const { return pixelRatio_; }
  void setPixelRatio(qreal ratio) { pixelRatio_ = ratio; }
  QRgb textColor() const { return textColor_; }
  void setTextColor(QRgb color) { textColor_ = color; }
  bool skinColors() const { return skinColors_; }
  void setSkinColors(bool on) { skinColors_ = on; }

  // Logical pixels of one face pixel.
  int zoom() const { return zoom_; }
  void setZoom(int zoom) { zoom_ = zoom; }
  // Everything is composed and sent again (the face's size changed).
  void sendAllAgain();

  // Composes the face from `inputs` (all but the buffer's key, which is the view's own)
  // and the skin `sheet`, unless they are what the last composition was made from; gives
  // what changed of the face since the window last received it, at the window's scale.
  QRegion composeFace(FaceInputs inputs, const QImage& sheet);
  // Composes the meter with `lit` rows lit in each column, from the skin `sheet`'s bands
  // (skinColors) or the generated images, unless nothing changed. A new meter goes to
  // the window with the next transfer of the face.
  void composeMeter(MeterHeights lit, const QImage& sheet);
  // What changed of the meter since the window last received it, when it was composed
  // since the last transfer; nothing otherwise.
  QRegion takeMeterChanges();
  // Compositions of the face or the meter so far.
  unsigned compositions() const { return compositions_; }
  // What the last compositions of the face and the meter were made from.
  const FaceInputs& composedFace() const { return composedFace_; }
  // The part of the face the last composition drew: all of it, or, when the display's
  // text alone changed, the places of the old text and the new one.
  const QRect& composedRect() const { return composedRect_; }
  const MeterInputs& composedMeter() const { return composedMeter_; }

  // Copies `face` (window pixels) of the face buffer and `meter` (strip pixels, the strip
  // at `strip` in the window) of the meter buffer straight into `window`'s backing store
  // and flushes them: no paint event, no painter. False, having sent nothing, where that
  // does not apply (the window not exposed, a face or desktop scale, a backing store that
  // is no 32-bit image of one pixel a logical pixel). On X the pixels go to the window in
  // one image put of each rectangle where the window's pixels take the image's as they are.
  bool sendStraight(QWidget& window, QPoint strip, const QRegion& face, const QRegion& meter);
  // Transfers to the window so far.
  unsigned transfers() const { return transfers_; }
  void countTransfer() { ++transfers_; }

 private:
  friend class tavro::testing::FaceViewProbe;

  // Draws the face from `inputs` and `sheet` within `clip`; `chars` are the display
  // text's characters, drawn when the face is `wide`.
  void composeInto(const FaceInputs& inputs, const QImage& sheet, bool wide, const QStringList& chars,
                   bool smallFonts, const QRect& clip);
  // Puts `region` of the backing store's `image` on the X window of `shown`; false, having
  // sent nothing, where the platform is not X or the window's pixels are of another form.
  bool putOnX(QWindow& shown, const QImage& image, const QRegion& region);
  // Asks the server once a window what its pixels are, and makes a graphics context for it.
  void learnXWindow(std::uint32_t id);
  void forgetXWindow();

  QImage face_;   // back buffer of the face, 136 x 58
  QImage meter_;  // back buffer of the level strip
  QImage lit_;    // lit meter, 19 x 52
  QImage unlit_;  // unlit meter, 19 x 52
  qreal pixelRatio_ = 1;
  QRgb textColor_ = 0;
  bool skinColors_ = false;
  int zoom_ = 1;
  // What the last compositions of the face and the meter were made from: they draw
  // again only when an input changed.
  FaceInputs composedFace_;
  MeterInputs composedMeter_;
  QRect composedRect_;
  QRect composedText_;  // where the last composition's display text may have set pixels
  // A meter composed since the last transfer, which goes with the face's.
  bool meterToSend_ = false;
  // The buffers as the window last received them, buffers of their own: a transfer sends
  // only what changed since.
  QImage shownFace_;
  QImage shownMeter_;
  unsigned compositions_ = 0;
  unsigned transfers_ = 0;
  // The X connection, and the window the face is put on as learnXWindow found it.
  struct XWindow {
    bool looked = false;  // the connection was looked up
    xcb_connection_t* connection = nullptr;
    std::size_t mostBytes = 0;  // the largest image an image put carries
    std::uint32_t window = 0;
    std::uint32_t gc = 0;
    std::uint8_t depth = 0;
    bool takes = false;  // its pixels take the backing store's as they are
  };
  XWindow x_;
  std::vector<QRgb> xRows_;  // the rows of a rectangle narrower than the image, gathered
};

}  // namespace tavro::player
