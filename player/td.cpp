// The main window's construction and its Qt events, each handed to the handler that
// owns it; the level strip's events likewise.
#include "player/td.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "player/tray.h"

TD* D = nullptr;

namespace {

std::uint8_t ButtonCode(Qt::MouseButton button) {
  switch (button) {
    case Qt::RightButton:
      return 1;
    case Qt::MiddleButton:
      return 2;
    default:
      return 0;
  }
}

}  // namespace

// Resources compiled into a static library must be registered by hand.
static void InitResources() { Q_INIT_RESOURCE(resources); }

MeterBox::MeterBox(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::PointingHandCursor);
}

void MeterBox::paintEvent(QPaintEvent*) {
  if (D == nullptr || D->S.MeterBuffer.isNull()) return;
  QPainter painter(this);
  painter.drawImage(0, 0, D->S.MeterBuffer);
}

void MeterBox::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  RunHandler([&] { D->PBMouseDown(ButtonCode(event->button()), p.x(), p.y()); });
}

void MeterBox::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  RunHandler([&] { D->PBMouseUp(ButtonCode(event->button()), p.x(), p.y()); });
}

void MeterBox::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    RunHandler([] { D->PBDblClick(); });
  } else {
    mousePressEvent(event);
  }
}

void MeterBox::contextMenuEvent(QContextMenuEvent* event) {
  if (D->TrayMenu != nullptr) D->TrayMenu->popup(event->globalPos());
}

TD::TD(const QString& appDir, const QStringList& params) : AppDir(appDir), Params(params) {
  D = this;
  InitResources();
  setObjectName(QStringLiteral("D"));
  setWindowTitle(QStringLiteral("Tavro"));
  setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowSystemMenuHint);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  // The display text is drawn in the window-text colour over the skin's light display
  // window; a dark desktop theme must not turn it light and unreadable.
  QPalette text = palette();
  text.setColor(QPalette::WindowText, Qt::black);
  setPalette(text);
  resize(236, 206);

  Panel2 = new QWidget(this);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Panel2->setGeometry(3, 3, 19, 52);
  PB = new MeterBox(Panel2);
  PB->setObjectName(QStringLiteral("PB"));
  PB->setGeometry(0, 0, 19, 52);

  Skin.Picture = BuiltInSkin();
  Skin.Enabled = false;

  FastT.setInterval(25);
  FastT.setTimerType(Qt::PreciseTimer);
  connect(&FastT, &QTimer::timeout, this, [this] { RunHandler([this] { FastTTimer(); }); });

  Tray = new tavro::player::TrayIcon(this);
  connect(Tray, &tavro::player::TrayIcon::Click, this, [this] { RunHandler([this] { TrayClick(); }); });
  connect(Tray, &tavro::player::TrayIcon::DblClick, this, [this] { RunHandler([this] { TrayDblClick(); }); });

  BuildMenu();
  Tray->SetPopupMenu(TrayMenu);
  Tray->SetHint(tavro::player::TrayCreditHint());
  Tray->SetActive(true);
  PB->setToolTip(tavro::player::StripCreditHint());
  // The player is seldom the active window; its hints show all the same.
  setAttribute(Qt::WA_AlwaysShowToolTips);

  FormCreate();
}

TD::~TD() {
  if (!Closed) FormClose();
  if (D == this) D = nullptr;
}

void TD::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // The region leaves out the level strip, a child of its own; drawn in one go, the face
  // would be split around that hole into more spans than Qt blends on one thread, and
  // Qt would hand the tiny copy to its thread pool on every paint. Rectangle by
  // rectangle each copy is a plain one.
  for (const QRect& r : event->region()) {
    const QRect inFace = r & S.FaceBuffer.rect();
    if (inFace != r) painter.fillRect(r, palette().window());
    if (!inFace.isEmpty()) painter.drawImage(inFace.topLeft(), S.FaceBuffer, inFace);
  }
}

void TD::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  RunHandler([this] { FormShow(); });
}

void TD::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (!Closed) RunHandler([this] { FormClose(); });
  // Closing the main window ends the program, whatever else is open.
  QCoreApplication::quit();
}

void TD::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  RunHandler([&] { FormMouseDown(ButtonCode(event->button()), p.x(), p.y()); });
}

void TD::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  RunHandler([&] { FormMouseMove(p.x(), p.y()); });
}

void TD::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  RunHandler([&] { FormMouseUp(ButtonCode(event->button()), p.x(), p.y()); });
}
