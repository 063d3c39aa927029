// A load that runs out of memory shows the error box with a message that says so, and
// the player goes on: the next load plays. This test binary's operator new can be told
// to refuse large blocks on the calling thread, the GUI thread, where the layer reads
// and parses what it loads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <new>

#include "tests/player/playback_fixture.h"

namespace {

// Blocks larger than this are refused on this thread; no limit by default.
thread_local std::size_t t_refuseOver = static_cast<std::size_t>(-1);

}  // namespace

void* operator new(std::size_t size) {
  if (size > t_refuseOver) throw std::bad_alloc();
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
// The nothrow forms too: Qt allocates through them and frees through the plain delete
// below, so every form must come from the same malloc.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (size > t_refuseOver) return nullptr;
  return std::malloc(size != 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return ::operator new(size, tag);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace tavro::reliability {
namespace {

using testing::inside;
using OutOfMemory = testing::PlaybackTest;

TEST_F(OutOfMemory, LoadSaysSoAndThePlayerGoesOn) {
  MainWindow& w = Start();
  // A module of 3 MiB: a small one with padding behind it, which libopenmpt ignores.
  const QString big = Module(QStringLiteral("grande.xm"), "grande", 2, 16);
  std::filesystem::resize_file(big.toStdString(), std::filesystem::file_size(big.toStdString()) + (3u << 20));
  t_refuseOver = 1u << 20;
  w.loadTrack(big);
  t_refuseOver = static_cast<std::size_t>(-1);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, big + QStringLiteral(":\r\nNo hay memoria suficiente para cargar el archivo"));
  EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Error Nº") + QString::number(AUDIO_ERR_MEMORY));
  EXPECT_EQ(inside(w).state().trackTitle, QStringLiteral("Mini Tavro"));

  w.loadTrack(big);
  EXPECT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(inside(w).state().trackTitle, QStringLiteral("grande"));
  EXPECT_EQ(BASS_ChannelIsActive(Channel()), CHANNEL_PLAYING);
}

}  // namespace
}  // namespace tavro::reliability
