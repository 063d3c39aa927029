// A borderless 136 x 58 window on top, shown, with a precise 25 ms timer whose slot does
// nothing: what waking the GUI thread 40 times a second costs by itself, through Qt's
// event loop on the xcb platform, before anything is read, drawn or sent.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QWidget face(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
  face.resize(136, 58);
  face.show();
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.setInterval(25);
  QObject::connect(&tick, &QTimer::timeout, [] {});
  tick.start();
  return QApplication::exec();
}
