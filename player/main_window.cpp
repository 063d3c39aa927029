// The main window's construction and its Qt events, each handed to the handler that
// owns it.
#include "player/main_window.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "player/exception_box.h"
#include "player/popup_menu.h"
#include "player/skin_sheets.h"
#include "player/tray.h"

// Resources compiled into a static library must be registered by hand.
static void initResources() { Q_INIT_RESOURCE(resources); }

namespace tavro::player {

MainWindow::MainWindow(const QString& dir, const QStringList& commandLine)
    : session_(commandLine), settings_(dir) {
  tavro::player::setExceptionBoxOwner(this);
  initResources();
  setObjectName(QStringLiteral("mainWindow"));
  setWindowTitle(QStringLiteral("Tavro"));
  setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowSystemMenuHint);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setAcceptDrops(true);
  setFocusPolicy(Qt::ClickFocus);  // the face's keys
  // The display text is drawn in the window-text colour over the skin's light display
  // window; a dark desktop theme must not turn it light and unreadable.
  QPalette text = palette();
  text.setColor(QPalette::WindowText, Qt::black);
  setPalette(text);
  view_.setTextColor(palette().color(QPalette::WindowText).rgb());
  resize(236, 206);

  strip_ = std::make_unique<LevelStripPanel>(
      *this, view_,
      LevelStrip::Handlers{
          .anyEvent = [this] { tick_.wake(); },
          .pressed = [this](MouseButton button, int x, int y) { stripPressed(button, x, y); },
          .released = [this](MouseButton button, int x, int y) { stripReleased(button, x, y); },
          .doubleClicked = [this] { toggleWidth(); },
          .menu =
              [this](QPoint at) {
                if (menu_ != nullptr) menu_->menu()->popup(at);
              },
          .wheel = [this](QPoint angleDelta, bool inverted) { wheelTurned(angleDelta, inverted); },
          .paint = [this](QPainter& painter,
                          const QRegion& region) { return paintDevicePixels(painter, region); },
      });

  // A command that moves the track's volume or place shows it at once.
  playback_.setShownChanged([this] { composeFace(); });

  skin_.readBuiltIn();

  tick_.setHooks({
      .tick = [this] { runHandler([this] { onTick(); }); },
      .canRun = [this] { return !session_.closed() && showsFace(); },
      .catchUp = [this](std::int64_t ticks) { catchUpTicks(ticks); },
  });

  companions_ =
      std::make_unique<Companions>(*this, [this] { menu_->setChecked(PopupMenu::Item::Information, false); });
  TrayIcon* const tray = &companions_->tray();
  connect(tray, &tavro::player::TrayIcon::clicked, this, [this] { runHandler([this] { toggleShown(); }); });
  connect(tray, &tavro::player::TrayIcon::doubleClicked, this,
          [this] { runHandler([this] { playOrPause(); }); });

  buildMenu();
  tray->setPopupMenu(menu_->menu());
  tray->setHint(tavro::player::trayCreditHint());
  // The icon is activated by initialize, once an event loop first waits.
  strip_->strip()->setToolTip(tavro::player::stripCreditHint());
  // The player is seldom the active window; its hints show all the same.
  setAttribute(Qt::WA_AlwaysShowToolTips);

  initialize();
}

void MainWindow::buildMenu() {
  using Item = tavro::player::PopupMenu::Item;
  tavro::player::PopupMenu::Hooks hooks;
  // An item's command may change the face: the tick is woken before it (the marquee
  // caught up first) and after it (past a dialog it ran, during which the tick may have
  // rested).
  hooks.run = [this](const std::function<void()>& command) {
    runHandler([this] { tick_.wake(); });
    runHandler(command);
    runHandler([this] { tick_.wake(); });
  };
  hooks.background = [this](const QAction* item) { setUnlitBrightness(item); };
  hooks.size = [this](int scale) { setFaceScale(scale); };
  hooks.separation = [this](int percent) { chooseSeparation(percent); };
  hooks.interpolation = [this](int taps) { chooseInterpolation(taps); };
  // The tick reads the marks from here; a mark set from anywhere may change the face.
  hooks.marked = [this](Item item, bool on) {
    if (item == Item::Loop) {
      playback_.setLoop(on);
    } else if (item == Item::SkinColors) {
      view_.setSkinColors(on);
    } else {
      return;
    }
    runHandler([this] { tick_.wake(); });
  };
  // The open menu takes the mouse, so the strip never sees the release of a left button
  // held when it opened: opening it ends a drag of the window.
  hooks.opening = [this] { strip_->endDrag(); };
  menu_ = std::make_unique<tavro::player::PopupMenu>(*this, std::move(hooks));
}

MainWindow::~MainWindow() {
  if (!session_.closed()) shutDown();
  // The strip hands its events to this window, which is gone once this body ends: it
  // goes first, before the widget's own destruction hides it and sends it events.
  strip_.reset();
}

bool MainWindow::event(QEvent* event) {
  // A paint only puts on the window what is composed already.
  if (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest) return QWidget::event(event);
  // Before the handler, so that it meets the marquee where the ticks would have left it;
  // after it, for a handler that ran a dialog or a box, in which the tick may have rested.
  runHandler([this] { tick_.wake(); });
  const bool handled = QWidget::event(event);
  if (event->type() == QEvent::ScreenChangeInternal) view_.setPixelRatio(devicePixelRatioF());
  if (event->type() == QEvent::PaletteChange) view_.setTextColor(palette().color(QPalette::WindowText).rgb());
  runHandler([this] { tick_.wake(); });
  return handled;
}

void MainWindow::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (paintDevicePixels(painter, event->region())) return;
  // The region leaves out the level strip, a child of its own; drawn in one go, the face
  // would be split around that hole into more spans than Qt blends on one thread, and
  // Qt would hand the tiny copy to its thread pool on every paint. Rectangle by
  // rectangle each copy is a plain one.
  const QImage& face = view_.face();
  const int zoom = view_.zoom();
  const QRect faceOnWindow(QPoint(0, 0), face.size() * zoom);
  for (const QRect& r : event->region()) {
    const QRect inFace = r & faceOnWindow;
    if (inFace != r) painter.fillRect(r, palette().window());
    if (inFace.isEmpty()) continue;
    if (zoom == 1) {
      painter.drawImage(inFace.topLeft(), face, inFace);
      continue;
    }
    // The face pixels under the rectangle, each a square of zoom x zoom: without the
    // smoothing hint Qt takes the nearest pixel, so the squares stay sharp.
    const QRect source(QPoint(inFace.left() / zoom, inFace.top() / zoom),
                       QPoint(inFace.right() / zoom, inFace.bottom() / zoom));
    painter.drawImage(QRect(source.topLeft() * zoom, source.size() * zoom), face, source);
  }
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  view_.setPixelRatio(devicePixelRatioF());
  runHandler([this] { firstShow(); });
  // Nothing was drawn while the window was hidden: what it shows now is drawn at once,
  // and the tick takes up its rhythm again.
  runHandler([this] {
    fitTickToWindow();
    paintMeter();
    composeFace();
  });
}

void MainWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  runHandler([this] { fitTickToWindow(); });
}

void MainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  // Nor while it was minimised.
  runHandler([this] {
    fitTickToWindow();
    if (showsFace()) {
      paintMeter();
      composeFace();
    }
  });
}

void MainWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (!session_.closed()) runHandler([this] { shutDown(); });
  // Closing the main window ends the program, whatever else is open.
  QCoreApplication::quit();
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
  const QPoint p = facePoint(event->position().toPoint());
  runHandler([&] { facePressed(mouseButtonOf(event->button()), p.x(), p.y()); });
}

void MainWindow::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = facePoint(event->position().toPoint());
  runHandler([&] { faceMoved(p.x(), p.y()); });
}

void MainWindow::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = facePoint(event->position().toPoint());
  runHandler([&] { faceReleased(mouseButtonOf(event->button()), p.x(), p.y()); });
}

}  // namespace tavro::player
