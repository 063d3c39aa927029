// What the playback and face-mouse tests share: the player fixture plus tracks written
// into its folder under chosen names, the library's view of the current channel, and
// polling with generous timeouts for what the output thread does in its own time.
#pragma once

#include <sndfile.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <string>

#include "audio/layer.h"
#include "tests/common/fixtures.h"
#include "tests/player/fixture.h"
#include "tests/util/qt_print.h"

namespace tavro::testing {

class PlaybackTest : public PlayerTest {
 protected:
  // A module of `orders` orders of `rows` rows named `title`, saved as `name` in the
  // test's folder.
  QString Module(const QString& name, const std::string& title, int orders, int rows = 4,
                 fixtures::Format fmt = fixtures::Format::Xm, const fixtures::ModuleOptions& options = {}) {
    const std::string written =
        fixtures::WriteModule(dir.path().toStdString(), fmt, title, orders, rows, options);
    const QString path = Path(name);
    QFile::remove(path);
    EXPECT_TRUE(QFile::rename(QString::fromStdString(written), path)) << written;
    return path;
  }
  // A 16-bit wav tone saved as `name`: `seconds` at `rate` Hz with `channels` channels.
  QString Wav(const QString& name, double seconds, int rate = 8000, int channels = 1) {
    const QString path = Path(name);
    fixtures::WriteTone(path.toStdString(), rate, channels, seconds, 0.5, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    return path;
  }
  // An mp3 tone saved as `name`.
  QString Mp3(const QString& name, double seconds) {
    const QString path = Path(name);
    fixtures::WriteTone(path.toStdString(), 44100, 2, seconds, 0.5,
                        SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
    return path;
  }
  // `bytes` saved as `name`.
  QString Bytes(const QString& name, const std::vector<std::uint8_t>& bytes) {
    const QString path = Path(name);
    fixtures::WriteBytes(path.toStdString(), bytes);
    return path;
  }

  DWORD Channel() const { return d->playback().channel(); }
  DWORD Position() const { return BASS_ChannelGetPosition(Channel()); }
  DWORD ChannelVolume() const {
    DWORD volume = 12345;
    BASS_ChannelGetAttributes(Channel(), nullptr, &volume, nullptr);
    return volume;
  }
  QString LastDir() const {
    return inside(*d).settings().file()->readString(QStringLiteral("Tavro"), QStringLiteral("LastDir"),
                                                    QStringLiteral("<none>"));
  }

  // Polls `done` (with events processed) until it holds or `seconds` pass.
  static bool Eventually(const std::function<bool()>& done, double seconds = 20.0) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
      if (clock.elapsed() > seconds * 1000) return false;
      QCoreApplication::processEvents();
      QThread::msleep(2);
    }
    return true;
  }
};

}  // namespace tavro::testing
