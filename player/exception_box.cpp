// The exception box (see exception_box.h).
#include "player/exception_box.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "player/ui_seam.h"

namespace tavro::player {
namespace {

// A QPointer turns null when its widget is destroyed, so a box shown after the window has gone
// gets no owner instead of a dangling pointer.
QPointer<QWidget> boxOwner;

}  // namespace

void setExceptionBoxOwner(QWidget* owner) { boxOwner = owner; }

void showExceptionBox(const QString& message) {
  QWidget* owner = boxOwner.data();
  const QString caption = owner != nullptr ? owner->windowTitle() : QStringLiteral("Tavro");
  ui().errorBox(owner, caption, message);
}

void showOutOfMemoryBox() {
  showExceptionBox(QStringLiteral("No hay memoria suficiente para terminar la operación"));
}

// The lambda holds its own copy of the message, because the caller's string may be gone when the
// timer fires; the owner is looked up only then.
void showExceptionBoxLater(const QString& message) {
  QTimer::singleShot(0, [message] { showExceptionBox(message); });
}

void showOutOfMemoryBoxLater() {
  QTimer::singleShot(0, [] { showOutOfMemoryBox(); });
}

}  // namespace tavro::player
