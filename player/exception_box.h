// What the application's default exception handler does with an exception that left a
// handler: one modal box with its message, owned by the main window and captioned with
// its title.
#pragma once

#include <QString>
#include <exception>
#include <new>

class QWidget;

namespace tavro::player {

// The window that owns the box and gives its caption; nullptr: none, captioned "Tavro".
void setExceptionBoxOwner(QWidget* owner);
void showExceptionBox(const QString& message);
// What a handler that ran out of memory shows: a message of our own that says so, not
// the exception's text.
void showOutOfMemoryBox();

// Runs a handler that Qt calls (a menu item, a widget event, a signal) and shows what it
// throws through showExceptionBox. Qt's Gui and Widgets libraries are built without
// exception support: an exception unwinding through them would skip their clean-up (the
// guards of a menu's activation, of an event's delivery), so none may leave a handler.
template <typename Handler>
void runHandler(Handler&& handler) {
  try {
    handler();
  } catch (const std::bad_alloc&) {
    showOutOfMemoryBox();
  } catch (const std::exception& e) {
    showExceptionBox(QString::fromUtf8(e.what()));
  } catch (...) {
    showExceptionBox(QStringLiteral("Error desconocido"));
  }
}

// The same for a handler that answers a caller who waits meanwhile (a call on the
// session bus, a start handing over its file): what it throws is shown at the next turn
// of the event loop, once the handler has returned and the caller has its answer.
void showExceptionBoxLater(const QString& message);
void showOutOfMemoryBoxLater();
template <typename Handler>
void runHandlerAnsweringFirst(Handler&& handler) {
  try {
    handler();
  } catch (const std::bad_alloc&) {
    showOutOfMemoryBoxLater();
  } catch (const std::exception& e) {
    showExceptionBoxLater(QString::fromUtf8(e.what()));
  } catch (...) {
    showExceptionBoxLater(QStringLiteral("Error desconocido"));
  }
}

}  // namespace tavro::player
