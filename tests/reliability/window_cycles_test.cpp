// Thousands of loads through the real window: loadTrack replacing a module by a wav by an
// mp3 and so on, each played for a moment, with the window's resident memory flat after
// a warm-up and every load playing.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QCoreApplication>
#include <chrono>
#include <iostream>

#include "audio/layer.h"
#include "player/tray.h"
#include "tests/common/fixtures.h"
#include "tests/player/fixture.h"
#include "tests/reliability/reliability.h"

namespace tavro::reliability {
namespace {

using testing::inside;

constexpr long kGrowthBoundKiB = 4096;

class WindowCycles : public testing::PlayerTest {};

TEST_F(WindowCycles, ThousandsOfLoadsKeepMemoryFlat) {
  const std::string folder = dir.path().toStdString();
  const QStringList tracks = {
      QString::fromStdString(fixtures::WriteModule(folder, fixtures::Format::It, "Cycle", 2, 8)),
      QString::fromStdString(
          fixtures::WriteTone(folder + "/cycle.wav", 22050, 1, 0.3, 0.5, SF_FORMAT_WAV | SF_FORMAT_PCM_16)),
      QString::fromStdString(fixtures::WriteModule(folder, fixtures::Format::Xm, "Cycle", 2, 8)),
      QString::fromStdString(fixtures::WriteTone(folder + "/cycle.mp3", 44100, 2, 0.3, 0.5,
                                                 SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III)),
  };
  Start();
  const int cycles = EnduranceCycles(10000);
  const int warmUp = std::max(1, cycles / 10);
  int silent = 0, failed = 0;
  long rssAfterWarmUp = 0;
  const auto start = std::chrono::steady_clock::now();
  {
    const Deadline deadline("the load cycles", 280);
    for (int i = 0; i < cycles; ++i) {
      d->stop();
      d->loadTrack(tracks[i % tracks.size()]);
      if (d->playback().channel() == 0 || !inside(*d).tray()->isAnimated()) ++failed;
      // One refresh tick's worth of the window's own work on the new track.
      inside(*d).onTick();
      QCoreApplication::processEvents();
      if (BASS_ChannelIsActive(d->playback().channel()) != CHANNEL_PLAYING) ++silent;
      if (i == warmUp) rssAfterWarmUp = ResidentKiB();
    }
  }
  const long rssAtEnd = ResidentKiB();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << cycles << " loads in the window in " << wall << " s, resident " << rssAfterWarmUp
            << " KiB after warm-up, " << rssAtEnd << " KiB at the end\n";
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(silent, 0);
  EXPECT_TRUE(ui.boxes.empty());
  if (kResidentMemoryMeaningful) {
    EXPECT_LT(rssAtEnd - rssAfterWarmUp, kGrowthBoundKiB);
  }
}

}  // namespace
}  // namespace tavro::reliability
