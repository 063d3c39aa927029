// The player on the session bus as a media player that desktops and media keys know:
// the service org.mpris.MediaPlayer2.tavro with the object /org/mpris/MediaPlayer2 and
// its two interfaces, the player itself and its transport. Every call goes to the
// player's controls; what the face shows is compared on a short timer with what the bus
// was last told, and only what changed is announced.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <cstdint>
#include <optional>

#include "desktop/desktop_id.h"
#include "desktop/player_controls.h"

namespace tavro::desktop {

class MediaPlayerService : public QObject, protected QDBusContext {
  Q_OBJECT
 public:
  static constexpr int kRefreshMs = 100;

  MediaPlayerService(PlayerControls& controls, QDBusConnection bus, QObject* parent = nullptr);
  ~MediaPlayerService() override;

  // Puts the player on the bus. False, and nothing on the bus, when the bus is not
  // connected or refuses both the service name and the name of this instance.
  bool start();
  // The name the service took; empty before start.
  QString serviceName() const { return serviceName_; }

  // Tells the bus what changed since the last time; the timer calls it.
  void refresh();

  // What the two interfaces answer (the adaptors call these).
  PlayerControls& controls() { return controls_; }
  QString playbackStatus() const;
  QString loopStatus() const;
  void setLoopStatus(const QString& value);
  double volume() const;
  void setVolume(double value);
  qlonglong position() const;
  QVariantMap metadata() const;
  bool canSeek() const;
  bool canGoNext() const { return controls_.canGoNext(); }
  bool canGoPrevious() const { return controls_.canGoPrevious(); }
  bool canPlay() const { return controls_.canPlay(); }
  void quit();
  void raise();
  void playPause();
  void seek(qlonglong offset);
  void setPosition(const QDBusObjectPath& trackId, qlonglong position);
  void openUri(const QString& uri);
  // Runs a command and tells the bus at once what it changed.
  template <typename Command>
  void command(Command&& run) {
    run();
    refresh();
  }

 signals:
  void seeked(qlonglong position);

 private:
  // What the bus was last told.
  struct Shown {
    PlaybackStatus status = PlaybackStatus::Stopped;
    bool loop = false;
    int volume = 0;
    QString title;
    QString artist;
    QString file;
    int subsong = 0;
    std::optional<std::int64_t> length;
    bool canNext = false;
    bool canPrevious = false;
    bool canPlay = false;
  };
  Shown current() const;
  QDBusObjectPath trackId() const;
  void announce(const QVariantMap& changed);
  void noteSeek();

  PlayerControls& controls_;
  QDBusConnection bus_;
  QString serviceName_;
  QTimer timer_;
  Shown shown_;
  // The file and subsong of the current track id and its number, counting the tracks.
  mutable QString trackFile_;
  mutable int trackSubsong_ = 0;
  mutable quint64 track_ = 0;
  // The place last seen and how long the track has played since: a place the playing
  // alone cannot explain is a jump, announced as such.
  std::int64_t anchor_ = 0;
  std::int64_t playedMs_ = 0;
  QElapsedTimer clock_;
  qint64 lastRefreshMs_ = 0;
};

// org.mpris.MediaPlayer2: the player as a program.
class MediaPlayerRootAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_PROPERTY(bool CanQuit READ canQuit)
  Q_PROPERTY(bool CanRaise READ canRaise)
  Q_PROPERTY(bool HasTrackList READ hasTrackList)
  Q_PROPERTY(QString Identity READ identity)
  Q_PROPERTY(QString DesktopEntry READ desktopEntry)
  Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
  Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
 public:
  explicit MediaPlayerRootAdaptor(MediaPlayerService* service);

  bool canQuit() const { return true; }
  bool canRaise() const { return true; }
  bool hasTrackList() const { return false; }
  QString identity() const { return QStringLiteral("Tavro"); }
  QString desktopEntry() const { return QString::fromLatin1(kDesktopId); }
  QStringList supportedUriSchemes() const { return {QStringLiteral("file")}; }
  QStringList supportedMimeTypes() const;

 public slots:
  void Raise();
  void Quit();

 private:
  MediaPlayerService* service_;
};

// org.mpris.MediaPlayer2.Player: the transport and what the face shows.
class MediaPlayerTransportAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
  Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
  Q_PROPERTY(double Rate READ rate WRITE setRate)
  Q_PROPERTY(double MinimumRate READ rate)
  Q_PROPERTY(double MaximumRate READ rate)
  Q_PROPERTY(QVariantMap Metadata READ metadata)
  Q_PROPERTY(double Volume READ volume WRITE setVolume)
  Q_PROPERTY(qlonglong Position READ position)
  Q_PROPERTY(bool CanGoNext READ canGoNext)
  Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
  Q_PROPERTY(bool CanPlay READ canPlay)
  Q_PROPERTY(bool CanPause READ always)
  Q_PROPERTY(bool CanSeek READ canSeek)
  Q_PROPERTY(bool CanControl READ always)
 public:
  explicit MediaPlayerTransportAdaptor(MediaPlayerService* service);

  QString playbackStatus() const { return service_->playbackStatus(); }
  QString loopStatus() const { return service_->loopStatus(); }
  void setLoopStatus(const QString& value) { service_->setLoopStatus(value); }
  // The player plays at its one rate; a rate set is ignored.
  double rate() const { return 1.0; }
  void setRate(double) {}
  QVariantMap metadata() const { return service_->metadata(); }
  double volume() const { return service_->volume(); }
  void setVolume(double value) { service_->setVolume(value); }
  qlonglong position() const { return service_->position(); }
  bool canSeek() const { return service_->canSeek(); }
  bool canGoNext() const { return service_->canGoNext(); }
  bool canGoPrevious() const { return service_->canGoPrevious(); }
  bool canPlay() const { return service_->canPlay(); }
  bool always() const { return true; }

 public slots:
  void Next();
  void Previous();
  void Pause();
  void PlayPause();
  void Stop();
  void Play();
  void Seek(qlonglong Offset);
  void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position);
  void OpenUri(const QString& Uri);

 signals:
  void Seeked(qlonglong Position);

 private:
  MediaPlayerService* service_;
};

}  // namespace tavro::desktop
