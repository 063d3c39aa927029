// Tool windows of the player (the Play List, the track's information): on top of the
// face, with no entry of their own in the task bar.
#pragma once

#include <QWidget>

namespace tavro::browser {

// Asks the window manager to give `window` no entry of its own in the task bar or the
// pager, as a tool window has none. On X11 this is a state of the window that Qt keeps
// when it maps the window (it adds its own states to those it finds); it is set on every
// show, as the window manager forgets a window's states when it is hidden.
void skipTaskbar(QWidget& window);

// Makes the window's next map a normal one. Qt leaves the "iconic" initial state in the
// window's hints after a minimise, and keeps it when the window manager (a task bar)
// restores the window: hidden and shown again, the window would then be mapped minimised.
void mapNextNormal(QWidget& window);

}  // namespace tavro::browser
