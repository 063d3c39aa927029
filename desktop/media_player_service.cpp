// The media-player service on the session bus: registration, the answers of its two
// interfaces and the announcements of what changed.
#include "desktop/media_player_service.h"

#include <unistd.h>

#include <QDBusError>
#include <QDBusMessage>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "desktop/media_player_requests.h"
#include "util/file_names.h"
#include "util/formats.h"

namespace tavro::desktop {
namespace {

const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
// The name tried first; start() adds an instance suffix with the process id when it is already
// taken.
const QString kServiceName = QStringLiteral("org.mpris.MediaPlayer2.tavro");
const QString kTransportInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

// A place further from the last one than the track can have played since is a jump: a
// seek, a restart, a loop. The allowance covers the timer's own lateness and the coarse
// places of modules, which move an order at a time.
constexpr std::int64_t kJumpAllowanceUs = 1'500'000;

// The status words MPRIS defines. The switch has no default, so a compiler can warn about an
// enumerator added later; until handled, such a value reads as "Stopped".
QString statusName(PlaybackStatus status) {
  switch (status) {
    case PlaybackStatus::Playing:
      return QStringLiteral("Playing");
    case PlaybackStatus::Paused:
      return QStringLiteral("Paused");
    case PlaybackStatus::Stopped:
      break;
  }
  return QStringLiteral("Stopped");
}

}  // namespace

MediaPlayerService::MediaPlayerService(PlayerControls& controls, QDBusConnection bus, QObject* parent)
    : QObject(parent), controls_(controls), bus_(std::move(bus)) {
  // The adaptors carry the two D-Bus interfaces. As children of this object they are found by
  // ExportAdaptors and deleted with it, so they are neither stored nor freed here, and they must
  // exist before start() registers the object.
  new MediaPlayerRootAdaptor(this);
  new MediaPlayerTransportAdaptor(this);
  timer_.setInterval(kRefreshMs);
  connect(&timer_, &QTimer::timeout, this, &MediaPlayerService::refresh);
}

MediaPlayerService::~MediaPlayerService() {
  // serviceName_ is set only by a start() that succeeded; without it there is nothing on the bus
  // to take back.
  if (serviceName_.isEmpty()) return;
  bus_.unregisterService(serviceName_);
  bus_.unregisterObject(kObjectPath);
}

bool MediaPlayerService::start() {
  if (!bus_.isConnected()) return false;
  // The object goes up before the name, so a client that reacts to the name appearing already
  // finds something to call. If no name can be had, the object is taken down again.
  if (!bus_.registerObject(kObjectPath, this, QDBusConnection::ExportAdaptors)) return false;
  // A player on another display of the same session takes the name of its instance.
  for (const QString& name : {kServiceName, kServiceName + QStringLiteral(".instance%1").arg(::getpid())}) {
    if (bus_.registerService(name)) {
      serviceName_ = name;
      break;
    }
  }
  if (serviceName_.isEmpty()) {
    bus_.unregisterObject(kObjectPath);
    return false;
  }
  // The state at the start is the baseline: the first refresh() announces only what differs from
  // it, and measures jumps from this place.
  shown_ = current();
  anchor_ = controls_.positionMicroseconds();
  clock_.start();
  timer_.start();
  return true;
}

MediaPlayerService::Shown MediaPlayerService::current() const {
  Shown s;
  s.status = controls_.status();
  s.loop = controls_.loop();
  s.volume = controls_.volume();
  s.title = controls_.title();
  s.artist = controls_.artist();
  s.file = controls_.filePath();
  s.subsong = controls_.subsong();
  s.length = controls_.lengthMicroseconds();
  s.canNext = controls_.canGoNext();
  s.canPrevious = controls_.canGoPrevious();
  s.canPlay = controls_.canPlay();
  return s;
}

// Runs on every timer tick and straight after a seek. It compares a fresh snapshot with the last
// one, collects the differing properties into one signal, then decides whether the place moved by
// playing or by a jump.
void MediaPlayerService::refresh() {
  const Shown now = current();
  QVariantMap changed;
  if (now.status != shown_.status) changed.insert(QStringLiteral("PlaybackStatus"), statusName(now.status));
  if (now.loop != shown_.loop) changed.insert(QStringLiteral("LoopStatus"), loopStatus());
  if (now.volume != shown_.volume) changed.insert(QStringLiteral("Volume"), now.volume / 100.0);
  const bool sameTrack =
      now.file == shown_.file && now.subsong == shown_.subsong && now.title == shown_.title;
  if (!sameTrack || now.artist != shown_.artist || now.length != shown_.length)
    changed.insert(QStringLiteral("Metadata"), metadata());
  // Seeking depends on a known length, so CanSeek changes only when the length appears or
  // disappears, not when its value changes.
  if (now.length.has_value() != shown_.length.has_value())
    changed.insert(QStringLiteral("CanSeek"), now.length.has_value());
  if (now.canNext != shown_.canNext) changed.insert(QStringLiteral("CanGoNext"), now.canNext);
  if (now.canPrevious != shown_.canPrevious) changed.insert(QStringLiteral("CanGoPrevious"), now.canPrevious);
  if (now.canPlay != shown_.canPlay) changed.insert(QStringLiteral("CanPlay"), now.canPlay);

  const qint64 ms = clock_.elapsed();
  // The time since the last refresh counts as played if the player was playing at that refresh. It
  // adds up while the reported place stands still, so a source with coarse steps is granted all
  // the time since its last step.
  if (shown_.status == PlaybackStatus::Playing) playedMs_ += ms - lastRefreshMs_;
  lastRefreshMs_ = ms;
  const std::int64_t place = controls_.positionMicroseconds();
  // A new track starts at a place of its own, which is no seek within the old one: the anchor
  // moves without a signal.
  if (!sameTrack) {
    anchor_ = place;
    playedMs_ = 0;
  } else if (place != anchor_) {
    // With the anchor at 10 s and 500 ms played, any place from 10 s up to 12 s is ordinary
    // playing (10 + 0.5 + 1.5); 12.1 s or 9.9 s is a jump.
    const bool jumped = place < anchor_ || place > anchor_ + playedMs_ * 1000 + kJumpAllowanceUs;
    anchor_ = place;
    playedMs_ = 0;
    if (jumped) emit seeked(place);
  }

  shown_ = now;
  if (!changed.isEmpty()) announce(changed);
}

// Qt does not send PropertiesChanged for adaptor properties by itself, so the signal is built by
// hand. The empty list at the end is the invalidated properties: each change carries its new
// value.
void MediaPlayerService::announce(const QVariantMap& changed) {
  QDBusMessage signal = QDBusMessage::createSignal(
      kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
  signal << kTransportInterface << changed << QStringList();
  bus_.send(signal);
}

// Moves the anchor to the new place before signalling, so that the next refresh() does not take
// the same seek for a jump and signal it twice.
void MediaPlayerService::noteSeek() {
  anchor_ = controls_.positionMicroseconds();
  playedMs_ = 0;
  emit seeked(anchor_);
}

QString MediaPlayerService::playbackStatus() const { return statusName(controls_.status()); }

QString MediaPlayerService::loopStatus() const {
  return controls_.loop() ? QStringLiteral("Track") : QStringLiteral("None");
}

void MediaPlayerService::setLoopStatus(const QString& value) {
  // The player loops the one track or nothing; a list it does not loop.
  if (value != QStringLiteral("None") && value != QStringLiteral("Track")) return;
  const bool on = value == QStringLiteral("Track");
  if (on != controls_.loop()) command([&] { controls_.setLoop(on); });
}

double MediaPlayerService::volume() const { return controls_.volume() / 100.0; }

void MediaPlayerService::setVolume(double value) {
  // NaN would pass through the clamp unchanged and has no meaningful rounding. Other values are
  // limited and rounded: 1.7 gives 100, 0.456 gives 46.
  if (std::isnan(value)) return;
  const int volume = static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 100.0));
  if (volume != controls_.volume()) command([&] { controls_.setVolume(volume); });
}

qlonglong MediaPlayerService::position() const { return controls_.positionMicroseconds(); }

bool MediaPlayerService::canSeek() const { return controls_.lengthMicroseconds().has_value(); }

QDBusObjectPath MediaPlayerService::trackId() const {
  const QString file = controls_.filePath();
  if (file.isEmpty()) return QDBusObjectPath(kNoTrack);
  // Each file loaded, and each subsong of a module, is a track of its own, whoever
  // loaded it.
  const int subsong = controls_.subsong();
  // The number moves on when the file or subsong differs from that of the last call, so going from
  // A to B and back to A, with the id asked for each time, gives three ids. It is a const getter
  // that updates remembered state.
  if (file != trackFile_ || subsong != trackSubsong_) {
    trackFile_ = file;
    trackSubsong_ = subsong;
    ++track_;
  }
  return QDBusObjectPath(QStringLiteral("/tavro/track/%1").arg(track_));
}

QVariantMap MediaPlayerService::metadata() const {
  QVariantMap map;
  map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId()));
  const QString file = controls_.filePath();
  // With no file loaded the map holds only the "no track" id.
  if (file.isEmpty()) return map;
  if (const auto length = controls_.lengthMicroseconds())
    map.insert(QStringLiteral("mpris:length"), qlonglong(*length));
  map.insert(QStringLiteral("xesam:title"), controls_.title());
  // A track that names no artist has no artist here, rather than an empty one.
  if (const QString artist = controls_.artist(); !artist.isEmpty())
    map.insert(QStringLiteral("xesam:artist"), QStringList{artist});
  map.insert(QStringLiteral("xesam:url"), QString::fromUtf8(QUrl::fromLocalFile(file).toEncoded()));
  return map;
}

// Bound to this object, the deferred call is dropped if the service is destroyed first.
void MediaPlayerService::quit() {
  // The reply goes out before the player closes.
  QTimer::singleShot(0, this, [this] { controls_.quit(); });
}

void MediaPlayerService::raise() { controls_.raiseFace(); }

void MediaPlayerService::playPause() {
  command([this] {
    if (controls_.status() == PlaybackStatus::Playing) {
      controls_.pause();
    } else {
      controls_.play();
    }
  });
}

void MediaPlayerService::seek(qlonglong offset) {
  const auto length = controls_.lengthMicroseconds();
  if (!length) return;
  const std::int64_t target = seekedPlace(controls_.positionMicroseconds(), offset);
  // Past the end is the next track; where there is none, playing stops.
  if (target > *length) {
    command([this] {
      const QString before = controls_.filePath();
      const int subsong = controls_.subsong();
      controls_.next();
      // The same file and subsong after next() means there was nothing to go to.
      if (controls_.filePath() == before && controls_.subsong() == subsong) controls_.stop();
    });
    return;
  }
  // The refresh publishes any changed property now instead of at the next tick; noteSeek() has to
  // come first so the anchor is already in place.
  if (controls_.seekTo(target)) noteSeek();
  refresh();
}

void MediaPlayerService::setPosition(const QDBusObjectPath& id, qlonglong position) {
  // A call about a track no longer current is stale, one outside the track is ignored.
  if (id != trackId()) return;
  const auto length = controls_.lengthMicroseconds();
  if (!length || position < 0 || position > *length) return;
  if (controls_.seekTo(position)) noteSeek();
  refresh();
}

void MediaPlayerService::openUri(const QString& uri) {
  const std::optional<QString> path = localFileOfUri(uri);
  // Both checks run while the call is still being answered, the only time an error reply can be
  // sent; calledFromDBus() guards against a direct call, which has no message to answer.
  if (!path) {
    if (calledFromDBus())
      sendErrorReply(QDBusError::NotSupported, QStringLiteral("Only local file URIs are opened"));
    return;
  }
  if (!util::isExistingFile(*path)) {
    if (calledFromDBus()) sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No such file: ") + *path);
    return;
  }
  // A load runs the event loop and may show a box: the caller has its answer first.
  QTimer::singleShot(0, this, [this, file = *path] { command([&] { controls_.openFile(file); }); });
}

MediaPlayerRootAdaptor::MediaPlayerRootAdaptor(MediaPlayerService* service)
    : QDBusAbstractAdaptor(service), service_(service) {}

// Several formats may share a type, which is listed once at its first place in the table; formats
// without a type are left out.
QStringList MediaPlayerRootAdaptor::supportedMimeTypes() const {
  QStringList types;
  for (const util::PlayableFormat& f : util::kPlayableFormats) {
    const QString type = QString::fromLatin1(f.mimeType.data(), qsizetype(f.mimeType.size()));
    if (!type.isEmpty() && !types.contains(type)) types << type;
  }
  return types;
}

void MediaPlayerRootAdaptor::Raise() { service_->raise(); }

void MediaPlayerRootAdaptor::Quit() { service_->quit(); }

MediaPlayerTransportAdaptor::MediaPlayerTransportAdaptor(MediaPlayerService* service)
    : QDBusAbstractAdaptor(service), service_(service) {
  // ExportAdaptors puts the adaptor's signals on the bus, not the service's own, so seeked is
  // passed on here, whether it came from noteSeek() or from a jump found in refresh().
  connect(service, &MediaPlayerService::seeked, this, &MediaPlayerTransportAdaptor::Seeked);
}

void MediaPlayerTransportAdaptor::Next() {
  service_->command([this] { service_->controls().next(); });
}

void MediaPlayerTransportAdaptor::Previous() {
  service_->command([this] { service_->controls().previous(); });
}

void MediaPlayerTransportAdaptor::Pause() {
  service_->command([this] { service_->controls().pause(); });
}

void MediaPlayerTransportAdaptor::PlayPause() { service_->playPause(); }

void MediaPlayerTransportAdaptor::Stop() {
  service_->command([this] { service_->controls().stop(); });
}

void MediaPlayerTransportAdaptor::Play() {
  service_->command([this] { service_->controls().play(); });
}

void MediaPlayerTransportAdaptor::Seek(qlonglong Offset) { service_->seek(Offset); }

void MediaPlayerTransportAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position) {
  service_->setPosition(TrackId, Position);
}

void MediaPlayerTransportAdaptor::OpenUri(const QString& Uri) { service_->openUri(Uri); }

}  // namespace tavro::desktop
