// The tray icon.
#include "player/tray.h"

#include <QMenu>

namespace tavro::player {

TrayIcon::TrayIcon(QObject* parent) : QObject(parent) {}  // TODO(tray)
TrayIcon::~TrayIcon() = default;
void TrayIcon::SetActive(bool active) { active_ = active; }
void TrayIcon::SetAnimated(bool animated) { animated_ = animated; }
void TrayIcon::SetHint(const QString& hint) { hint_ = hint; }
void TrayIcon::SetPopupMenu(QMenu* menu) { menu_ = menu; }
void TrayIcon::Step() {}
void TrayIcon::Show() {}

}  // namespace tavro::player
