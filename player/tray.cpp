// The tray icon: keeps the icon's properties and its animation whether or not the
// desktop has a system tray, and mirrors them onto a QSystemTrayIcon when it has one.
#include "player/tray.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QImageReader>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <algorithm>

#include "util/version.h"

namespace tavro::player {
namespace {

constexpr std::chrono::milliseconds kFrame(TrayIcon::kFrameInterval);

// One of the built-in PNG icons. Read as PNG: QIcon(fileName) asks every image format
// plugin installed whether it knows the file, and each plugin so loaded stays mapped.
QIcon pngIcon(const QString& resource) {
  QImageReader reader(resource, "png");
  reader.setAutoDetectImageFormat(false);
  return QIcon(QPixmap::fromImage(reader.read()));
}

}  // namespace

QIcon programIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128}) {
    QImageReader reader(QStringLiteral(":/tavro/icons/tavro-%1.png").arg(size), "png");
    reader.setAutoDetectImageFormat(false);
    icon.addPixmap(QPixmap::fromImage(reader.read()));
  }
  return icon;
}

QString stripCreditHint() {
  return QStringLiteral(TAVRO_NAME_AND_VERSION
                        "\nReproductor de música\nDoble clic: cara completa · Botón derecho: menú");
}

QString trayCreditHint() { return QStringLiteral(TAVRO_NAME_AND_VERSION " - Reproductor de música"); }

TrayKind trayKindOn(const QDBusConnection& bus) {
  // Qt's own test: the D-Bus icon where the watcher's name is taken, else XEmbed.
  const QDBusConnectionInterface* daemon = bus.interface();
  const bool watched = daemon != nullptr &&
                       daemon->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")).value();
  return watched ? TrayKind::StatusNotifier : TrayKind::Embedded;
}

TrayKind trayKindOnThisDesktop() { return trayKindOn(QDBusConnection::sessionBus()); }

TrayActivations::Meaning TrayActivations::activated(QSystemTrayIcon::ActivationReason reason,
                                                    Clock::time_point at,
                                                    std::chrono::milliseconds interval) {
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      // A second press only as late as the interval is no longer half of a double-click.
      if (clickDue_ && at >= *clickDue_) {
        clickDue_ = at + interval;
        return Meaning::Click;
      }
      if (clickDue_ && kind_ == TrayKind::StatusNotifier) {
        clickDue_.reset();
        return Meaning::DoubleClick;
      }
      // An embedded tray tells the second press of a double-click as DoubleClick; one
      // that comes as a press of its own (the pointer moved between) starts the wait anew.
      return hold(at + interval);
    case QSystemTrayIcon::DoubleClick:
      // The press before was its first half, not a click.
      clickDue_.reset();
      return Meaning::DoubleClick;
    case QSystemTrayIcon::MiddleClick:
      // A status-notifier host's secondary activation; an embedded icon's middle press
      // means nothing.
      return kind_ == TrayKind::StatusNotifier ? Meaning::DoubleClick : Meaning::None;
    default:
      return Meaning::None;
  }
}

TrayActivations::Meaning TrayActivations::hold(Clock::time_point due) {
  clickDue_ = due;
  return Meaning::None;
}

TrayActivations::Meaning TrayActivations::clickFallsDue() {
  if (!clickDue_) return Meaning::None;
  clickDue_.reset();
  return Meaning::Click;
}

TrayIcon::TrayIcon(QObject* parent, std::optional<TrayKind> kind)
    : QObject(parent),
      static_(pngIcon(QStringLiteral(":/tavro/tray16.png"))),
      frames_{pngIcon(QStringLiteral(":/tavro/tray_frame0.png")),
              pngIcon(QStringLiteral(":/tavro/tray_frame1.png")),
              pngIcon(QStringLiteral(":/tavro/tray_frame2.png")),
              pngIcon(QStringLiteral(":/tavro/tray_frame3.png"))} {
  timer_.setObjectName(QStringLiteral("frameTimer"));
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] {
    // No tick came in time: the frames keep their own time until ticks come again.
    tickPeriod_ = {};
    step();
    armTimer(std::chrono::steady_clock::now());
  });
  clickDelay_.setSingleShot(true);
  connect(&clickDelay_, &QTimer::timeout, this, [this] {
    if (activations_ && activations_->clickFallsDue() == TrayActivations::Meaning::Click) emit clicked();
  });
  kind_ = kind;
}

TrayIcon::~TrayIcon() {
  if (icon_ != nullptr) icon_->hide();
}

std::optional<TrayKind> TrayIcon::trayKind() const {
  if (!activations_) return std::nullopt;
  return activations_->kind();
}

void TrayIcon::setActive(bool active) {
  active_ = active;
  updateIcon();
}

void TrayIcon::setAnimated(bool animated) {
  if (animated == animated_) return;
  animated_ = animated;
  if (animated_) {
    frame_ = 0;
    const auto now = std::chrono::steady_clock::now();
    nextFrameAt_ = now + kFrame;
    armTimer(now);
  } else {
    timer_.stop();
    frame_ = -1;
  }
  updateIcon();
}

void TrayIcon::setHint(const QString& hint) {
  hint_ = hint;
  if (icon_ != nullptr) icon_->setToolTip(hint_);
}

void TrayIcon::setPopupMenu(QMenu* menu) {
  menu_ = menu;
  if (icon_ != nullptr) icon_->setContextMenu(menu_);
}

const QIcon& TrayIcon::currentIcon() const { return frame_ < 0 ? static_ : frames_[frame_]; }

void TrayIcon::step() {
  frame_ = (frame_ + 1) % int(frames_.size());
  // Frames keep to their 150 ms grid; one that came far too late (a busy program) starts
  // a grid anew rather than catching up in a burst.
  nextFrameAt_ += kFrame;
  const auto now = std::chrono::steady_clock::now();
  if (nextFrameAt_ < now) nextFrameAt_ = now + kFrame;
  if (icon_ != nullptr) icon_->setIcon(currentIcon());
}

void TrayIcon::followTick(std::chrono::steady_clock::time_point now, std::chrono::milliseconds period) {
  if (!animated_) return;
  if (tickPeriod_ != period) {
    // Ticks come (again): the timer steps back behind them.
    tickPeriod_ = period;
    armTimer(now);
  }
  // A frame may come up to half a tick early: the tick nearest to it shows it.
  if (now + period / 2 < nextFrameAt_) return;
  step();
  armTimer(now);
}

void TrayIcon::armTimer(std::chrono::steady_clock::time_point now) {
  // Due a tick after the frame: a tick that comes first shows it and arms this again.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextFrameAt_ + tickPeriod_ - now);
  timer_.start(std::max(wait, std::chrono::milliseconds(0)));
}

void TrayIcon::updateIcon() {
  // The icon exists from the start even where the desktop has no tray yet: Qt puts a
  // shown icon into a tray that appears later (a panel started after the player).
  if (icon_ == nullptr && active_) {
    // Asked as Qt decides, just before Qt makes its first icon.
    activations_.emplace(kind_.value_or(trayKindOnThisDesktop()));
    icon_ = new QSystemTrayIcon(this);
    icon_->setToolTip(hint_);
    icon_->setContextMenu(menu_);
    connect(icon_, &QSystemTrayIcon::activated, this, &TrayIcon::onActivated);
  }
  if (icon_ == nullptr) return;
  icon_->setIcon(currentIcon());
  icon_->setVisible(active_);
}

void TrayIcon::onActivated(QSystemTrayIcon::ActivationReason reason) {
  const auto now = TrayActivations::Clock::now();
  const auto meaning =
      activations_->activated(reason, now, std::chrono::milliseconds(QApplication::doubleClickInterval()));
  if (const auto due = activations_->clickDue()) {
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - now);
    clickDelay_.start(std::max(wait, std::chrono::milliseconds(0)));
  } else {
    clickDelay_.stop();
  }
  if (meaning == TrayActivations::Meaning::Click) emit clicked();
  if (meaning == TrayActivations::Meaning::DoubleClick) emit doubleClicked();
}

}  // namespace tavro::player
