// The tray icon: a static icon, four animation frames shown in turn every 150 ms while
// Animated, a hint, a popup menu and click and double-click notifications (a click told
// only once the double-click interval has passed without a second press). Without a
// system tray on the desktop it keeps its properties and shows nothing.
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>
#include <array>
#include <chrono>
#include <optional>

class QDBusConnection;
class QMenu;

namespace tavro::player {

// How the desktop's tray talks to the icon. An embedded (XEmbed) tray hands the icon's
// own mouse presses on: a double-click comes as a press (Trigger) and then DoubleClick.
// A status-notifier host (a StatusNotifierWatcher on the session bus) tells each click as
// an activation of its own, so a double-click is two Triggers, and its secondary
// activation (a middle click) comes as MiddleClick.
enum class TrayKind { Embedded, StatusNotifier };

// The kind Qt picks for an icon made now: the status-notifier one when a watcher is
// registered on the bus (the session bus for the desktop's own). Qt decides once, when
// its first icon is made.
TrayKind trayKindOn(const QDBusConnection& bus);
TrayKind trayKindOnThisDesktop();

// What the icon's activations mean: a click, held back for the double-click interval so
// that the first half of a double-click is not also a click, or a double-click. Fed the
// activations and their times; the owner tells it when the click held back falls due.
class TrayActivations {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Meaning { None, Click, DoubleClick };

  explicit TrayActivations(TrayKind kind) : kind_(kind) {}

  TrayKind kind() const { return kind_; }
  // An activation at `at`, with the desktop's double-click interval then. A click that
  // was due before `at` is told now (its timer had not yet fired) and this one is held.
  Meaning activated(QSystemTrayIcon::ActivationReason reason, Clock::time_point at,
                    std::chrono::milliseconds interval);
  // When the click held back is to be told, if one is.
  std::optional<Clock::time_point> clickDue() const { return clickDue_; }
  // The held click's time has come: Click if one was held.
  Meaning clickFallsDue();

 private:
  Meaning hold(Clock::time_point due);

  TrayKind kind_;
  std::optional<Clock::time_point> clickDue_;
};

// The program's icon, at every size it is drawn in: the face's and the browser's.
QIcon programIcon();

// The hints of the level strip and of the tray icon until the first track is loaded.
QString stripCreditHint();
QString trayCreditHint();

class TrayIcon : public QObject {
  Q_OBJECT
 public:
  // `kind` stands for the desktop's own (trayKindOnThisDesktop, asked when the icon is
  // first made) where a test gives it.
  explicit TrayIcon(QObject* parent = nullptr, std::optional<TrayKind> kind = std::nullopt);
  ~TrayIcon() override;

  bool isActive() const { return active_; }
  // The kind of tray the icon was made for; none before it is made (setActive(true)).
  std::optional<TrayKind> trayKind() const;
  void setActive(bool active);
  bool isAnimated() const { return animated_; }
  void setAnimated(bool animated);
  const QString& hint() const { return hint_; }
  void setHint(const QString& hint);
  QMenu* popupMenu() const { return menu_; }
  void setPopupMenu(QMenu* menu);
  // The frame shown now: -1 for the static icon, 0..3 while animated.
  int frame() const { return frame_; }
  // The picture the tray shows now: the static icon or the current frame.
  const QIcon& currentIcon() const;

  // Milliseconds between two animation frames.
  static constexpr int kFrameInterval = 150;

  // A tick of the window's refresh at `now`, one every `period`: a frame due by then (or
  // within half a tick) is shown with it, and the icon's own timer, which would have woken
  // the program for that frame alone, waits until a tick is overdue. While the window's
  // 25 ms ticks come, the frames change with every sixth of them; when they stop (the
  // window hidden, or its tick at rest) the timer shows the frames on its own.
  void followTick(std::chrono::steady_clock::time_point now, std::chrono::milliseconds period);

 signals:
  void clicked();
  void doubleClicked();

 private:
  void step();
  void armTimer(std::chrono::steady_clock::time_point now);
  void updateIcon();
  void onActivated(QSystemTrayIcon::ActivationReason reason);

  bool active_ = false;
  bool animated_ = false;
  int frame_ = -1;
  // When the next frame is due while animated, and the period of the ticks that show
  // the frames (none come before the first followTick: the timer waits a frame).
  std::chrono::steady_clock::time_point nextFrameAt_;
  std::chrono::milliseconds tickPeriod_{0};
  QString hint_;
  QMenu* menu_ = nullptr;
  QIcon static_;
  std::array<QIcon, 4> frames_;
  QTimer timer_{this};  // a child, so that a test can find it by its name
  // Holds a click back for the double-click interval: the first press of a double-click
  // reaches the icon as a click of its own.
  QTimer clickDelay_;
  std::optional<TrayKind> kind_;
  std::optional<TrayActivations> activations_;
  QSystemTrayIcon* icon_ = nullptr;
};

}  // namespace tavro::player
