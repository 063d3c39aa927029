// The program entry: the application object, the main window and the hidden playlist
// browser wired together, and the default exception handler around every event.
#include <malloc.h>

#include <QApplication>
#include <QDBusConnection>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>

#include "app/display_check.h"
#include "audio/output_setup.h"
#include "browser/playlist_browser.h"
#include "desktop/desktop_id.h"
#include "desktop/media_player_service.h"
#include "desktop/single_instance.h"
#include "player/desktop_controls.h"
#include "player/exception_box.h"
#include "player/main_window.h"
#include "player/output_opening.h"
#include "player/qt_translation.h"
#include "player/tray.h"
#include "util/file_names.h"
#include "util/folder_order.h"
#include "util/paths.h"
#include "util/settings_folder.h"

namespace {

// An exception that leaves a handler is shown in a box and the event loop goes on, as
// the application's default exception handler does.
class TavroApplication final : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
      tavro::player::showOutOfMemoryBox();
    } catch (const std::exception& e) {
      tavro::player::showExceptionBox(QString::fromUtf8(e.what()));
    } catch (...) {
      tavro::player::showExceptionBox(QStringLiteral("Error desconocido"));
    }
    return false;
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  // One heap for all the threads, set before the first of them starts: the audio output's,
  // the decoder's, Qt's X event reader's and its bus thread's few allocations each held
  // an arena of their own (about 0.4 MiB more resident while a module plays).
  mallopt(M_ARENA_MAX, 1);
  // The player places its own windows, which Wayland does not allow: run on X11.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  // The face is 136 x 58 pixels, repainted 40 times a second: sending those few bytes
  // costs less than a shared-memory transfer, which waits for the X server to finish
  // reading before every paint.
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
  // Without a display there is nothing to show: say what is missing in one line rather
  // than let Qt abort.
  const std::string missing =
      tavro::app::missingDisplay(qgetenv("QT_QPA_PLATFORM").toStdString(), std::getenv("DISPLAY"));
  if (!missing.empty()) {
    std::fprintf(stderr, "%s\n", missing.c_str());
    return 1;
  }
  // Every word after the program's name is the player's: taken before Qt sees the
  // command line, and Qt is shown the name alone, so that it takes none of its options
  // (-reverse, -style, -title, ...) out of an unquoted path.
  const QStringList params = tavro::util::commandLineWords(argc, argv);

  // One player per user and display: a player that runs already takes this start's file,
  // or shows its face, and this start ends before it makes any window, or even the
  // application object. Otherwise the socket is this start's from now on; it listens once
  // the application object is there, and other starts wait for it meanwhile.
  using tavro::desktop::SingleInstance;
  std::optional<SingleInstance> instance;
  instance.emplace(SingleInstance::socketPathFor(qEnvironmentVariable("DISPLAY")));
  const SingleInstance::Outcome claim =
      instance->reserve(SingleInstance::requestFor(params, SingleInstance::workingDirectory()));
  if (claim == SingleInstance::Outcome::HandedOver) return 0;

  // The output opens, and the command line's track is read, while Qt connects to the
  // display and the window is built, each of which takes about as long: the first show
  // and its load take them. What of the output's set-up may fork is done before, while
  // this is still the program's only thread.
  tavro::audio::connectOutputToSessionBusBeforeThreads();
  tavro::player::OutputOpening output;
  output.start(tavro::util::filesOnCommandLine(params, tavro::util::isExistingFile).value(0));

  int qtArgc = 1;
  TavroApplication app(qtArgc, argv);
  QApplication::setApplicationName(QStringLiteral("Tavro"));
  QGuiApplication::setDesktopFileName(QString::fromLatin1(tavro::desktop::kDesktopId));
  QApplication::setWindowIcon(tavro::player::programIcon());
  app.setQuitOnLastWindowClosed(false);
  if (claim == SingleInstance::Outcome::Reserved) instance->listen();
  tavro::player::installSpanishQtTranslation(app);

  // Beside the program where it keeps its settings or may write them, else (a system
  // install) in the user's configuration folder.
  tavro::player::MainWindow d(tavro::util::chooseSettingsFolder(tavro::util::executableDirectory(),
                                                                tavro::util::userSettingsFolder()),
                              params);
  // A player that is ending takes no start's file: from "Salir" on, a start plays alone.
  instance->stopListeningOnClose(&d);
  d.setOutputOpening(&output);
  tavro::browser::PlaylistBrowser list;
  d.setPlaylistBrowser(&list);
  list.setDirectory(d.lastDirectory());  // where the last track came from
  using tavro::player::runHandler;
  QObject::connect(&list, &tavro::browser::PlaylistBrowser::fileChosen, &d,
                   [&d](const QString& path) { runHandler([&d, &path] { d.loadTrack(path); }); });
  QObject::connect(&list, &tavro::browser::PlaylistBrowser::closeRequested, &d,
                   [&d] { runHandler([&d] { d.togglePlaylist(); }); });
  d.show();
  // Requests from other starts and from the bus are served once the command line's track
  // is loaded: a start that came meanwhile waits for its turn and then has its file played.
  tavro::player::DesktopControls controls(d);
  instance->serve(controls);
  // Without a session bus the player runs as it would alone.
  tavro::desktop::MediaPlayerService mediaPlayer(controls, QDBusConnection::sessionBus());
  mediaPlayer.start();
  // What the start-up freed (the font configuration's parse, Qt's plugin lists, the
  // boxes' texts, ...) goes back to the system once it is over instead of staying resident
  // as free heap: about 0.25 MiB. A second after the start, not at once: the trim holds the
  // heap's lock while the first mixes of the command line's track are being made.
  QTimer::singleShot(1000, [] { malloc_trim(0); });
  const int status = QApplication::exec();
  // The socket goes while the application object, which its watch needs, is still there.
  instance.reset();
  return status;
}
