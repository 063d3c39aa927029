// Stream channels: a sample file decoded by libsndfile and resampled by libsoxr on the
// decoder thread into a ring of chunks, which the mixer copies out without touching the
// file. Mono plays on both sides; of more than two channels the first two play.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "audio/internal.h"

namespace tavro::audio {
namespace {

// Whether `frames` is a length that a file of `fileBytes` can hold: no encoding libsndfile
// reads packs more than a few hundred frames into a byte, even of silence.
bool believable(std::int64_t frames, std::uintmax_t fileBytes) {
  constexpr std::int64_t kMostFramesPerByte = 4096;
  return fileBytes > 0 && frames / kMostFramesPerByte <= std::int64_t(fileBytes);
}

}  // namespace

std::shared_ptr<StreamChannel> StreamChannel::open(DWORD handle, const std::string& path, DWORD outputRate) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) fail(AUDIO_ERR_FILE_OPEN);
  if (!std::ifstream(path, std::ios::binary)) fail(AUDIO_ERR_FILE_OPEN);

  SF_INFO info{};
  SndfilePtr file(sf_open(path.c_str(), SFM_READ, &info));
  if (!file) fail(AUDIO_ERR_FILE_FORMAT);
  // Without a header libsndfile guesses headerless data from the file's extension
  // (".au", ".gsm", ".vox"): any bytes at all would then "play" as noise.
  if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RAW) fail(AUDIO_ERR_FILE_FORMAT);
  if (info.channels < 1 || info.samplerate < kMinStreamRate || info.samplerate > kMaxStreamRate ||
      info.frames <= 0)
    fail(AUDIO_ERR_FILE_FORMAT);
  // libsndfile says SF_COUNT_MAX when the file does not tell its length (an Ogg cut short,
  // a FLAC header that leaves the count out); a damaged count (an mp3's Xing frame count)
  // may claim far more frames than the file's bytes can hold. Either plays, its length
  // learnt when the decoder reaches the end. Only a believable length too long for the
  // 32-bit byte count is refused.
  if (info.frames != SF_COUNT_MAX && !believable(info.frames, std::filesystem::file_size(path, ec)))
    info.frames = SF_COUNT_MAX;
  if (info.frames != SF_COUNT_MAX &&
      info.frames > std::int64_t(kMaxLengthBytes) / (2 * std::int64_t(info.channels)))
    fail(AUDIO_ERR_FILE_TOO_BIG);

  // A header alone proves little (MPEG frame sync is easily found in garbage): at least
  // one frame must decode.
  std::vector<float> probe(std::size_t(kReadFrames) * std::size_t(info.channels));
  if (sf_readf_float(file.get(), probe.data(), kReadFrames) <= 0) fail(AUDIO_ERR_FILE_FORMAT);
  if (sf_seek(file.get(), 0, SEEK_SET) != 0) {
    SF_INFO again{};
    file.reset(sf_open(path.c_str(), SFM_READ, &again));
    if (!file || again.channels != info.channels || again.samplerate != info.samplerate)
      fail(AUDIO_ERR_FILE_OPEN);
  }

  SoxrPtr resampler;
  if (DWORD(info.samplerate) != outputRate) {
    const SoxrLibrary* soxr = soxrLibrary();
    if (soxr == nullptr) fail(AUDIO_ERR_INTERNAL);  // an installation without libsoxr
    soxr_error_t error = nullptr;
    // Planes rather than interleaved frames: libsoxr resamples them faster.
    const soxr_io_spec_t io = soxr->io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const soxr_quality_spec_t quality = soxr->quality_spec(SOXR_16_BITQ, 0);
    const soxr_runtime_spec_t runtime = soxr->runtime_spec(1);
    resampler.reset(soxr->create(info.samplerate, outputRate, info.channels > 1 ? 2 : 1, &error, &io,
                                 &quality, &runtime));
    if (error || !resampler) fail(AUDIO_ERR_INTERNAL);
  }
  return std::shared_ptr<StreamChannel>(
      new StreamChannel(handle, path, std::move(file), info, outputRate, std::move(resampler)));
}

StreamChannel::StreamChannel(DWORD handle, const std::string& path, SndfilePtr file, const SF_INFO& info,
                             DWORD outputRate, SoxrPtr resampler)
    : Channel(handle, Kind::Stream, DWORD(info.samplerate)),
      path_(path),
      srcChannels_(info.channels),
      planes_(info.channels > 1 ? 2 : 1),
      mayHoldNonFinite_((info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT ||
                        (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_DOUBLE),
      srcPerOut_(double(info.samplerate) / double(outputRate)),
      frames_(info.frames == SF_COUNT_MAX ? kUnknownFrames : info.frames),
      ring_(std::make_unique<Chunk[]>(kRingChunks)),
      file_(std::move(file)),
      resampler_(std::move(resampler)),
      readBuffer_(std::size_t(kReadFrames) * std::size_t(info.channels)),
      inLeft_(kReadFrames),
      inRight_(kReadFrames),
      outLeft_(kChunkFrames),
      outRight_(kChunkFrames),
      words_(readStreamWords(file_.get(), info)) {}

StreamChannel::~StreamChannel() = default;

DWORD StreamChannel::lengthBytes() const {
  const std::int64_t frames = frames_.load(std::memory_order_relaxed);
  return frames == kUnknownFrames ? AUDIO_LENGTH_UNKNOWN : bytesOf(frames);
}

DWORD StreamChannel::bytesOf(std::int64_t frames) const {
  return DWORD(std::min(frames * srcChannels_ * 2, std::int64_t(kMaxLengthBytes)));
}

void StreamChannel::play_locked(bool flush, bool loop) {
  loop_ = loop;
  if (flush || atEnd_) seekFrame_locked(0);
  playing.store(true);
}

void StreamChannel::seekFrame_locked(std::int64_t frame) {
  ++generation_;
  seekFrame_ = frame;
  // The mixer is not running (we hold the engine lock): drop what the ring holds. A
  // chunk the decoder is writing now carries the old generation and is dropped later.
  readIndex_.store(writeIndex_.load(std::memory_order_acquire), std::memory_order_release);
  readOffset_ = 0;
  atEnd_ = false;
  placeAt_locked(bytesOf(frame));
}

bool StreamChannel::ready_locked(int frames) const {
  const std::uint32_t w = writeIndex_.load(std::memory_order_acquire);
  int available = -readOffset_;
  for (std::uint32_t i = readIndex_.load(std::memory_order_relaxed); i != w; ++i) {
    const Chunk& c = ring_[i % kRingChunks];
    if (c.generation != generation_) continue;
    if (c.passStart && !loop_) return true;  // the stream ends before this chunk
    available += c.frames;
    if ((c.last && !loop_) || available >= frames) return true;
  }
  return available >= frames;
}

Rendered StreamChannel::render_locked(float* out, int frames) {
  Rendered r;
  while (r.frames < frames && !atEnd_) {
    const std::uint32_t ri = readIndex_.load(std::memory_order_relaxed);
    if (ri == writeIndex_.load(std::memory_order_acquire)) break;  // the decoder is behind: silence
    const Chunk& c = ring_[ri % kRingChunks];
    if (c.generation != generation_) {  // decoded before the last seek
      readIndex_.store(ri + 1, std::memory_order_release);
      readOffset_ = 0;
      continue;
    }
    // Looping was switched off after the decoder had wrapped round: end where the pass ends.
    if (c.passStart && readOffset_ == 0 && !loop_) {
      atEnd_ = true;
      break;
    }
    const int take = std::min(c.frames - readOffset_, frames - r.frames);
    std::memcpy(out + 2 * r.frames, c.data.data() + 2 * readOffset_, std::size_t(take) * 2 * sizeof(float));
    r.frames += take;
    readOffset_ += take;
    const std::int64_t known = frames_.load(std::memory_order_relaxed);
    const double src = std::clamp(c.srcStart + readOffset_ * srcPerOut_, 0.0,
                                  known == kUnknownFrames ? double(INT64_MAX) : double(known));
    position.store(bytesOf(std::int64_t(src)), std::memory_order_relaxed);
    if (readOffset_ == c.frames) {
      // The end, unless looping was switched on since: the decoder then starts over.
      if (c.last && !loop_) atEnd_ = true;
      readIndex_.store(ri + 1, std::memory_order_release);
      readOffset_ = 0;
    }
  }
  r.ended = atEnd_;
  return r;
}

bool StreamChannel::decode(std::mutex& engineLock) {
  std::uint32_t generation;
  std::int64_t seekTo;
  bool loop;
  {
    std::lock_guard guard(engineLock);
    generation = generation_;
    seekTo = seekFrame_;
    loop = loop_;
  }
  if (generation != servedGeneration_) {
    servedGeneration_ = generation;
    startAt(seekTo);
    nextStartsPass_ = false;
  } else if (lastSent_ && loop) {
    // Looping was switched on after the end was decoded: start the next pass.
    startAt(0);
    nextStartsPass_ = true;
  }
  if (lastSent_) return false;
  const std::uint32_t w = writeIndex_.load(std::memory_order_relaxed);
  if (w - readIndex_.load(std::memory_order_acquire) >= std::uint32_t(kRingChunks)) return false;
  Chunk& c = ring_[w % kRingChunks];
  c.generation = generation;
  c.frames = produce(c, loop);
  c.last = lastSent_;
  writeIndex_.store(w + 1, std::memory_order_release);
  return true;
}

void StreamChannel::startAt(std::int64_t frame) {
  inOffset_ = inFrames_ = 0;
  lastSent_ = false;
  if (resampler_) soxrLibrary()->clear(resampler_.get());
  inputDone_ = !seekFile(frame);
  srcBase_ = double(frame);
  outSinceBase_ = 0;
}

int StreamChannel::produce(Chunk& chunk, bool loop) {
  int produced = 0;
  chunk.passStart = nextStartsPass_;
  nextStartsPass_ = false;
  chunk.srcStart = srcBase_ + double(outSinceBase_) * srcPerOut_;
  while (produced < kChunkFrames) {
    if (inOffset_ == inFrames_ && !inputDone_ && readSource() == 0) {
      // The end of the file: wrap to its start when looping. The next pass begins a
      // chunk of its own, so that the mixer can end at the wrap if looping is switched
      // off meanwhile.
      if (loop && seekFile(0) && readSource() > 0) {
        srcBase_ = 0;
        outSinceBase_ = 0;
        if (produced > 0) {
          nextStartsPass_ = true;
          break;
        }
        chunk.passStart = true;
        chunk.srcStart = 0;
      } else {
        inputDone_ = true;
      }
    }
    float* out = chunk.data.data() + 2 * produced;
    const std::size_t space = std::size_t(kChunkFrames - produced);
    std::size_t made = 0;
    if (!resampler_) {
      made = std::min(space, inFrames_ - inOffset_);
      interleave(inLeft_.data() + inOffset_, inRight_.data() + inOffset_, out, made);
      inOffset_ += made;
    } else {
      const float* in[2] = {inLeft_.data() + inOffset_, inRight_.data() + inOffset_};
      float* planes[2] = {outLeft_.data(), outRight_.data()};
      // With no input left, a call without input drains what the resampler holds.
      const bool drain = inOffset_ == inFrames_;
      std::size_t used = 0;
      if (soxrLibrary()->process(resampler_.get(), drain ? nullptr : in, drain ? 0 : inFrames_ - inOffset_,
                                 &used, planes, space, &made)) {
        made = 0;
        inputDone_ = true;
        inOffset_ = inFrames_;
      } else {
        inOffset_ += used;
      }
      interleave(outLeft_.data(), outRight_.data(), out, made);
    }
    produced += int(made);
    outSinceBase_ += std::int64_t(made);
    if (made == 0 && inputDone_ && inOffset_ == inFrames_) {
      lastSent_ = true;
      break;
    }
  }
  return produced;
}

int StreamChannel::readSource() {
  const sf_count_t n = sf_readf_float(file_.get(), readBuffer_.data(), kReadFrames);
  inOffset_ = 0;
  inFrames_ = n > 0 ? std::size_t(n) : 0;
  fileFrame_ += std::int64_t(inFrames_);
  // The end of the file: now its length is known, if the file did not tell it.
  if (inFrames_ == 0 && frames_.load(std::memory_order_relaxed) == kUnknownFrames)
    frames_.store(fileFrame_, std::memory_order_relaxed);
  const std::size_t stride = std::size_t(srcChannels_);
  for (std::size_t i = 0; i < inFrames_; ++i) {
    const float* frame = readBuffer_.data() + i * stride;
    inLeft_[i] = frame[0];
    if (planes_ > 1) inRight_[i] = frame[1];
  }
  // Only float files can hold NaN or infinity; decoders of every other encoding give
  // finite samples. Such samples would poison the resampler's state: they play as silence.
  if (mayHoldNonFinite_) {
    for (std::size_t i = 0; i < inFrames_; ++i) {
      if (!std::isfinite(inLeft_[i])) inLeft_[i] = 0;
      if (!std::isfinite(inRight_[i])) inRight_[i] = 0;
    }
  }
  return int(inFrames_);
}

void StreamChannel::interleave(const float* left, const float* right, float* out, std::size_t frames) const {
  if (planes_ == 1) right = left;  // mono plays on both sides
  for (std::size_t i = 0; i < frames; ++i) {
    out[2 * i] = left[i];
    out[2 * i + 1] = right[i];
  }
}

bool StreamChannel::seekFile(std::int64_t frame) {
  fileFrame_ = frame;
  if (sf_seek(file_.get(), frame, SEEK_SET) == frame) return true;
  // Some encodings cannot seek: open the file again and read up to the frame. The file at
  // the path may have been replaced since the load: only one that reads as the same
  // stream (rate, channels, encoding and the length its header tells) is taken.
  SF_INFO info{};
  SndfilePtr again(sf_open(path_.c_str(), SFM_READ, &info));
  SF_INFO loaded{};
  sf_command(file_.get(), SFC_GET_CURRENT_SF_INFO, &loaded, sizeof loaded);
  if (!again || info.channels != loaded.channels || info.samplerate != loaded.samplerate ||
      info.format != loaded.format || info.frames != loaded.frames)
    return false;
  file_ = std::move(again);
  for (std::int64_t left = frame; left > 0;) {
    const sf_count_t n =
        sf_readf_float(file_.get(), readBuffer_.data(), std::min<std::int64_t>(left, kReadFrames));
    if (n <= 0) {
      // Past the end: the frames skipped were all the file has.
      if (frames_.load(std::memory_order_relaxed) == kUnknownFrames)
        frames_.store(frame - left, std::memory_order_relaxed);
      return false;
    }
    left -= n;
  }
  return true;
}

}  // namespace tavro::audio
