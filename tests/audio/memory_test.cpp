// Loads that run out of memory fail with AUDIO_ERR_MEMORY and leave the layer as it
// was. This test binary's operator new can be told to refuse large blocks on the
// test's own thread, where the layer reads and parses what it loads.
#include <cstdlib>
#include <new>

#include "tests/audio/audio_fixture.h"

namespace {

// Blocks larger than this are refused on this thread; no limit by default.
thread_local std::size_t t_refuseOver = static_cast<std::size_t>(-1);

}  // namespace

// Every form of the global operator new and delete, so that none of them stays with the
// runtime's own (a block from one freed by the other is a mismatch to sanitizers).
void* operator new(std::size_t size) {
  if (size > t_refuseOver) throw std::bad_alloc();
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t align) {
  if (size > t_refuseOver) throw std::bad_alloc();
  const std::size_t a = static_cast<std::size_t>(align);
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new[](std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return ::operator new(size, tag);
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size, align);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t& tag) noexcept {
  return ::operator new(size, align, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace tavro::audio::test {
namespace {

// Refuses blocks over `bytes` for the scope.
class RefuseOver {
 public:
  explicit RefuseOver(std::size_t bytes) { t_refuseOver = bytes; }
  ~RefuseOver() { t_refuseOver = static_cast<std::size_t>(-1); }
  RefuseOver(const RefuseOver&) = delete;
  RefuseOver& operator=(const RefuseOver&) = delete;
};

TEST_F(AudioTest, ALoadThatRunsOutOfMemoryFailsWithItsOwnCode) {
  // A module of 3 MiB (a small one with padding behind it, which libopenmpt ignores)
  // and a stream whose ring of decoded chunks is about 100 KiB.
  const std::string module = Module(fixtures::Format::Xm, "big", 2, 16);
  std::filesystem::resize_file(module, std::filesystem::file_size(module) + (3u << 20));
  const std::string stream = fixtures::WriteTone(dir.File("t.wav"), 44100, 2, 0.5, 0.5, kWav16);
  {
    const RefuseOver limit(1u << 20);
    EXPECT_EQ(BASS_MusicLoad(AUDIO_FALSE, module.c_str(), 0, 0, kMusicFlags), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_MEMORY);
  }
  {
    const RefuseOver limit(64u << 10);
    EXPECT_EQ(BASS_StreamCreateFile(AUDIO_FALSE, stream.c_str(), 0, 0, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERR_MEMORY);
  }
  // With memory to spare again both load and play.
  const HMUSIC m = Load(module);
  const HSTREAM s = Open(stream);
  ASSERT_TRUE(BASS_MusicPlayEx(m, 0, 0, AUDIO_FALSE));
  ASSERT_TRUE(BASS_StreamPlay(s, AUDIO_FALSE, 0));
  EXPECT_GT(Peak(MixSeconds(0.2)), 1000);
}

}  // namespace
}  // namespace tavro::audio::test
