// Tool windows of the player (the Play List, the track's information): on top of the
// face, with no entry of their own in the task bar, sizeable but never maximised.
#pragma once

#include <QWidget>

namespace tavro::browser {

// Asks the window manager to give `window` no entry of its own in the task bar or the
// pager, as a tool window has none. On X11 this is a state of the window that Qt keeps
// when it maps the window (it adds its own states to those it finds); it is set on every
// show, as the window manager forgets a window's states when it is hidden.
void skipTaskbar(QWidget& window);

// Asks the window manager to offer no maximise for `window`, which stays sizeable. Its
// Motif hints leave the maximise function out, as Qt's own hints for a tool window do:
// icewm honours that, openbox does not. Its first window type is that of a torn-off
// toolbar, for which openbox offers neither maximise nor minimise; a window manager
// takes the first type it knows, and icewm treats a toolbar as the utility window Qt
// names next. Set on every show, before the map: the type is read when the window is
// taken on.
void offerNoMaximise(QWidget& window);

// Makes the window's next map a normal one. Qt leaves the "iconic" initial state in the
// window's hints after a minimise, and keeps it when the window manager (a task bar)
// restores the window: hidden and shown again, the window would then be mapped minimised.
void mapNextNormal(QWidget& window);

}  // namespace tavro::browser
