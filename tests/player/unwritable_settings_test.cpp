// A settings file the player cannot write (a read-only file, a folder that takes no new
// file, a folder where the file should be): a start with a file on the command line
// still sizes, docks, skins and ticks, and plays; the refused write of the remembered
// directory is told once, and every later load, by the dialog or the browser, plays too.
// Settings that read as defaults because of what stands at the path are told at
// start-up.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <cstdio>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "tests/player/playback_fixture.h"
#include "util/settings.h"

namespace tavro::testing {
namespace {

const QString kRefused = QStringLiteral("Unable to write to ");

// What a run found, check by check.
using Checks = std::vector<std::pair<const char*, bool>>;

class UnwritableSettingsTest : public PlaybackTest {
 protected:
  struct Tracks {
    QString first, second, third;
  };
  Tracks WriteTracks() {
    return {Module(QStringLiteral("first.xm"), "", 4), Wav(QStringLiteral("second.wav"), 1.0),
            Module(QStringLiteral("third.xm"), "Third", 4)};
  }

  // Starts with the first track on the command line, then loads the second through the
  // dialog and the third by the browser's route, and checks each step; `firstBox` is
  // the text of the one box.
  Checks StartAndLoad(const Tracks& tracks, const QString& firstBox) {
    Checks checks;
    MainWindow& w = Start({tracks.first});
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    checks.push_back({"compact size", w.size() == QSize(32, 58)});
    checks.push_back({"docked", w.pos() == QPoint(screen.width() - 32, screen.height() - 86)});
    checks.push_back({"skin chosen", inside(w).skin().active() == inside(w).skin().builtIn()});
    checks.push_back({"tick running", inside(w).tickTimer().isActive()});
    checks.push_back({"first track plays", BASS_ChannelIsActive(Channel()) == CHANNEL_PLAYING});
    checks.push_back({"its title", inside(w).playback().trackTitle() == QStringLiteral("first")});
    checks.push_back({"one box", ui.boxes.size() == 1});
    checks.push_back({"its text", !ui.boxes.empty() && ui.boxes[0].text == firstBox});

    ui.openFilesAnswers.push_back({tracks.second});
    w.chooseTrack();
    checks.push_back({"the dialog's track plays", inside(w).playback().streamHandle() != 0 &&
                                                      BASS_ChannelIsActive(Channel()) == CHANNEL_PLAYING});
    d->loadTrack(tracks.third);
    checks.push_back(
        {"the browser's track plays", inside(w).playback().trackTitle() == QStringLiteral("Third") &&
                                          BASS_ChannelIsActive(Channel()) == CHANNEL_PLAYING});
    checks.push_back({"no further box", ui.boxes.size() == 1});
    checks.push_back(
        {"the dialog follows the loads", inside(w).settings().openDialog().initialDir == dir.path() + u'/'});
    return checks;
  }

  static void Expect(const Checks& checks) {
    for (const auto& [what, held] : checks) EXPECT_TRUE(held) << what;
  }

  // Runs `body` as a user whom file modes bind: here, or, when the tests run as root, in
  // a child process that becomes user "nobody" (the test's folder opened to it first),
  // which sends back the names of the checks that failed. Nothing when no such user can
  // be had.
  std::optional<Checks> AsUnprivilegedUser(const std::function<Checks()>& body) {
    if (::geteuid() != 0) return body();
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return std::nullopt;
    constexpr int kCannot = 125;
    std::fflush(nullptr);  // nothing buffered twice
    const pid_t pid = ::fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
      ::close(pipeEnds[0]);
      constexpr uid_t kNobody = 65534;
      if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
          ::setresuid(kNobody, kNobody, kNobody) != 0) {
        ::_exit(kCannot);
      }
      Checks checks;
      try {
        checks = body();
      } catch (const std::exception& e) {
        checks = {{e.what(), false}};
      }
      for (const auto& [what, held] : checks) {
        if (held) continue;
        const std::string line = std::string(what) + "\n";
        if (::write(pipeEnds[1], line.data(), line.size()) < 0) ::_exit(kCannot);
      }
      ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string failed;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
      failed.append(buffer, std::size_t(n));
    ::close(pipeEnds[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == kCannot) {
      return std::nullopt;
    }
    names_.push_back(failed);
    return Checks{{names_.back().empty() ? "every check" : names_.back().c_str(), names_.back().empty()}};
  }

  std::vector<std::string> names_;  // the failed checks a child named
};

TEST_F(UnwritableSettingsTest, ReadOnlyFile) {
  WriteIni("[Tavro]\nLoop=0\n");
  ASSERT_EQ(::chmod(QFile::encodeName(IniPath()).constData(), 0444), 0);
  const Tracks tracks = WriteTracks();
  const auto checks = AsUnprivilegedUser([&] { return StartAndLoad(tracks, kRefused + IniPath()); });
  if (!checks) GTEST_SKIP() << "no unprivileged user to run as";
  Expect(*checks);
  EXPECT_EQ(ReadIni(), QByteArray("[Tavro]\nLoop=0\n"));
}

TEST_F(UnwritableSettingsTest, FolderThatTakesNoNewFile) {
  const Tracks tracks = WriteTracks();
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
  const auto checks = AsUnprivilegedUser([&] { return StartAndLoad(tracks, kRefused + IniPath()); });
  ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
  if (!checks) GTEST_SKIP() << "no unprivileged user to run as";
  Expect(*checks);
  EXPECT_FALSE(QFile::exists(IniPath()));
}

TEST_F(UnwritableSettingsTest, FolderNamedLikeTheFileIsToldAtStartUp) {
  ASSERT_TRUE(QDir().mkdir(IniPath()));
  const Tracks tracks = WriteTracks();
  // The start-up says why nothing is kept; the refused writes after it say nothing more.
  Expect(StartAndLoad(
      tracks, IniPath() + QStringLiteral(" no es un archivo: la configuración no se lee ni se guarda.")));
}

TEST_F(UnwritableSettingsTest, OversizedFileIsToldAtStartUpAndLeftAlone) {
  const QByteArray big = "[Tavro]\nLoop=1\n" + QByteArray(util::SettingsFile::kMaxFileSize, ';');
  WriteIni(big);
  const Tracks tracks = WriteTracks();
  Expect(StartAndLoad(tracks, QStringLiteral("El archivo de configuración %1 es demasiado grande: no se lee "
                                             "ni se guarda.")
                                  .arg(IniPath())));
  EXPECT_FALSE(inside(*d).loopAction()->isChecked());
  EXPECT_EQ(ReadIni(), big);
}

}  // namespace
}  // namespace tavro::testing
