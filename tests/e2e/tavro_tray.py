#!/usr/bin/env python3
"""End-to-end tests of the tray icon and the window modes on a real desktop, on the
driver of tavro_e2e.py: a stand-alone tray (trayer) and a window manager with a tray of
its own (icewm), each on the case's own Xvfb.

  tray_late           the tray starts after the player: the icon appears in it
  tray_minimise       after "Minimizar" (face minimised by icewm, the browser out of
                      sight with it) a click on the icon shows both again, the face
                      normal; the next click hides the face
  tray_double_click   a double-click on the icon pauses and resumes without hiding the
                      face
  window_hints        under icewm the browser has no task bar entry of its own (each
                      time it shows), is offered no maximise, and the face and the
                      browser carry the program's icon
  browser_no_maximise under openbox the browser, sizeable, is offered no maximise, and a
                      double-click on its title bar (openbox's maximise) leaves it as it
                      was, each time it shows
  strip_menu_drag     a right-click during a left drag of the strip opens the menu and
                      ends the drag: the window no longer follows the pointer
  fractional_scale_wm under icewm at a desktop scale of 1.5 and 1.75 the face keeps its
                      size in device pixels (the window manager's resize steps), docked

    tavro_tray.py CASE --tavro PATH --tool PATH --skin PATH [--keep]
"""

import os
import subprocess
import sys
import time

from headless import spawn, stop
from tavro_e2e import (COMPACT_W, RATE, STRIP_POINT, Display, Failure, Player, check, check_scaled_face, log, main, onset,
                       rms, wait_for)

# Longer than any double-click interval, so that a single click has been taken as one.
AFTER_CLICK = 1.0


class Desktop:
    """Programs of the desktop around the player, started on the case's display and
    stopped when the case ends."""

    def __init__(self, c):
        self.c = c
        self.procs = []
        self.env = dict(c.x.env, HOME=os.path.join(c.work, "home"))
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        os.makedirs(self.env["HOME"], exist_ok=True)
        log_path = os.path.join(c.work, "desktop.log")
        self.log = open(log_path, "ab")

    def start(self, *cmd):
        proc = spawn(list(cmd), env=self.env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        self.procs.append(proc)
        return proc

    def trayer(self):
        """A stand-alone tray at the top left of the screen."""
        proc = self.start("trayer", "--edge", "top", "--align", "left", "--widthtype", "request", "--height", "24",
                          "--SetDockType", "true", "--expand", "false")
        self.wait_shown("the tray", proc)
        return proc

    def icewm(self):
        """icewm, with its task bar and the tray on it."""
        proc = self.start("icewm")
        self.wait_shown("the window manager's task bar", proc)
        return proc

    def openbox(self):
        """openbox, which has no task bar: ready once it owns the window manager's check."""
        proc = self.start("openbox")

        def probe():
            if proc.poll() is not None:
                raise Failure(f"openbox ended with {proc.returncode}")
            out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.c.x.env,
                                 capture_output=True, text=True).stdout
            return "window id" in out
        wait_for("openbox", probe, 20)
        time.sleep(0.3)
        return proc

    def wait_shown(self, what, proc):
        def probe():
            if proc.poll() is not None:
                raise Failure(f"{what} ended with {proc.returncode}")
            return self.c.x.xdotool("search", "--onlyvisible", "--pid", proc.pid, check_rc=False).split()
        wait_for(what, probe, 20)
        time.sleep(0.5)  # it takes the tray's selection as it maps its window

    def close(self):
        for proc in reversed(self.procs):
            stop(proc)
        self.log.close()


def start_display(c):
    c.x = Display()
    log("display", c.x.display)


def start_player(c, *args):
    c.player = Player(c.x, c.opts.tavro, c.work, args)
    return c.player


def icon_window(c):
    """The player's tray icon: a visible window of the player that is not the face and
    lies inside the tray."""
    p = c.player

    def probe():
        p.check_running()
        for wid in p.windows():
            if wid == p.main:
                continue
            try:
                x, y, w, h = p.geometry(wid)
            except Failure:
                continue
            if 8 <= w <= 64 and 8 <= h <= 64 and has_tray_parent(c, wid):
                return wid
        return None
    return wait_for("the tray icon", probe, 20)


def has_tray_parent(c, wid):
    """Whether the window `wid` was embedded: its parent is not the root window."""
    out = subprocess.run(["xwininfo", "-children", "-id", str(wid)], env=c.x.env, capture_output=True,
                         text=True).stdout
    for line in out.splitlines():
        if "Parent window id:" in line:
            return "(the root window)" not in line
    return False


def map_state(c, wid):
    """"IsViewable", "IsUnMapped" or "IsUnviewable"."""
    out = subprocess.run(["xwininfo", "-id", str(wid)], env=c.x.env, capture_output=True, text=True).stdout
    for line in out.splitlines():
        if "Map State:" in line:
            return line.split(":", 1)[1].strip()
    return None


def wm_state(c, wid):
    """The window manager's state of a top-level window: "Normal", "Iconic", or None
    (withdrawn: hidden by the program)."""
    out = subprocess.run(["xprop", "-id", str(wid), "WM_STATE"], env=c.x.env, capture_output=True,
                         text=True).stdout
    for line in out.splitlines():
        line = line.strip()
        if line.startswith("window state:"):
            return line.split(":", 1)[1].strip()
    return None


def face_shown(c):
    return map_state(c, c.player.main) == "IsViewable" and wm_state(c, c.player.main) == "Normal"


def click_icon(c, icon, repeat=1):
    c.player.click(icon, 10, 10, repeat=repeat)
    c.player.park_pointer()


def placement(c, wid):
    """Where the window `wid` is on the screen, as xwininfo tells it: left, top, width and
    height (xdotool counts a window manager's frame into the place of a framed window)."""
    out = subprocess.run(["xwininfo", "-id", str(wid)], env=c.x.env, capture_output=True, text=True).stdout
    values = {}
    for line in out.splitlines():
        if ":" in line:
            k, v = line.split(":", 1)
            values[k.strip()] = v.strip()
    return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]), int(values["Width"]),
            int(values["Height"]))


def icon_pixels(c, icon):
    shot = c.x.screenshot()
    return set(shot.region(*placement(c, icon)))


def case_tray_late(c):
    """The player starts on a desktop without a tray; a tray started later shows its icon."""
    p = c.start()
    p.main_window()
    d = Desktop(c)
    try:
        time.sleep(1.0)  # the player has settled without a tray
        d.trayer()
        icon = icon_window(c)
        # The icon is drawn: more than the tray's one background colour.
        colours = wait_for("the icon's picture", lambda: len(icon_pixels(c, icon)) > 3 and icon_pixels(c, icon), 10)
        log(f"tray icon {icon}, {len(colours)} colours")
    finally:
        d.close()


def case_tray_minimise(c):
    """After "Minimizar" under icewm a click on the icon shows the face normal, raised;
    the next click hides it; the browser goes out of sight with the face and comes back
    with it."""
    start_display(c)
    d = Desktop(c)
    try:
        d.icewm()
        p = start_player(c)
        p.main_window()
        icon = icon_window(c)
        p.menu_command(*["Down"] * 8)  # ..., Loop, Cargar, Play List
        browser = p.find_window("the browser", lambda wid: p.name(wid) == "Play List", 10)
        wait_for("the browser shown", lambda: wm_state(c, browser) == "Normal", 10)
        for round in range(2):
            p.menu_command("Up", "Up")  # Salir, Minimizar
            wait_for(f"the face minimised ({round})", lambda: wm_state(c, p.main) == "Iconic", 10)
            wait_for(f"the browser out of sight ({round})", lambda: map_state(c, browser) != "IsViewable", 10)
            click_icon(c, icon)
            wait_for(f"the face shown normal after a click ({round})", lambda: face_shown(c), 10)
            wait_for(f"the browser shown normal with it ({round})", lambda: wm_state(c, browser) == "Normal", 10)
            time.sleep(AFTER_CLICK)
            check(face_shown(c), f"the face did not stay shown ({round})")
            click_icon(c, icon)
            wait_for(f"the face hidden by the next click ({round})", lambda: map_state(c, p.main) == "IsUnMapped",
                     10)
            time.sleep(AFTER_CLICK)
            click_icon(c, icon)
            wait_for(f"the face shown again ({round})", lambda: face_shown(c), 10)
            time.sleep(AFTER_CLICK)
    finally:
        d.close()


def case_tray_after_restore(c):
    """Under openbox with a stand-alone tray: Minimizar, the face restored by the window
    manager (as a task bar does), then two clicks on the icon: the first hides the face,
    the second shows it normal, not minimised."""
    start_display(c)
    d = Desktop(c)
    try:
        d.openbox()
        d.trayer()
        p = start_player(c)
        p.main_window()
        icon = icon_window(c)
        p.menu_command("Up", "Up")  # Salir, Minimizar
        wait_for("the face minimised", lambda: wm_state(c, p.main) == "Iconic", 10)
        p.x.xdotool("windowactivate", p.main)  # what a task bar's button asks
        wait_for("the face restored by the window manager", lambda: face_shown(c), 10)
        time.sleep(AFTER_CLICK)
        click_icon(c, icon)
        wait_for("the face hidden by a click", lambda: map_state(c, p.main) == "IsUnMapped", 10)
        time.sleep(AFTER_CLICK)
        click_icon(c, icon)
        wait_for("the face shown normal by the next click", lambda: face_shown(c), 10)
    finally:
        d.close()


def case_tray_double_click(c):
    """A double-click on the icon pauses the track and the next resumes it; the face
    stays shown throughout."""
    path = c.module("tray tone", 32, 64)
    start_display(c)
    d = Desktop(c)
    try:
        d.trayer()
        p = start_player(c, path)
        p.main_window()
        icon = icon_window(c)
        start = wait_for("sound in the capture", lambda: onset(p.samples()), 20)
        p.wait_frames(start + RATE)

        def watch_face(seconds):
            deadline = time.monotonic() + seconds
            while time.monotonic() < deadline:
                check(map_state(c, p.main) == "IsViewable", "the double-click hid the face")
                time.sleep(0.02)

        click_icon(c, icon, repeat=2)
        watch_face(AFTER_CLICK)
        paused_at = p.captured_frames()

        def silent_half_second():
            s = p.samples()
            last = len(s) // 2
            return last - paused_at > RATE // 2 and rms(s, last - RATE // 2, RATE // 2) == 0
        wait_for("silence after the double-click", silent_half_second, 10)

        resumed_from = p.captured_frames()
        click_icon(c, icon, repeat=2)
        watch_face(AFTER_CLICK)
        wait_for("sound after the second double-click", lambda: onset(p.samples(), resumed_from), 10)
    finally:
        d.close()


def window_property(c, wid, name):
    """xprop's line for the property `name` of window `wid`, or "" when it has none."""
    out = subprocess.run(["xprop", "-id", str(wid), name], env=c.x.env, capture_output=True, text=True).stdout
    return "" if "not found" in out or "no such atom" in out else out


def case_window_hints(c):
    """The browser is a tool window without a task bar entry; both windows carry the
    program's icon (a window without one gets the window manager's generic icon)."""
    start_display(c)
    d = Desktop(c)
    try:
        d.icewm()
        p = start_player(c)
        p.main_window()
        check(window_property(c, p.main, "_NET_WM_ICON"), "the face has no icon")
        for round in range(2):
            p.menu_command(*["Down"] * 8)  # ..., Loop, Cargar, Play List
            browser = p.find_window("the browser", lambda wid: p.name(wid) == "Play List", 10)
            wait_for(f"the browser shown ({round})", lambda: wm_state(c, browser) == "Normal", 10)
            state = window_property(c, browser, "_NET_WM_STATE")
            log(f"browser: {state.strip()}")
            check("_NET_WM_STATE_SKIP_TASKBAR" in state, f"the browser has a task bar entry ({round})")
            check("MAXIMIZE" not in window_property(c, browser, "_NET_WM_ALLOWED_ACTIONS"),
                  f"the browser may be maximised ({round})")
            check(window_property(c, browser, "_NET_WM_ICON"), "the browser has no icon")
            p.menu_command(*["Down"] * 8)
            wait_for(f"the browser hidden ({round})", lambda: map_state(c, browser) == "IsUnMapped", 10)
    finally:
        d.close()


def frame_extents(c, wid):
    """The window manager's frame around `wid`: left, right, top and bottom."""
    line = window_property(c, wid, "_NET_FRAME_EXTENTS")
    check(line, "the window manager told no frame")
    return tuple(int(v) for v in line.split("=", 1)[1].split(","))


def case_browser_no_maximise(c):
    """Under openbox, which ignores the maximise bit of the Motif hints: the browser keeps
    its size through a double-click on its title bar, openbox's own way to maximise, and
    is offered resizing but no maximise, each time it shows."""
    start_display(c)
    d = Desktop(c)
    try:
        d.openbox()
        p = start_player(c)
        p.main_window()
        for round in range(2):
            p.menu_command(*["Down"] * 8)  # ..., Loop, Cargar, Play List
            browser = p.find_window("the browser", lambda wid: p.name(wid) == "Play List", 10)
            wait_for(f"the browser shown ({round})", lambda: wm_state(c, browser) == "Normal", 10)
            actions = window_property(c, browser, "_NET_WM_ALLOWED_ACTIONS")
            log(f"browser: {actions.strip()}")
            check("_NET_WM_ACTION_RESIZE" in actions, f"the browser cannot be resized ({round})")
            check("MAXIMIZE" not in actions, f"the browser may be maximised ({round})")
            before = placement(c, browser)
            _, _, top, _ = frame_extents(c, browser)
            x, y, w, _ = before
            p.x.xdotool("mousemove", "--sync", x + w // 2, y - max(top // 2, 1))
            p.x.xdotool("click", "--repeat", 2, "--delay", 100, 1)
            time.sleep(AFTER_CLICK)  # a maximise is done by then
            after = placement(c, browser)
            check(after == before, f"the browser went from {before} to {after} ({round})")
            check("MAXIMIZED" not in window_property(c, browser, "_NET_WM_STATE"),
                  f"the browser is maximised ({round})")
            p.park_pointer()
            p.menu_command(*["Down"] * 8)
            wait_for(f"the browser hidden ({round})", lambda: map_state(c, browser) == "IsUnMapped", 10)
    finally:
        d.close()


def case_strip_menu_drag(c):
    """A left drag of the strip, a right-click that opens the menu, the left released on
    the menu: the window no longer follows the pointer."""
    p = c.start()
    p.main_window()
    x0, y0, _, _ = p.geometry(p.main)
    p.x.xdotool("mousemove", "--window", p.main, "--sync", *STRIP_POINT)
    p.x.xdotool("mousedown", 1)
    p.x.xdotool("mousemove_relative", "--sync", "--", -40, -30)
    wait_for("the window to follow the drag", lambda: p.geometry(p.main)[:2] != (x0, y0), 10)
    before = set(p.windows())
    p.x.xdotool("click", 3)
    p.find_window("the popup menu", lambda wid: wid not in before, 10)
    p.x.xdotool("mouseup", 1)
    p.keys("Escape")
    wait_for("the menu to close", lambda: set(p.windows()) <= before, 10)
    time.sleep(0.2)
    at = p.geometry(p.main)[:2]
    p.x.xdotool("mousemove", "--sync", 200, 150)
    time.sleep(0.5)
    check(p.geometry(p.main)[:2] == at, f"the window followed the pointer from {at} to {p.geometry(p.main)[:2]}")
    check(p.geometry(p.main)[2] == COMPACT_W, "the window changed its width")


def case_fractional_scale_wm(c):
    """Qt tells the window manager that a window at 1.5 grows in steps of 2 device pixels:
    icewm, which keeps to the steps, leaves the face's odd window (65 x 117) as it is."""
    start_display(c)
    d = Desktop(c)
    try:
        d.icewm()
        for factor in ("1.5", "1.75"):
            check_scaled_face(c, factor, 2)
    finally:
        d.close()


CASES = {name[len("case_"):]: fn for name, fn in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    sys.exit(main(CASES, __doc__))
