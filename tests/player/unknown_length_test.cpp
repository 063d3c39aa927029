// A stream whose file does not tell its length (a FLAC header without its sample count)
// plays without a box; the position bar stays empty, and does not seek, while the
// length is unknown, and takes the length once the stream has been decoded to its end.
#include <sndfile.h>

#include <algorithm>

#include "player/skin_sheets.h"
#include "tests/player/playback_fixture.h"

namespace tavro::testing {
namespace {

const QRect kPositionWindow(34, 40, 99, 14);

class UnknownLengthTest : public PlaybackTest {
 protected:
  // Two seconds of tone as FLAC with STREAMINFO's 36-bit sample count set to 0, which
  // the format allows for "unknown".
  QString FlacWithoutSampleCount() {
    const QString path = Path(QStringLiteral("sin cuenta.flac"));
    fixtures::WriteTone(path.toStdString(), 8000, 1, 2.0, 0.5, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    std::vector<std::uint8_t> bytes = fixtures::ReadBytes(path.toStdString());
    EXPECT_TRUE(bytes.size() > 26 && std::equal(bytes.begin(), bytes.begin() + 4, "fLaC"));
    bytes[21] &= 0xF0;
    std::fill(bytes.begin() + 22, bytes.begin() + 26, 0);
    fixtures::WriteBytes(path.toStdString(), bytes);
    return path;
  }
  QImage PositionWindow() const { return inside(*d).view().faceBuffer().copy(kPositionWindow); }
};

TEST_F(UnknownLengthTest, BarStaysEmptyUntilTheLengthIsKnown) {
  const QString path = FlacWithoutSampleCount();
  MainWindow& w = Start();
  inside(w).tickTimer().stop();  // the test ticks by hand
  w.loadTrack(path);
  EXPECT_TRUE(ui.boxes.empty());
  ASSERT_NE(inside(w).playback().streamHandle(), 0u);
  ASSERT_EQ(BASS_StreamGetLength(inside(w).playback().streamHandle()), AUDIO_LENGTH_UNKNOWN)
      << "the fixture tells its length";
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);

  // Played for a while: the bar stays as the sheet draws it unfilled.
  const QImage empty = inside(w).skin().builtIn().convertToFormat(QImage::Format_RGB32).copy(kPositionWindow);
  ASSERT_TRUE(Eventually([&] { return Position() >= 4000; }));
  inside(w).onTick();
  EXPECT_GE(inside(w).playback().position(), 4);
  EXPECT_EQ(PositionWindow(), empty);

  // Decoded to its end (sought past it), the stream knows its length, and the next tick
  // takes it.
  ASSERT_TRUE(BASS_ChannelSetPosition(Channel(), 0x7FFFFFFF));
  ASSERT_TRUE(Eventually([&] { return BASS_StreamGetLength(Channel()) != AUDIO_LENGTH_UNKNOWN; }));
  const DWORD bytes = BASS_StreamGetLength(Channel());
  EXPECT_EQ(bytes, 2u * 8000 * 2);
  inside(w).onTick();
  EXPECT_EQ(inside(w).playback().length(), static_cast<std::int32_t>(bytes / 1000));
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(UnknownLengthTest, BarDoesNotSeekWhileTheLengthIsUnknown) {
  const QString path = FlacWithoutSampleCount();
  MainWindow& w = Start();
  w.resize(136, 58);
  w.loadTrack(path);
  ASSERT_EQ(BASS_StreamGetLength(Channel()), AUDIO_LENGTH_UNKNOWN);
  w.pause();  // a paused stream stays where it is put
  const DWORD before = Position();

  // No share of an unknown length to go to: the press and the drag leave the stream
  // where it is, rather than past its end.
  inside(w).facePressed(player::MouseButton::Left, 84, 45);
  inside(w).faceMoved(120, 45);
  inside(w).faceReleased(player::MouseButton::Left, 120, 45);
  EXPECT_EQ(Position(), before);
  w.play();
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);
}

}  // namespace
}  // namespace tavro::testing
