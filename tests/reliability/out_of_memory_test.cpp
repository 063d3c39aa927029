// A load that runs out of memory shows the error box with a message that says so, and
// the player goes on: the next load plays. Large blocks are refused on the GUI thread,
// where the layer reads and parses what it loads.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/player/playback_fixture.h"
#include "tests/support/refusing_allocator.h"

namespace tavro::reliability {
namespace {

using testing::inside;
using OutOfMemory = testing::PlaybackTest;

TEST_F(OutOfMemory, LoadSaysSoAndThePlayerGoesOn) {
  player::MainWindow& w = Start();
  // A module of 3 MiB: a small one with padding behind it, which libopenmpt ignores.
  const QString big = Module(QStringLiteral("grande.xm"), "grande", 2, 16);
  std::filesystem::resize_file(big.toStdString(), std::filesystem::file_size(big.toStdString()) + (3u << 20));
  {
    const testing::RefuseAllocationsOver refuse(1u << 20);
    w.loadTrack(big);
  }
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, big + QStringLiteral(":\r\nNo hay memoria suficiente para cargar el archivo"));
  EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Error Nº") + QString::number(AUDIO_ERR_MEMORY));
  EXPECT_EQ(inside(w).playback().trackTitle(), QStringLiteral("Mini Tavro"));

  w.loadTrack(big);
  EXPECT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(inside(w).playback().trackTitle(), QStringLiteral("grande"));
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);
}

}  // namespace
}  // namespace tavro::reliability
