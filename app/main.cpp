// The program entry: the application object, the main window D and the hidden playlist
// browser, and the default exception handler around every event.
#include <QApplication>
#include <exception>

#include "browser/plist.h"
#include "player/td.h"
#include "util/paths.h"

namespace {

// An exception that leaves a handler is shown in a box and the event loop goes on, as
// the application's default exception handler does.
class TavroApplication final : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      ShowExceptionBox(QString::fromUtf8(e.what()));
    } catch (...) {
      ShowExceptionBox(QStringLiteral("Error desconocido"));
    }
    return false;
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  // The player places its own windows, which Wayland does not allow: run on X11.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  // The face is 136 x 58 pixels, repainted 40 times a second: sending those few bytes
  // costs less than a shared-memory transfer, which waits for the X server to finish
  // reading before every paint.
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
  TavroApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tavro"));
  app.setQuitOnLastWindowClosed(false);

  QStringList params = QApplication::arguments();
  params.removeFirst();
  TD d(tavro::util::executableDirectory(), params);
  TDList list;
  list.SetDirectory(d.OpenD.InitialDir);  // where the last track came from
  QObject::connect(&list, &TDList::FileChosen, &d,
                   [](const QString& path) { RunHandler([&path] { LoadTrack(path); }); });
  QObject::connect(&list, &TDList::CloseClicked, &d, [&d] { RunHandler([&d] { d.PlayList1Click(); }); });
  d.show();
  return QApplication::exec();
}
