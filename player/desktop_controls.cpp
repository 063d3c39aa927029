// The main window's controls for the desktop: the commands run as the menu runs them
// (any exception shown in the box, never let through to the caller), and what the face
// shows read from the player's state and the audio layer.
#include "player/desktop_controls.h"

#include <algorithm>

#include "audio/extensions.h"
#include "audio/layer.h"
#include "player/exception_box.h"
#include "player/logic/face_logic.h"
#include "player/logic/playback_logic.h"
#include "player/main_window.h"
#include "player/output_opening.h"

namespace tavro::player {
namespace {

using tavro::desktop::PlaybackStatus;

// A module's play length is counted in bytes of 16-bit stereo at the output rate.
constexpr std::int64_t kModuleBytesPerSecond = std::int64_t(kOutputRate) * 4;

}  // namespace

DesktopControls::DesktopControls(MainWindow& window) : window_(window) {}

void DesktopControls::play() {
  runHandler([this] { window_.play(); });
}

void DesktopControls::pause() {
  runHandler([this] { window_.pause(); });
}

void DesktopControls::stop() {
  runHandler([this] { window_.stop(); });
}

void DesktopControls::next() {
  runHandler([this] { window_.next(); });
}

void DesktopControls::previous() {
  runHandler([this] { window_.previous(); });
}

bool DesktopControls::loop() const { return window_.loopAction->isChecked(); }

void DesktopControls::setLoop(bool on) {
  if (on != loop()) runHandler([this] { window_.toggleLoop(); });
}

int DesktopControls::volume() const { return window_.state.volume; }

void DesktopControls::setVolume(int volume) {
  // As the volume slot sets it: on the loaded channel, shown at once.
  PlayerState& s = window_.state;
  const DWORD channel = s.musicHandle + s.streamHandle;
  if (channel == 0) return;
  s.volume = static_cast<std::uint16_t>(std::clamp(volume, 0, 100));
  BASS_ChannelSetAttributes(channel, -1, s.volume, -101);
  window_.composeFace();
}

std::optional<tavro::desktop::StreamFormat> streamFormatOf(std::uint32_t stream) {
  DWORD rate = 0;
  DWORD channels = 0;
  if (!AudioStreamGetFormat(stream, &rate, &channels) || rate == 0 || channels == 0) return std::nullopt;
  return tavro::desktop::StreamFormat{static_cast<int>(rate), static_cast<int>(channels)};
}

std::optional<tavro::desktop::StreamFormat> DesktopControls::streamFormat() const {
  return streamFormatOf(window_.state.streamHandle);
}

std::optional<std::int64_t> DesktopControls::lengthMicroseconds() const {
  const PlayerState& s = window_.state;
  if (s.musicHandle != 0) {
    const DWORD bytes = BASS_MusicGetLength(s.musicHandle, AUDIO_TRUE);
    if (bytes == DWORD(-1)) return std::nullopt;
    return std::int64_t(bytes) * 1'000'000 / kModuleBytesPerSecond;
  }
  if (s.streamHandle != 0) {
    const DWORD bytes = BASS_StreamGetLength(s.streamHandle);
    const auto format = streamFormat();
    if (bytes == DWORD(-1) || bytes == AUDIO_LENGTH_UNKNOWN || !format) return std::nullopt;
    return tavro::desktop::streamMicroseconds(bytes, *format);
  }
  return std::nullopt;
}

std::int64_t DesktopControls::positionMicroseconds() const {
  const PlayerState& s = window_.state;
  if (s.musicHandle != 0) {
    const DWORD place = BASS_ChannelGetPosition(s.musicHandle);
    const DWORD orders = BASS_MusicGetLength(s.musicHandle, AUDIO_FALSE);
    const auto length = lengthMicroseconds();
    if (place == DWORD(-1) || orders == DWORD(-1) || !length) return 0;
    return tavro::desktop::moduleMicroseconds(LOWORD(place), int(orders), *length);
  }
  if (s.streamHandle != 0) {
    const DWORD place = BASS_ChannelGetPosition(s.streamHandle);
    const auto format = streamFormat();
    if (place == DWORD(-1) || !format) return 0;
    return tavro::desktop::streamMicroseconds(place, *format);
  }
  return 0;
}

bool DesktopControls::seekTo(std::int64_t microseconds) {
  // As the position bar moves a track: a module to the start of an order, a stream to a
  // byte; the bar shows the new place at once.
  PlayerState& s = window_.state;
  const auto length = lengthMicroseconds();
  if (!length || microseconds < 0 || microseconds > *length) return false;
  if (s.musicHandle != 0) {
    const DWORD orders = BASS_MusicGetLength(s.musicHandle, AUDIO_FALSE);
    const int order = tavro::desktop::moduleOrderAt(microseconds, int(orders), *length);
    if (!BASS_ChannelSetPosition(s.musicHandle, seekTarget(true, order))) return false;
    s.position = order;
  } else {
    const std::int64_t byte = tavro::desktop::streamByteAt(microseconds, *streamFormat());
    if (!BASS_ChannelSetPosition(s.streamHandle, DWORD(byte))) return false;
    s.position = static_cast<std::int32_t>(byte / kBytesPerUnit);
  }
  window_.composeFace();
  return true;
}

QString DesktopControls::title() const { return window_.state.trackTitle; }

QString DesktopControls::filePath() const { return window_.state.trackPath; }

PlaybackStatus DesktopControls::status() const {
  const PlayerState& s = window_.state;
  switch (BASS_ChannelIsActive(s.musicHandle + s.streamHandle)) {
    case CHANNEL_PLAYING:
      return PlaybackStatus::Playing;
    case CHANNEL_PAUSED:
      return PlaybackStatus::Paused;
    default:
      return PlaybackStatus::Stopped;
  }
}

void DesktopControls::raiseFace() {
  window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
  window_.show();
  window_.raise();
  window_.activateWindow();
}

void DesktopControls::quit() {
  runHandler([this] { window_.quit(); });
}

void DesktopControls::openFile(const QString& path) { open({path}); }

void DesktopControls::openFiles(const QStringList& paths) { open(paths); }

void DesktopControls::open(const QStringList& files) {
  // A load lets pending events run, and one of them may ask for other files: those are
  // loaded once this load is done, so the files asked for last are the ones that play.
  if (loading_) {
    queued_ = files;
    return;
  }
  loading_ = true;
  QStringList next = files;
  while (!next.isEmpty()) {
    queued_.clear();
    runHandler([this, &next] {
      // One file as a double-click in the browser loads it; several as the command line's.
      if (next.size() == 1) {
        window_.loadTrack(next.first());
      } else {
        window_.playFiles(next);
      }
    });
    next = queued_;
  }
  loading_ = false;
}

}  // namespace tavro::player
