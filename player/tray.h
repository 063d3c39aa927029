// The tray icon: a static icon, four animation frames shown in turn every 150 ms while
// Animated, a hint, a popup menu and click and double-click notifications. Without a
// system tray on the desktop it keeps its properties and shows nothing.
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>

class QMenu;
class QSystemTrayIcon;

namespace tavro::player {

// The hints of the level strip and of the tray icon until the first track is loaded.
QString StripCreditHint();
QString TrayCreditHint();

class TrayIcon : public QObject {
  Q_OBJECT
 public:
  explicit TrayIcon(QObject* parent = nullptr);
  ~TrayIcon() override;

  bool Active() const { return active_; }
  void SetActive(bool active);
  bool Animated() const { return animated_; }
  void SetAnimated(bool animated);
  const QString& Hint() const { return hint_; }
  void SetHint(const QString& hint);
  QMenu* PopupMenu() const { return menu_; }
  void SetPopupMenu(QMenu* menu);
  // The frame shown now: -1 for the static icon, 0..3 while animated.
  int Frame() const { return frame_; }
  // The picture the tray shows now: the static icon or the current frame.
  const QIcon& CurrentIcon() const;

  // Milliseconds between two animation frames.
  static constexpr int kFrameInterval = 150;

 signals:
  void Click();
  void DblClick();

 private:
  void Step();
  void Show();

  bool active_ = false;
  bool animated_ = false;
  int frame_ = -1;
  QString hint_;
  QMenu* menu_ = nullptr;
  QIcon static_;
  std::array<QIcon, 4> frames_;
  QTimer timer_;
  QSystemTrayIcon* icon_ = nullptr;
};

}  // namespace tavro::player
