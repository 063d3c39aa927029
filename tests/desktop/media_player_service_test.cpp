// The media-player service on a private session bus, driven by a client on a second
// connection as a desktop's media widget drives it; the player is a fake.
#include "desktop/media_player_service.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>

#include "desktop/media_player_requests.h"
#include "tests/desktop/fake_controls.h"
#include "util/file_names.h"

namespace tavro::desktop {
namespace {

using testing::FakeControls;

// Runs the service against a real bus daemon and checks what a client sees: replies, signals, and
// the commands that reach the fake player. A test either sends a D-Bus call or writes the fake's
// fields directly and lets the service's refresh timer find the change. Service and client have
// separate connections but share one thread, so each wait has to keep the event loop running. The
// daemon must be up before the connections are made, and the service must have started before the
// client talks to it. The request helpers for URIs and seeks are tested directly, without a bus.
const QString kService = QStringLiteral("org.mpris.MediaPlayer2.tavro");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// Runs the event loop until the predicate holds or the time is up. The predicate is asked before
// the first round, so a condition that is already true returns at once; the short limit on a round
// lets the deadline be looked at often.
template <typename Predicate>
bool spinUntil(Predicate done, int ms = 1000) {
  QDeadlineTimer deadline(ms);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // Asked once more, so that a condition met by the last round of events counts even if the
  // deadline passed meanwhile.
  return done();
}

// The signals the client hears from the service.
class Listener : public QObject {
  Q_OBJECT
 public:
  // One map for each signal, in order of arrival. Tests clear the list before a change, so
  // value(0) is the first announcement after it.
  QList<QVariantMap> changes;
  QList<qlonglong> seeks;

 public slots:
  void propertiesChanged(const QDBusMessage& message) {
    // The signal carries the interface name, the changed properties and the names of invalidated
    // ones. A failed ASSERT leaves the slot, so the indexing below does not run on a shorter list.
    ASSERT_EQ(message.arguments().size(), 3);
    EXPECT_EQ(message.arguments()[0].toString(), kPlayer);
    // The map arrives still marshalled and needs qdbus_cast. A map nested in it, such as Metadata,
    // stays marshalled and is cast again by the test that reads it.
    changes << qdbus_cast<QVariantMap>(message.arguments()[1]);
  }
  void seeked(qlonglong position) { seeks << position; }
};

// One private bus for the whole suite; each test puts a service for a new fake on it.
class MediaPlayerServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    daemon_ = new QProcess;
    // With --nofork the daemon stays the process that QProcess started, so terminate() reaches it.
    // --print-address makes it write the address to its standard output, where it is read below.
    daemon_->start(
        QStringLiteral(TAVRO_DBUS_DAEMON),
        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    ASSERT_TRUE(daemon_->waitForStarted(5000));
    ASSERT_TRUE(spinUntil([] { return daemon_->canReadLine(); }, 5000) || daemon_->waitForReadyRead(5000));
    // The line ends in a newline, which must not become part of the address.
    address_ = QString::fromUtf8(daemon_->readLine().trimmed());
    ASSERT_FALSE(address_.isEmpty());
  }
  static void TearDownTestSuite() {
    daemon_->terminate();
    // Waits for the process to end before the delete, because the destructor of QProcess kills a
    // process that is still running.
    daemon_->waitForFinished(5000);
    delete daemon_;
    daemon_ = nullptr;
  }

  void SetUp() override {
    // connectToBus hands back an existing connection when the name is already in use. The counter
    // gives each test names of its own, such as service1 and client1, then service2 and client2.
    static int count = 0;
    ++count;
    serviceBus_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(address_, QStringLiteral("service%1").arg(count)));
    client_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(address_, QStringLiteral("client%1").arg(count)));
    ASSERT_TRUE(serviceBus_->isConnected());
    ASSERT_TRUE(client_->isConnected());
    // The common starting point: one second into a track of ninety seconds, both in microseconds,
    // playing at 37 percent. The file is not created, as only its name matters here; the space in
    // it lets the metadata test see the URL encoding.
    controls_.name = QStringLiteral("First tune");
    controls_.file = dir_.filePath(QStringLiteral("first tune.xm"));
    controls_.length = 90'000'000;
    controls_.place = 1'000'000;
    controls_.state = PlaybackStatus::Playing;
    controls_.channelVolume = 37;
    service_ = std::make_unique<MediaPlayerService>(controls_, *serviceBus_);
    ASSERT_TRUE(service_->start());
    // The slots are named as text, so their parameter types must match the Listener's declarations
    // exactly. Taking a QDBusMessage gives propertiesChanged the whole signal, undecoded.
    client_->connect(kService, kPath, kProperties, QStringLiteral("PropertiesChanged"), &listener_,
                     SLOT(propertiesChanged(QDBusMessage)));
    client_->connect(kService, kPath, kPlayer, QStringLiteral("Seeked"), &listener_, SLOT(seeked(qlonglong)));
  }
  void TearDown() override {
    // The service goes first, while its connection is still open. The names are read before the
    // handles are dropped, since disconnectFromBus wants a name, and dropping a handle alone
    // leaves the connection registered under it.
    service_.reset();
    const QString service = serviceBus_->name();
    const QString client = client_->name();
    serviceBus_.reset();
    client_.reset();
    QDBusConnection::disconnectFromBus(service);
    QDBusConnection::disconnectFromBus(client);
  }
  // QTemporaryDir would remove names by their UTF-8 reading and leave the Latin-1 one,
  // and the folder with it: the folder goes by its bytes.
  ~MediaPlayerServiceTest() override {
    // With an error code remove_all reports failure instead of throwing, and an exception must not
    // leave a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(QFile::encodeName(dir_.path()).toStdString(), ignored);
  }

  // Sends a method call from the client's connection and returns the reply, which is an error
  // message if the service refuses or does not answer within five seconds.
  QDBusMessage call(const QString& interface, const QString& method, const QVariantList& args = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, interface, method);
    message.setArguments(args);
    // The service answers on this thread: wait with the event loop running.
    return client_->call(message, QDBus::BlockWithGui, 5000);
  }
  // Reads one property with Get, whose reply is a variant wrapped in a QDBusVariant. A reply
  // without arguments gives an invalid QVariant, so the test goes on and its own comparison fails
  // too.
  QVariant property(const QString& interface, const QString& name) {
    const QDBusMessage reply = call(kProperties, QStringLiteral("Get"), {interface, name});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    if (reply.arguments().isEmpty()) return {};
    return reply.arguments()[0].value<QDBusVariant>().variant();
  }
  QVariantMap metadata() { return qdbus_cast<QVariantMap>(property(kPlayer, QStringLiteral("Metadata"))); }
  // Set takes its value as a D-Bus variant, hence the QDBusVariant inside a QVariant. The result
  // says whether the service answered without an error, not whether anything changed: setting Rate
  // to 2.0 returns true and leaves it at 1.0.
  bool setProperty(const QString& name, const QVariant& value) {
    const QDBusMessage reply =
        call(kProperties, QStringLiteral("Set"), {kPlayer, name, QVariant::fromValue(QDBusVariant(value))});
    return reply.type() == QDBusMessage::ReplyMessage;
  }
  // Lets the refresh timer run a few times.
  void settle() {
    // Unlike spinUntil this runs its full time, because it is used to show that something does not
    // happen. Three periods and 50 ms leave room for a late timer.
    QDeadlineTimer deadline(3 * MediaPlayerService::kRefreshMs + 50);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }

  static inline QProcess* daemon_ = nullptr;
  static inline QString address_;
  QTemporaryDir dir_;
  FakeControls controls_;
  std::unique_ptr<QDBusConnection> serviceBus_;
  std::unique_ptr<QDBusConnection> client_;
  // Declared after the fake and the connections, so it is destroyed before them. The service reads
  // controls_ live, and tests change that object while the service runs.
  std::unique_ptr<MediaPlayerService> service_;
  Listener listener_;
};

TEST_F(MediaPlayerServiceTest, TheProgramDescribesItself) {
  EXPECT_EQ(service_->serviceName(), kService);
  EXPECT_EQ(property(kRoot, QStringLiteral("Identity")).toString(), QStringLiteral("Tavro"));
  EXPECT_EQ(property(kRoot, QStringLiteral("DesktopEntry")).toString(), QStringLiteral("org.tavro.Tavro"));
  EXPECT_TRUE(property(kRoot, QStringLiteral("CanQuit")).toBool());
  EXPECT_TRUE(property(kRoot, QStringLiteral("CanRaise")).toBool());
  EXPECT_FALSE(property(kRoot, QStringLiteral("HasTrackList")).toBool());
  EXPECT_EQ(property(kRoot, QStringLiteral("SupportedUriSchemes")).toStringList(), QStringList{"file"});
  const QStringList types = property(kRoot, QStringLiteral("SupportedMimeTypes")).toStringList();
  EXPECT_TRUE(types.contains(QStringLiteral("audio/x-xm")));
  EXPECT_TRUE(types.contains(QStringLiteral("audio/mpeg")));
  // These hold because of the fixture's state: a file is loaded, its length is known, and the
  // fake's hasNext and hasPrevious start as true. Without a length CanSeek turns false, as the
  // metadata test shows.
  for (const char* name : {"CanGoNext", "CanGoPrevious", "CanPlay", "CanPause", "CanControl", "CanSeek"})
    EXPECT_TRUE(property(kPlayer, QString::fromLatin1(name)).toBool()) << name;
  EXPECT_EQ(property(kPlayer, QStringLiteral("Rate")).toDouble(), 1.0);
}

TEST_F(MediaPlayerServiceTest, MethodsAreThePlayersCommands) {
  // PlayPause has three rows because its command depends on the state before: it pauses when
  // playing, and plays when paused or stopped.
  struct Case {
    const char* interface;
    const char* method;
    PlaybackStatus before;
    const char* command;
  } cases[] = {
      {"org.mpris.MediaPlayer2.Player", "Play", PlaybackStatus::Paused, "play"},
      {"org.mpris.MediaPlayer2.Player", "Pause", PlaybackStatus::Playing, "pause"},
      {"org.mpris.MediaPlayer2.Player", "Stop", PlaybackStatus::Playing, "stop"},
      {"org.mpris.MediaPlayer2.Player", "Next", PlaybackStatus::Playing, "next"},
      {"org.mpris.MediaPlayer2.Player", "Previous", PlaybackStatus::Playing, "previous"},
      {"org.mpris.MediaPlayer2.Player", "PlayPause", PlaybackStatus::Playing, "pause"},
      {"org.mpris.MediaPlayer2.Player", "PlayPause", PlaybackStatus::Paused, "play"},
      {"org.mpris.MediaPlayer2.Player", "PlayPause", PlaybackStatus::Stopped, "play"},
      {"org.mpris.MediaPlayer2", "Raise", PlaybackStatus::Playing, "raise"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " -> " + c.command);
    controls_.calls.clear();
    // Written straight to the field, so setting up a row leaves nothing in the log.
    controls_.state = c.before;
    const QDBusMessage reply = call(QString::fromLatin1(c.interface), QString::fromLatin1(c.method));
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // The whole list is compared, so a second command or an extra one fails as well as a wrong
    // one.
    EXPECT_EQ(controls_.calls, QStringList{QString::fromLatin1(c.command)});
  }
}

TEST_F(MediaPlayerServiceTest, QuitClosesThePlayerAfterAnswering) {
  const QDBusMessage reply = call(kRoot, QStringLiteral("Quit"));
  EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage);
  // The command may come after the reply, so it is waited for rather than expected at once.
  EXPECT_TRUE(spinUntil([&] { return controls_.calls.contains(QStringLiteral("quit")); }));
}

TEST_F(MediaPlayerServiceTest, StatusLoopAndVolumeReadAndSet) {
  for (auto [state, name] :
       {std::pair{PlaybackStatus::Playing, "Playing"}, std::pair{PlaybackStatus::Paused, "Paused"},
        std::pair{PlaybackStatus::Stopped, "Stopped"}}) {
    // No wait is needed after changing the field: a Get answers from the player's present state,
    // not from the last refresh.
    controls_.state = state;
    EXPECT_EQ(property(kPlayer, QStringLiteral("PlaybackStatus")).toString(), QString::fromLatin1(name));
  }
  EXPECT_EQ(property(kPlayer, QStringLiteral("LoopStatus")).toString(), QStringLiteral("None"));
  EXPECT_TRUE(setProperty(QStringLiteral("LoopStatus"), QStringLiteral("Track")));
  EXPECT_EQ(property(kPlayer, QStringLiteral("LoopStatus")).toString(), QStringLiteral("Track"));
  // The same value again, and a loop the player does not have, change nothing.
  setProperty(QStringLiteral("LoopStatus"), QStringLiteral("Track"));
  // The result is not looked at, so a refusal and a silent acceptance both pass. What counts is
  // the log below, which holds one command for turning the loop on and one for turning it off.
  setProperty(QStringLiteral("LoopStatus"), QStringLiteral("Playlist"));
  EXPECT_TRUE(setProperty(QStringLiteral("LoopStatus"), QStringLiteral("None")));
  EXPECT_EQ(controls_.calls, (QStringList{"setLoop 1", "setLoop 0"}));

  controls_.calls.clear();
  EXPECT_DOUBLE_EQ(property(kPlayer, QStringLiteral("Volume")).toDouble(), 0.37);
  // The bus has volume as a fraction and the player as whole percent. 0.996 gives 99.6 and must
  // become 100, which shows rounding and not cutting off; 0.123 gives 12.3 and becomes 12. 1.7 and
  // -0.5 are held to 100 and 0.
  struct Case {
    double set;
    int volume;
  } cases[] = {{0.5, 50}, {0.004, 0}, {0.996, 100}, {1.7, 100}, {-0.5, 0}, {0.123, 12}};
  for (const Case& c : cases) {
    // 77 is none of the expected results, so a Set that did nothing cannot pass by a value left
    // from the row before.
    controls_.channelVolume = 77;
    EXPECT_TRUE(setProperty(QStringLiteral("Volume"), c.set));
    EXPECT_EQ(controls_.channelVolume, c.volume) << c.set;
  }
  // Another rate is accepted without an error but has no effect, as the next read shows.
  EXPECT_TRUE(setProperty(QStringLiteral("Rate"), 2.0));
  EXPECT_EQ(property(kPlayer, QStringLiteral("Rate")).toDouble(), 1.0);
}

TEST_F(MediaPlayerServiceTest, MetadataAndPositionOfTheTrack) {
  EXPECT_EQ(property(kPlayer, QStringLiteral("Position")).toLongLong(), 1'000'000);
  QVariantMap m = metadata();
  // The id travels as a D-Bus object path, not as a string, so it has to be taken out as that
  // type.
  const QString firstId = m.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
  EXPECT_FALSE(firstId.isEmpty());
  // Paths under /org/mpris are reserved by the MPRIS specification, which has its own NoTrack
  // there, so a real track's id must lie elsewhere.
  EXPECT_FALSE(firstId.startsWith(QStringLiteral("/org/mpris")));
  EXPECT_EQ(m.value(QStringLiteral("mpris:length")).toLongLong(), 90'000'000);
  EXPECT_EQ(m.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("First tune"));
  // The space in the file name becomes %20. The folder is put in as it stands, which relies on a
  // temporary path without characters that need encoding.
  EXPECT_EQ(m.value(QStringLiteral("xesam:url")).toString(),
            QStringLiteral("file://") + dir_.path() + QStringLiteral("/first%20tune.xm"));

  // Another subsong of the same module is a track of its own.
  controls_.part = 1;
  m = metadata();
  const QString subsongId = m.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
  EXPECT_NE(subsongId, firstId);

  controls_.file = dir_.filePath(QStringLiteral("second.wav"));
  controls_.part = 0;
  // An unknown length leaves the key out altogether instead of sending zero, and it also takes
  // away CanSeek.
  controls_.length.reset();
  m = metadata();
  EXPECT_NE(m.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(), firstId);
  EXPECT_NE(m.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(), subsongId);
  EXPECT_FALSE(m.contains(QStringLiteral("mpris:length")));
  EXPECT_FALSE(property(kPlayer, QStringLiteral("CanSeek")).toBool());

  controls_.file.clear();
  m = metadata();
  // The fake still has its title at this point. With no file loaded the title is held back, and
  // the id is the one entry left.
  EXPECT_EQ(m.keys(), QStringList{"mpris:trackid"});
  EXPECT_EQ(m.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
            QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
}

// The artist goes out as a list of one name where the track names one and not at all
// where it names none; the artist changing alone (the next track of a list by another
// artist under the same title) is announced as the track's words changing.
TEST_F(MediaPlayerServiceTest, ArtistOnlyWhereTheTrackNamesOne) {
  EXPECT_FALSE(metadata().contains(QStringLiteral("xesam:artist")));

  // Lets announcements that are still under way arrive before the list is cleared, so the first
  // map seen below belongs to the artist's change.
  settle();
  listener_.changes.clear();
  controls_.artistName = QStringLiteral("Álvaro Núñez");
  ASSERT_TRUE(spinUntil([&] { return !listener_.changes.isEmpty(); }));
  const QVariantMap announced =
      qdbus_cast<QVariantMap>(listener_.changes.value(0).value(QStringLiteral("Metadata")));
  EXPECT_EQ(announced.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("First tune"));
  const QVariant value = metadata().value(QStringLiteral("xesam:artist"));
  // The type is compared on its own because QVariant also converts a plain string to a list of
  // one, so toStringList() alone would accept the wrong type.
  EXPECT_EQ(value.metaType(), QMetaType::fromType<QStringList>()) << "not a list of strings";
  EXPECT_EQ(value.toStringList(), QStringList{QStringLiteral("Álvaro Núñez")});
  EXPECT_EQ(announced.value(QStringLiteral("xesam:artist")).toStringList(), value.toStringList());

  listener_.changes.clear();
  // No events run between these two assignments, so one refresh sees the new file and the missing
  // artist together.
  controls_.file = dir_.filePath(QStringLiteral("untagged.wav"));
  controls_.artistName.clear();
  ASSERT_TRUE(spinUntil([&] { return !listener_.changes.isEmpty(); }));
  EXPECT_FALSE(qdbus_cast<QVariantMap>(listener_.changes.value(0).value(QStringLiteral("Metadata")))
                   .contains(QStringLiteral("xesam:artist")));
  EXPECT_FALSE(metadata().contains(QStringLiteral("xesam:artist")));
}

TEST_F(MediaPlayerServiceTest, SeekAndSetPosition) {
  // Taken once for all rows. The fake's next() changes neither file nor part while nextFile and
  // nextPart have their defaults, so the id stays current through the table.
  const QDBusObjectPath id = metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>();
  // Each row starts at 1'000'000 of 90'000'000. Seeking by 89'000'000 lands exactly on the end and
  // is still a seek; one microsecond more goes to the next track, and a stop follows since next()
  // changed nothing. The largest offsets must not overflow when added to the place. SetPosition
  // ignores a stale id, and places below zero or past the end, yet still answers normally.
  struct Case {
    const char* method;
    qlonglong argument;
    bool current;         // SetPosition: the current track's id, else a stale one
    const char* command;  // empty: no command
  } cases[] = {
      {"Seek", 2'000'000, true, "seekTo 3000000"},
      {"Seek", -5'000'000, true, "seekTo 0"},
      {"Seek", 89'000'000, true, "seekTo 90000000"},
      {"Seek", 89'000'001, true, "next,stop"},  // no next track
      {"Seek", std::numeric_limits<qlonglong>::max(), true, "next,stop"},
      {"Seek", std::numeric_limits<qlonglong>::min(), true, "seekTo 0"},
      {"SetPosition", 42'000'000, true, "seekTo 42000000"},
      {"SetPosition", 0, true, "seekTo 0"},
      {"SetPosition", 42'000'000, false, ""},
      {"SetPosition", -1, true, ""},
      {"SetPosition", 90'000'001, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.argument));
    // Restored for each row, because a seekTo moves the fake's place and offsets count from there.
    controls_.place = 1'000'000;
    controls_.calls.clear();
    listener_.seeks.clear();
    QVariantList args;
    // SetPosition takes the track's id ahead of the place, while Seek has the offset as its one
    // argument.
    if (QByteArray(c.method) == "SetPosition")
      args << QVariant::fromValue(c.current ? id : QDBusObjectPath(QStringLiteral("/tavro/track/stale")));
    args << c.argument;
    const QDBusMessage reply = call(kPlayer, QString::fromLatin1(c.method), args);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(controls_.calls.join(u','), QString::fromLatin1(c.command));
    if (QByteArray(c.command).startsWith("seekTo")) {
      EXPECT_TRUE(spinUntil([&] { return !listener_.seeks.isEmpty(); }));
      // Seeked carries the new place and not the offset: for an offset of 2'000'000 it is
      // 3'000'000. The default of -1 equals no place in the table, so a missing signal cannot pass
      // for a seek to 0.
      EXPECT_EQ(listener_.seeks.value(0, -1), controls_.place);
    }
  }
  // Past the end with a next track, the module's next subsong or another file: that
  // track, and no stop.
  controls_.nextPart = 1;
  controls_.calls.clear();
  // The fake's next() moves part from 0 to 1 here, so the track has changed although the file is
  // the same.
  call(kPlayer, QStringLiteral("Seek"), {std::numeric_limits<qlonglong>::max()});
  EXPECT_EQ(controls_.calls.join(u','), QStringLiteral("next"));
  // Switched off again, so that in the second round the file alone tells the tracks apart.
  controls_.nextPart = -1;
  controls_.nextFile = dir_.filePath(QStringLiteral("second tune.xm"));
  controls_.calls.clear();
  call(kPlayer, QStringLiteral("Seek"), {std::numeric_limits<qlonglong>::max()});
  EXPECT_EQ(controls_.calls.join(u','), QStringLiteral("next"));
  // Without a known length nothing moves.
  controls_.length.reset();
  controls_.calls.clear();
  // The cast makes the argument a 64-bit integer on the bus. A plain literal would travel as a
  // 32-bit one, and D-Bus signatures have to match.
  call(kPlayer, QStringLiteral("Seek"), {qlonglong(1'000'000)});
  call(kPlayer, QStringLiteral("SetPosition"), {QVariant::fromValue(id), qlonglong(0)});
  EXPECT_TRUE(controls_.calls.isEmpty()) << controls_.calls.join(u',').toStdString();
}

TEST_F(MediaPlayerServiceTest, OpenUriLoadsLocalFilesOnly) {
  // The # has to be percent-encoded in the URI, or the rest of the name would be read as a
  // fragment.
  const QString song = dir_.filePath(QStringLiteral("new song #1.mod"));
  // An empty file is enough: it has to exist, since a URI for a missing file is refused, as shown
  // further down.
  QFile(song).open(QIODevice::WriteOnly);
  QDBusMessage reply =
      call(kPlayer, QStringLiteral("OpenUri"), {QString::fromUtf8(QUrl::fromLocalFile(song).toEncoded())});
  EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage);
  EXPECT_TRUE(spinUntil([&] { return !controls_.calls.isEmpty(); }));
  EXPECT_EQ(controls_.calls, QStringList{QStringLiteral("open ") + song});

  // A name that is no UTF-8: its Latin-1 byte percent-encoded as it stands.
  controls_.calls.clear();
  // The byte fa by itself is not valid UTF-8. The s after it is no hex digit, so the escape ends
  // where it should.
  const QByteArray latin1 = QFile::encodeName(dir_.path()) + "/m\xfasica.mod";
  std::FILE* made = std::fopen(latin1.constData(), "wb");  // by its bytes, as a file manager has it
  ASSERT_NE(made, nullptr);
  std::fclose(made);
  // Keeps the slashes and encodes the odd byte as %FA, so the URI itself is plain ASCII.
  reply = call(kPlayer, QStringLiteral("OpenUri"),
               {QStringLiteral("file://") + QString::fromLatin1(latin1.toPercentEncoding("/"))});
  EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage);
  EXPECT_TRUE(spinUntil([&] { return !controls_.calls.isEmpty(); }));
  ASSERT_EQ(controls_.calls.size(), 1);
  // Drops the five characters of "open " and turns the path back into bytes. Equality shows that
  // the byte survived the way through QString, where a replacement character would have lost it.
  EXPECT_EQ(util::fileNameBytes(controls_.calls[0].mid(5)), latin1);

  controls_.calls.clear();
  reply = call(kPlayer, QStringLiteral("OpenUri"), {QStringLiteral("http://example.org/a.mod")});
  EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
  // Neither a missing file, nor one of another machine, nor a name cut at a NUL, though
  // a file stands at the local path or at the name before the NUL.
  const QString local = QString::fromUtf8(QUrl::fromLocalFile(song).toEncoded());
  for (const QString& uri :
       {QStringLiteral("file:///no/such/file.mod"), QStringLiteral("file://otherhost") + local.mid(7),
        local + QStringLiteral("%00.mp3")}) {
    reply = call(kPlayer, QStringLiteral("OpenUri"), {uri});
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << uri.toStdString();
  }
  // An accepted file is opened possibly after the reply, so time must pass before an empty log
  // proves that nothing was opened.
  settle();
  EXPECT_TRUE(controls_.calls.isEmpty());
}

TEST(MediaPlayerRequests, UrisNameLocalFilesOnly) {
  // The form of the URI is what is judged here; none of these files has to exist. Escapes are
  // decoded, so %20 becomes a space and %23 a #. The host may be missing or be localhost in either
  // case of letters, and a path without a leading slash is refused.
  struct Case {
    const char* uri;
    const char* path;  // null: refused
  } cases[] = {
      {"file:///music/a%20b.xm", "/music/a b.xm"},
      {"file://localhost/music/a.xm", "/music/a.xm"},
      {"file://LocalHost/music/a.xm", "/music/a.xm"},
      {"file:///music/a%23b.xm", "/music/a#b.xm"},
      {"file://otherhost/music/a.xm", nullptr},
      {"file:///music/a.xm%00.mp3", nullptr},
      {"file:music/a.xm", nullptr},
      {"http://example.org/a.xm", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    const std::optional<QString> path = localFileOfUri(QString::fromLatin1(c.uri));
    if (c.path == nullptr) {
      EXPECT_FALSE(path.has_value()) << path.value_or(QString()).toStdString();
    } else {
      // The substitute text turns an unexpected refusal into a readable mismatch instead of an
      // access to an empty optional.
      EXPECT_EQ(path.value_or(QStringLiteral("(none)")), QString::fromUtf8(c.path));
    }
  }
}

// Adding past the range of a signed integer is undefined in C++, so the sum must be held back
// before it overflows. 1 plus the maximum gives the maximum, and results below zero, such as 1
// plus the minimum, give 0.
TEST(MediaPlayerRequests, SeeksSaturate) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    std::int64_t position, offset, place;
  } cases[] = {
      {1'000'000, 2'000'000, 3'000'000},
      {1'000'000, -5'000'000, 0},
      {1, kMax, kMax},
      {kMax, kMax, kMax},
      {1, kMin, 0},
      {0, kMin, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(seekedPlace(c.position, c.offset), c.place) << c.position << " + " << c.offset;
  }
}

TEST_F(MediaPlayerServiceTest, ChangesTheFaceShowsAreAnnounced) {
  settle();
  // Several refreshes have passed with the fixture's fields untouched, so the timer by itself must
  // not send anything.
  EXPECT_TRUE(listener_.changes.isEmpty()) << "announced with nothing changed";

  // Written behind the service's back: no command went through the bus, so it is the refresh that
  // has to notice.
  controls_.state = PlaybackStatus::Paused;
  ASSERT_TRUE(spinUntil([&] { return !listener_.changes.isEmpty(); }));
  // The whole map is compared, so an announcement that also listed unchanged properties would
  // fail.
  EXPECT_EQ(listener_.changes.value(0),
            (QVariantMap{{QStringLiteral("PlaybackStatus"), QStringLiteral("Paused")}}));

  // The step buttons follow what a step would play.
  listener_.changes.clear();
  controls_.hasNext = false;
  ASSERT_TRUE(spinUntil([&] { return !listener_.changes.isEmpty(); }));
  // The default of true makes a missing key fail here; without it an absent value would read as
  // false and pass.
  EXPECT_FALSE(listener_.changes.value(0).value(QStringLiteral("CanGoNext"), true).toBool());
  EXPECT_FALSE(property(kPlayer, QStringLiteral("CanGoNext")).toBool());
  EXPECT_TRUE(property(kPlayer, QStringLiteral("CanGoPrevious")).toBool());

  listener_.changes.clear();
  controls_.looping = true;
  // Both fields change before events run again, so both are expected in the same announcement.
  controls_.channelVolume = 80;
  ASSERT_TRUE(spinUntil([&] { return !listener_.changes.isEmpty(); }));
  EXPECT_EQ(listener_.changes.value(0).value(QStringLiteral("LoopStatus")).toString(),
            QStringLiteral("Track"));
  EXPECT_DOUBLE_EQ(listener_.changes.value(0).value(QStringLiteral("Volume")).toDouble(), 0.8);

  listener_.changes.clear();
  controls_.name = QStringLiteral("Another");
  controls_.file = dir_.filePath(QStringLiteral("another.wav"));
  // Losing the length changes CanSeek as well as the metadata, and both are looked for in one map.
  controls_.length.reset();
  ASSERT_TRUE(spinUntil([&] { return !listener_.changes.isEmpty(); }));
  const QVariantMap change = listener_.changes.value(0);
  EXPECT_FALSE(change.value(QStringLiteral("CanSeek"), true).toBool());
  const QVariantMap m = qdbus_cast<QVariantMap>(change.value(QStringLiteral("Metadata")));
  EXPECT_EQ(m.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Another"));

  // A command's change goes out at once, without waiting for the timer.
  listener_.changes.clear();
  // The player has been paused since the first step of this test, so Play really changes the
  // status.
  call(kPlayer, QStringLiteral("Play"));
  ASSERT_TRUE(spinUntil([&] { return !listener_.changes.isEmpty(); }, MediaPlayerService::kRefreshMs / 2));
  EXPECT_EQ(listener_.changes.value(0).value(QStringLiteral("PlaybackStatus")).toString(),
            QStringLiteral("Playing"));

  listener_.changes.clear();
  // A change is announced once. Later refreshes compare with what was last sent and must stay
  // quiet.
  settle();
  EXPECT_TRUE(listener_.changes.isEmpty());
}

TEST_F(MediaPlayerServiceTest, JumpsOfThePlaceAreAnnouncedAsSeeks) {
  controls_.place = 1'000'000;
  settle();
  listener_.seeks.clear();
  // A step of 0.2 seconds forward counts as ordinary playing. After it the place stands still for
  // the rest of the wait, and that is no jump either.
  controls_.place = 1'200'000;  // playing on
  settle();
  EXPECT_TRUE(listener_.seeks.isEmpty());
  controls_.place = 0;  // back to the start, as Stop and Play do
  // Going back by 1.2 seconds cannot come from playing on, so it is announced with the new place,
  // 0.
  ASSERT_TRUE(spinUntil([&] { return !listener_.seeks.isEmpty(); }));
  EXPECT_EQ(listener_.seeks.value(0), 0);
  listener_.seeks.clear();
  // A jump ahead by a whole minute between two refreshes is far more than playing could cover.
  controls_.place = 60'000'000;  // the position bar dragged on
  ASSERT_TRUE(spinUntil([&] { return !listener_.seeks.isEmpty(); }));
  EXPECT_EQ(listener_.seeks.value(0), 60'000'000);
}

TEST_F(MediaPlayerServiceTest, ASecondPlayerOnTheBusTakesItsInstanceName) {
  // Declared before the service that uses it, so it outlives that service. The well-known name is
  // already held by the fixture's service, which makes this one fall back to the longer name.
  FakeControls other;
  MediaPlayerService second(other, QDBusConnection::connectToBus(address_, QStringLiteral("second")));
  EXPECT_TRUE(second.start());
  EXPECT_TRUE(second.serviceName().startsWith(kService + QStringLiteral(".instance")));
  QDBusConnection::disconnectFromBus(QStringLiteral("second"));
}

// Needs neither the fixture nor the daemon. connectToBus does not throw on an address where
// nothing listens but returns an unconnected connection, so start() has to report it by returning
// false, and the service name stays empty.
TEST(MediaPlayerServiceNoBus, StaysOffTheBusSilently) {
  FakeControls controls;
  MediaPlayerService service(
      controls, QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "none"));
  EXPECT_FALSE(service.start());
  EXPECT_TRUE(service.serviceName().isEmpty());
  QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}

}  // namespace
}  // namespace tavro::desktop

#include "media_player_service_test.moc"
