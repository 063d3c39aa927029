#!/usr/bin/env python3
"""End-to-end fault tests of the real Tavro program, on the driver of tavro_e2e.py.

Each case takes something away from the running program and checks that it keeps
running and answering the mouse and the menu, shows only the errors it must and loses
no setting:

  device_lost        its PulseAudio server (a private one with a null sink) is killed
                     in the middle of playback
  settings_readonly  the settings file is made read-only: a write shows "Unable to
                     write to <file>" in the exception box and changes nothing
  screen_resize      the screen shrinks under the docked window (RandR on Xvfb) and
                     grows back

    tavro_faults.py CASE --tavro PATH --tool PATH --skin PATH [--keep]
"""

import os
import shutil
import stat
import subprocess
import sys
import time

from tavro_e2e import (COMPACT_W, SCREEN_H, SCREEN_W, STRIP_POINT, WIDE_W, Failure, check, log,
                       main, wait_for)
from headless import PulseServer

# A settings file with every key away from its default, a comment and another section.
SETTINGS = ("; ajustes de prueba\n"
            "[Tavro]\nLoop=0\n"
            "[GUI]\nColor1=16711680\nColor2=65535\nDark=30\nPiel=Sin Piel\nBarraPiel=1\n"
            "[Otro]\nClave=valor\n")


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def error_windows(p, known):
    """The program's visible windows other than those in `known`: boxes and menus."""
    return [w for w in p.windows() if w not in known]


def answers_mouse_and_menu(p, loop_value):
    """The strip's double-click toggles the window's width and "Loop" in the menu writes
    Loop=`loop_value`."""
    _, _, width, _ = p.geometry(p.main)
    p.click(p.main, *STRIP_POINT, repeat=2)
    p.park_pointer()
    wanted = WIDE_W if width == COMPACT_W else COMPACT_W
    wait_for(f"the window to become {wanted} wide", lambda: p.geometry(p.main)[2] == wanted, 10)
    p.menu_command(*["Down"] * 6)  # Play, Pause, Stop, -->, <--, Loop
    wait_for(f"Loop={loop_value} in the settings file", lambda: p.ini_value("Tavro", "Loop") == loop_value, 10)


def quits_promptly(p):
    p.menu_command("Up")  # "Salir", the last item
    wait_for("the program to end after Salir", lambda: p.proc.poll() is not None, 15)
    check(p.proc.returncode == 0, f"the program ended with {p.proc.returncode}")


def display_pictures(c, count, seconds):
    """Distinct pictures of the display window seen within `seconds` (at most `count`)."""
    seen = set()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and len(seen) < count:
        shot, left, top = c.face()
        seen.add(shot.region(left + 34, top + 27, 46, 12))
        time.sleep(0.1)
    return len(seen)


def case_device_lost(c):
    """The sound server dies while a module plays: the face goes on moving, the mouse and
    the menu work, no box appears and Salir ends the program at once."""
    if shutil.which("pulseaudio") is None:
        raise Failure("pulseaudio is not installed (scripts/deps.sh installs it)")
    server = PulseServer(os.path.join(c.work, "pulse"))
    try:
        path = c.module("perdido", 32, 16)  # about a minute
        p = c.start(path, ini_text=SETTINGS, extra_env=server.client_env())
        p.main_window()
        wait_for("the module's title on the window", lambda: p.name(p.main) == "perdido", 10)
        wait_for("the player's stream on the server", server.sink_inputs, 15)
        p.widen()
        check(display_pictures(c, 3, 5) >= 3, "the display does not follow the module before the loss")
        known = set(p.windows())

        server.kill()
        log("sound server killed")
        time.sleep(1)
        p.check_running()
        check(display_pictures(c, 3, 5) >= 3, "the display stopped after the sound server went away")
        answers_mouse_and_menu(p, "1")
        check(not error_windows(p, known), "a window appeared after the sound server went away")
        quits_promptly(p)
    finally:
        server.close()


def case_settings_readonly(c):
    """A read-only settings file refuses the write of "Loop" with the exception box; the
    file stays byte for byte as it was, and once writable again the next write changes
    only its key."""
    p = c.start(ini_text=SETTINGS)
    p.main_window()
    original = read_bytes(p.ini)
    os.chmod(p.ini, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
    known = set(p.windows())

    for attempt in (1, 2):
        p.menu_command(*["Down"] * 6)  # Loop
        box = p.find_window("the exception box", lambda wid: wid not in known and is_dialog(p.x, wid), 10)
        title = p.name(box)
        text = box_text(p, box)
        log(f"box {attempt}: {title!r}: {text!r}")
        check(f"Unable to write to {p.ini}" in text, f"the box does not name the file: {text!r}")
        check(title == "Tavro", f"the box's caption is {title!r}")
        p.x.xdotool("windowfocus", "--sync", box, check_rc=False)
        p.keys("Return")
        wait_for("the box to close", lambda: box not in p.windows(), 10)
        check(read_bytes(p.ini) == original, "the read-only settings file changed")

    p.widen()  # the mouse still works
    os.chmod(p.ini, stat.S_IRUSR | stat.S_IWUSR | stat.S_IRGRP | stat.S_IROTH)
    # Two refused toggles left the check mark where it was: this one sets it.
    p.menu_command(*["Down"] * 6)
    wait_for("Loop=1 in the settings file", lambda: p.ini_value("Tavro", "Loop") == "1", 10)
    check(read_bytes(p.ini) == original.replace(b"Loop=0", b"Loop=1"), "a write changed more than its key")
    check(not error_windows(p, known), "a box appeared for a writable file")
    quits_promptly(p)


def is_dialog(x, wid):
    """Whether the window says it is a dialog (a message box is; a popup menu is not)."""
    res = subprocess.run(["xprop", "-id", str(wid), "_NET_WM_WINDOW_TYPE"], env=x.env, capture_output=True, timeout=10)
    return b"_NET_WM_WINDOW_TYPE_DIALOG" in res.stdout


def box_text(p, box):
    """The text of a message box: a triple-click on its first line selects the whole
    paragraph, which X11 hands out as the primary selection. (Clicks taken as a
    double-click select one word only: those attempts are made again.)"""
    if shutil.which("xclip") is None:
        raise Failure("xclip is not installed (scripts/deps.sh installs it)")
    _, _, width, _ = p.geometry(box)

    def selected():
        p.x.xdotool("mousemove", "--window", box, "--sync", width // 2, 17)
        p.x.xdotool("click", "--repeat", 3, "--delay", 60, 1)
        res = subprocess.run(["xclip", "-o", "-selection", "primary"], env=p.x.env, capture_output=True, timeout=10)
        text = res.stdout.decode("utf-8", errors="replace") if res.returncode == 0 else ""
        return text if " " in text.strip() else ""
    # Attempts more than a double-click interval apart, so that no click of one joins
    # the clicks of the next.
    text = wait_for("the box's text", selected, 20, 1.0)
    p.park_pointer()
    return text


def xrandr(x, *args):
    res = subprocess.run(["xrandr", *args], env=x.env, capture_output=True, timeout=30)
    if res.returncode != 0:
        raise Failure(f"xrandr {' '.join(args)}: {res.stderr.decode(errors='replace')}")
    return res.stdout.decode(errors="replace")


def set_screen(x, width, height):
    """Switches the display's one output to a mode of `width` x `height` (added to the
    output first when it has none)."""
    name = f"{width}x{height}"
    if name not in xrandr(x):
        xrandr(x, "--newmode", name, "0", str(width), "0", "0", "0", str(height), "0", "0", "0")
        xrandr(x, "--addmode", "screen", name)
    xrandr(x, "--output", "screen", "--mode", name)
    wait_for(f"a screen of {name}",
             lambda: x.xdotool("getdisplaygeometry").split() == [str(width), str(height)], 10)


def case_screen_resize(c):
    """The screen shrinks under the docked window and grows back: the player keeps
    running, stays where the mouse can reach it, answers the mouse and the menu, shows
    no box and changes no setting but the one the menu writes."""
    if shutil.which("xrandr") is None:
        raise Failure("xrandr is not installed (scripts/deps.sh installs it)")
    p = c.start(ini_text=SETTINGS)
    p.main_window()
    original = read_bytes(p.ini)
    known = set(p.windows())

    set_screen(c.x, 800, 600)
    time.sleep(1)
    p.check_running()
    x, y, w, h = p.geometry(p.main)
    log(f"window at {x},{y} size {w}x{h} on an 800x600 screen")
    check(x + w <= 800 and y + h <= 600 and x >= 0 and y >= 0,
          f"the window ({x},{y} {w}x{h}) is not on the 800x600 screen")
    answers_mouse_and_menu(p, "1")

    set_screen(c.x, SCREEN_W, SCREEN_H)
    time.sleep(1)
    p.check_running()
    answers_mouse_and_menu(p, "0")
    check(read_bytes(p.ini) == original, "the settings changed")
    check(not error_windows(p, known), "a window appeared when the screen changed")
    quits_promptly(p)


CASES = {name[len("case_"):]: fn for name, fn in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    sys.exit(main(CASES, __doc__))
