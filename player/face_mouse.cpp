// Mouse control of the face: a button acts when pressed and released on the same
// element; the volume slot and the position bar act while the left button drags in
// them. Also the face's height toggle.

#include "audio/layer.h"
#include "player/logic/face_elements.h"
#include "player/logic/face_scale.h"
#include "player/logic/playback_logic.h"
#include "player/main_window.h"

namespace tavro::player {

namespace pl = tavro::player;

namespace {

// Clears the pressed element when the release is done, also when its command throws
// (a refused settings write), so that no pressed image stays on the face.
class ReleaseGuard {
 public:
  explicit ReleaseGuard(pl::FaceMouse& mouse) : mouse_(mouse) {}
  ~ReleaseGuard() { mouse_.release(); }
  ReleaseGuard(const ReleaseGuard&) = delete;
  ReleaseGuard& operator=(const ReleaseGuard&) = delete;

 private:
  pl::FaceMouse& mouse_;
};

}  // namespace

void MainWindow::facePressed(pl::MouseButton button, int x, int y) {
  mouse_.press(button, x, y);
  // A press in the volume slot or the position bar takes effect at once.
  faceMoved(x, y);
}

void MainWindow::faceMoved(int x, int y) {
  mouse_.moveTo(x, y);
  const bool leftDrag = mouse_.button() == pl::MouseButton::Left && playback_.channel() > 0;
  const pl::Element under = pl::hitTest(x, y);

  if (leftDrag && mouse_.pressed() == pl::Element::Volume && under == pl::Element::Volume) {
    playback_.setVolume(pl::volumeFromRow(y));
  }
  // A stream that does not know its length yet has no share of it to go to.
  if (leftDrag && mouse_.pressed() == pl::Element::Seek && under == pl::Element::Seek &&
      !playback_.lengthPending()) {
    playback_.seekToBar(pl::seekPositionFromColumn(x, playback_.length()));
  }
}

void MainWindow::faceReleased(pl::MouseButton, int x, int y) {
  // Any button releases: a right or middle click on a button acts like a left one.
  const ReleaseGuard guard(mouse_);
  if (pl::hitTest(x, y) != mouse_.pressed()) return;
  switch (mouse_.pressed()) {
    case pl::Element::PlayList:
      togglePlaylist();
      break;
    case pl::Element::Play:
      play();
      break;
    case pl::Element::Pause:
      pause();
      break;
    case pl::Element::Stop:
      stop();
      break;
    case pl::Element::Previous:
      previous();
      break;
    case pl::Element::Next:
      next();
      break;
    case pl::Element::Load:
      chooseTrack();
      break;
    case pl::Element::Loop:
      toggleLoop();
      break;
    case pl::Element::Expand:
      toggleHeight();
      break;
    default:  // nothing, or the slot and the bar, which act while dragged
      break;
  }
  // No repaint: the pressed image leaves the face at the next paint.
}

void MainWindow::toggleHeight() {
  // Worked out in device pixels: the face keeps its top, or meets the screen's bottom.
  const int block = shownBlock();
  const QSize face = shownFace();
  const QPoint corner = QPoint(tavro::player::toDevice(x(), devicePixelRatioF()),
                               tavro::player::toDevice(y(), devicePixelRatioF())) +
                        faceLead();
  const pl::ToggledGeometry g =
      pl::toggledHeight(face.height() * block, corner.y(), screenDevicePixels().height(), block);
  placeFace({face.width(), g.height / block}, {corner.x() + face.width() * block, g.top + g.height}, block);
}

}  // namespace tavro::player
