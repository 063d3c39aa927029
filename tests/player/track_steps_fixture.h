// What the tests of stepping between tracks and of drops share: the player fixture with
// a folder of tracks named to show the browser's order.
#pragma once

#include <QDir>

#include "tests/player/playback_fixture.h"

namespace tavro::testing {

inline const QPoint kPrev(110, 20), kNext(125, 8);

class TrackStepsTest : public PlaybackTest {
 protected:
  QString Title() const { return inside(*d).playback().trackTitle(); }
  void ClickFace(QPoint p) const {
    inside(*d).facePressed(player::MouseButton::Left, p.x(), p.y());
    inside(*d).faceReleased(player::MouseButton::Left, p.x(), p.y());
  }
  // A folder of tracks in the browser's mask, named to show its order, beside files it
  // does not list: one outside the mask, a hidden one and a folder named as a track.
  QString MusicFolder() {
    EXPECT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("music/sub.wav")));
    Wav(QStringLiteral("music/a10.wav"), 0.2);
    Wav(QStringLiteral("music/a1.wav"), 0.2);
    Module(QStringLiteral("music/B.xm"), "", 1);
    Wav(QStringLiteral("music/a2.WAV"), 0.2);
    Mp3(QStringLiteral("music/c.mp3"), 0.2);
    Wav(QStringLiteral("music/.hidden.wav"), 0.2);
    Bytes(QStringLiteral("music/notes.txt"), {1, 2, 3});
    return Path(QStringLiteral("music"));
  }
};

}  // namespace tavro::testing
