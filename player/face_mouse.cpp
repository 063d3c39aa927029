// Mouse control of the face: a button acts when pressed and released on the same
// element; the volume slot and the position bar act while the left button drags in
// them. Also the face's height toggle.
#include <QGuiApplication>
#include <QScreen>

#include "audio/layer.h"
#include "player/element.h"
#include "player/playback_logic.h"
#include "player/td.h"

namespace pl = tavro::player;

namespace {

constexpr std::uint8_t kLeftButton = 0;

// Clears the pressed element when the release is done, also when its command throws
// (a refused settings write), so that no pressed image stays on the face.
class ReleaseGuard {
 public:
  explicit ReleaseGuard(std::uint8_t& pressed) : pressed_(pressed) {}
  ~ReleaseGuard() { pressed_ = pl::elNone; }
  ReleaseGuard(const ReleaseGuard&) = delete;
  ReleaseGuard& operator=(const ReleaseGuard&) = delete;

 private:
  std::uint8_t& pressed_;
};

}  // namespace

void TD::FormMouseDown(std::uint8_t button, int x, int y) {
  S.FaceButton = button;
  S.PressedElement = pl::HitTest(x, y);
  // A press in the volume slot or the position bar takes effect at once.
  FormMouseMove(x, y);
}

void TD::FormMouseMove(int x, int y) {
  S.MouseFaceX = static_cast<std::uint16_t>(x);
  S.MouseFaceY = static_cast<std::uint16_t>(y);
  const DWORD channel = S.MusicHandle + S.StreamHandle;
  const bool leftDrag = S.FaceButton == kLeftButton && channel > 0;
  const pl::Element under = pl::HitTest(x, y);

  if (leftDrag && S.PressedElement == pl::elVolume && under == pl::elVolume) {
    S.Volume = pl::VolumeFromRow(y);
    BASS_ChannelSetAttributes(channel, -1, S.Volume, -101);
    FormPaint();
  }
  if (leftDrag && S.PressedElement == pl::elSeek && under == pl::elSeek) {
    S.PositionValue = pl::SeekPositionFromColumn(x, S.LengthValue);
    const bool module = S.MusicHandle != 0;
    BASS_ChannelSetPosition(module ? S.MusicHandle : S.StreamHandle, pl::SeekTarget(module, S.PositionValue));
    FormPaint();
  }
}

void TD::FormMouseUp(std::uint8_t, int x, int y) {
  // Any button releases: a right or middle click on a button acts like a left one.
  const ReleaseGuard guard(S.PressedElement);
  if (pl::HitTest(x, y) != S.PressedElement) return;
  switch (S.PressedElement) {
    case pl::elPlayList:
      PlayList1Click();
      break;
    case pl::elPlay:
      PlayBClick();
      break;
    case pl::elPause:
      PauseBClick();
      break;
    case pl::elStop:
      StopBClick();
      break;
    case pl::elPrev:
      N5Click();
      break;
    case pl::elNext:
      N1Click();
      break;
    case pl::elLoad:
      LoadBClick();
      break;
    case pl::elLoop:
      Loop1Click();
      break;
    case pl::elExpand:
      HeightToggle();
      break;
    default:  // nothing, or the slot and the bar, which act while dragged
      break;
  }
  // No repaint: the pressed image leaves the face at the next paint.
}

void TD::HeightToggle() {
  const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
  const pl::ToggledGeometry g = pl::ToggleHeight(height(), y(), screenHeight);
  resize(width(), g.height);
  if (g.top != y()) move(x(), g.top);
}
