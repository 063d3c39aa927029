// The playback of the loaded track on the audio layer (see playback.h).
#include "player/playback.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/extensions.h"
#include "player/logic/face_logic.h"
#include "player/logic/playback_logic.h"
#include "player/output_opening.h"

namespace tavro::player {
namespace {

// A module's play length is counted in bytes of 16-bit stereo at the output rate.
constexpr std::int64_t kModuleBytesPerSecond = std::int64_t(kOutputRate) * 4;
// The volume of a channel the layer has just opened.
constexpr int kOpenedVolume = 100;

}  // namespace

std::optional<tavro::desktop::StreamFormat> streamFormatOf(DWORD stream) {
  DWORD rate = 0;
  DWORD channels = 0;
  if (!AudioStreamGetFormat(stream, &rate, &channels) || rate == 0 || channels == 0) return std::nullopt;
  return tavro::desktop::StreamFormat{static_cast<int>(rate), static_cast<int>(channels)};
}

Playback::Kind Playback::kind() const {
  if (music_ != 0) return Kind::Module;
  return stream_ != 0 ? Kind::Stream : Kind::None;
}

void Playback::release() {
  BASS_MusicFree(music_);
  BASS_StreamFree(stream_);
  music_ = 0;
  stream_ = 0;
  title_.clear();
  path_.clear();
  subsong_ = 0;
  subsongCount_ = 1;
  subsongStart_ = 0;
}

void Playback::adopt(const OpenedTrack& opened, const QString& absolutePath, const QString& fileTitle) {
  music_ = opened.music;
  stream_ = opened.stream;
  path_ = channel() != 0 ? absolutePath : QString();
  title_.clear();
  if (static_cast<std::int32_t>(music_) > 0) {
    const char* name = BASS_MusicGetName(music_);
    if (name != nullptr) title_ = QString::fromUtf8(name);
  }
  if (title_.isEmpty()) title_ = fileTitle;
  subsong_ = 0;
  subsongCount_ = 1;
  subsongStart_ = opened.subsongStart;
  if (music_ != 0) {
    const DWORD count = AudioMusicGetSubsongCount(music_);
    const DWORD index = AudioMusicGetSubsong(music_);
    if (count > 1 && index < count) {
      subsongCount_ = static_cast<int>(count);
      subsong_ = static_cast<int>(index);
    }
  }
  nameForMixer();
}

QString Playback::fullTitle() const {
  if (subsongCount_ <= 1) return title_;
  return title_ + QStringLiteral(" (%1/%2)").arg(subsong_ + 1).arg(subsongCount_);
}

void Playback::nameForMixer() const {
  // The desktop's mixer names the sound by the track it plays.
  AudioSetMediaName(channel() != 0 ? fullTitle().toUtf8().constData() : "");
}

bool Playback::selectSubsong(int index) {
  if (music_ == 0 || index < 0 || index >= subsongCount_) return false;
  if (!AudioMusicSelectSubsong(music_, static_cast<DWORD>(index))) return false;
  subsong_ = index;
  // Selected, the module stands at the subsong's start.
  subsongStart_ = BASS_ChannelGetPosition(music_);
  position_ = 0;
  readLength();
  nameForMixer();
  if (shownChanged_) shownChanged_();
  return true;
}

void Playback::readVolumeAndLength() {
  DWORD frequency = 0;
  DWORD volume = 0;
  int panning = 0;
  if (BASS_ChannelGetAttributes(channel(), &frequency, &volume, &panning)) volume_ = LOWORD(volume);
  readLength();
}

void Playback::readLength() {
  lengthPending_ = false;
  if (barCountsTime()) {
    length_ = static_cast<std::int32_t>(lengthMicroseconds().value_or(0) / 1000);
    return;
  }
  if (music_ != 0) {
    length_ = static_cast<std::int32_t>(BASS_MusicGetLength(music_, AUDIO_FALSE));
    return;
  }
  const DWORD bytes = BASS_StreamGetLength(stream_);
  lengthPending_ = bytes == AUDIO_LENGTH_UNKNOWN;
  // A length longer than any position, so that the bar stays empty until the stream has
  // been decoded to its end and tells its length.
  length_ = lengthPending_ ? std::numeric_limits<std::int32_t>::max()
                           : static_cast<std::int32_t>(bytes / kBytesPerUnit);
}

void Playback::setModuleSound(const ModuleSoundChoice& choice) {
  moduleSound_ = choice;
  applyModuleSound(choice);
}

bool Playback::play() {
  const int loopFlags = loop_ ? static_cast<int>(PLAY_FLAG_LOOP) : 0;
  BASS_Start();
  // Both calls go out whatever is loaded; the one on handle 0 fails harmlessly. The
  // module's position is asked even when a stream is loaded: it only reaches that call.
  const DWORD start = stopped_ ? subsongStart_ : BASS_ChannelGetPosition(music_);
  const BOOL restart = stopped_ ? AUDIO_TRUE : AUDIO_FALSE;
  BASS_MusicPlayEx(music_, start, loopFlags, restart);
  BASS_StreamPlay(stream_, restart, static_cast<DWORD>(loopFlags));
  stopped_ = false;
  return activity() == CHANNEL_PLAYING;
}

void Playback::pause() { BASS_Pause(); }

void Playback::stop() {
  BASS_Stop();
  stopped_ = true;
}

DWORD Playback::activity() const { return BASS_ChannelIsActive(channel()); }

Playback::Status Playback::status() const {
  switch (activity()) {
    case CHANNEL_PLAYING:
      return Status::Playing;
    case CHANNEL_PAUSED:
      return Status::Paused;
    default:
      return Status::Stopped;
  }
}

bool Playback::setVolume(std::uint16_t volume) {
  if (channel() == 0) return false;
  volume_ = volume;
  BASS_ChannelSetAttributes(channel(), -1, volume_, -101);
  if (shownChanged_) shownChanged_();
  return true;
}

void Playback::resetVolume() { BASS_ChannelSetAttributes(channel(), -1, kOpenedVolume, -101); }

bool Playback::seekTo(DWORD target) {
  if (channel() == 0) return false;
  // The bar shows the place asked for, also one the layer refuses (an order past the
  // last); the next tick reads where the track is.
  position_ = music_ != 0 ? static_cast<std::int32_t>(LOWORD(target))
                          : static_cast<std::int32_t>(target / kBytesPerUnit);
  const bool moved = BASS_ChannelSetPosition(channel(), target) != AUDIO_FALSE;
  if (shownChanged_) shownChanged_();
  return moved;
}

bool Playback::seekToBar(std::int32_t position) {
  if (barCountsTime()) return seekToMicroseconds(std::int64_t(position) * 1000);
  return seekTo(seekTarget(music_ != 0, position));
}

std::optional<DWORD> Playback::readPosition() {
  // At most one handle is non-zero; both tests are made.
  if (stream_ != 0) position_ = streamPositionValue(BASS_ChannelGetPosition(stream_));
  if (lengthPending_) readLength();
  if (music_ == 0) return std::nullopt;
  const DWORD place = BASS_ChannelGetPosition(music_);
  position_ = LOWORD(place);
  // The subsong's time, read once a tick; the length it is kept within is the bar's own.
  double seconds = 0;
  if (barCountsTime() && AudioMusicGetSeconds(music_, &seconds))
    position_ = static_cast<std::int32_t>(std::clamp(std::lround(seconds * 1000), 0L, long(length_)));
  return place;
}

DWORD Playback::level() const { return channel() != 0 ? BASS_ChannelGetLevel(channel()) : DWORD(-1); }

std::optional<tavro::desktop::StreamFormat> Playback::streamFormat() const { return streamFormatOf(stream_); }

std::optional<std::int64_t> Playback::lengthMicroseconds() const {
  if (music_ != 0) {
    const DWORD bytes = BASS_MusicGetLength(music_, AUDIO_TRUE);
    if (bytes == DWORD(-1)) return std::nullopt;
    return std::int64_t(bytes) * 1'000'000 / kModuleBytesPerSecond;
  }
  if (stream_ != 0) {
    const DWORD bytes = BASS_StreamGetLength(stream_);
    const auto format = streamFormat();
    if (bytes == DWORD(-1) || bytes == AUDIO_LENGTH_UNKNOWN || !format) return std::nullopt;
    return tavro::desktop::streamMicroseconds(bytes, *format);
  }
  return std::nullopt;
}

std::int64_t Playback::positionMicroseconds() const {
  if (music_ != 0) {
    // The time heard into the subsong that plays, within its length.
    double seconds = 0;
    const auto length = lengthMicroseconds();
    if (!AudioMusicGetSeconds(music_, &seconds) || !length) return 0;
    return std::clamp(static_cast<std::int64_t>(std::llround(seconds * 1e6)), std::int64_t{0}, *length);
  }
  if (stream_ != 0) {
    const DWORD place = BASS_ChannelGetPosition(stream_);
    const auto format = streamFormat();
    if (place == DWORD(-1) || !format) return 0;
    return tavro::desktop::streamMicroseconds(place, *format);
  }
  return 0;
}

bool Playback::seekToMicroseconds(std::int64_t microseconds) {
  // A module to that time into the subsong that plays, a stream to a byte, as the position
  // bar moves it.
  const auto length = lengthMicroseconds();
  if (!length || microseconds < 0 || microseconds > *length) return false;
  if (music_ != 0) {
    const bool moved = AudioMusicSetSeconds(music_, double(microseconds) / 1e6) != AUDIO_FALSE;
    if (moved) {
      // Where the module now stands: libopenmpt goes to a row's start.
      position_ = barCountsTime() ? static_cast<std::int32_t>(positionMicroseconds() / 1000)
                                  : static_cast<std::int32_t>(LOWORD(BASS_ChannelGetPosition(music_)));
    }
    if (shownChanged_) shownChanged_();
    return moved;
  }
  return seekTo(DWORD(tavro::desktop::streamByteAt(microseconds, *streamFormat())));
}

}  // namespace tavro::player
