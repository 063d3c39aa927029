#!/usr/bin/env python3
"""End-to-end tests of the real Tavro program started with a file, on the driver of
tavro_e2e.py:

  options_in_path   an unquoted path whose words look like Qt's own options (-reverse,
                    -style x) is put back together and plays
  latin1_name       a file whose name is Latin-1 bytes, no valid UTF-8, plays
  unwritable_install
                    the settings file cannot be written (a folder stands in its place):
                    the start-up says so once, beside the docked player, and plays
  load_box_beside   the error box of a file the player cannot load opens beside the
                    docked player, not at the screen's top-left

    tavro_command_line.py CASE --tavro PATH --tool PATH --skin PATH [--keep]
"""

import os
import subprocess
import sys

from tavro_e2e import COMPACT_W, FACE_H, SCREEN_H, SCREEN_W, check, log, main, onset, wait_for


def plays(c, p, title):
    """The face is docked, carries the track's title and the track is heard."""
    wid = p.main_window()
    geometry = p.geometry(wid)
    check(geometry == (SCREEN_W - COMPACT_W, SCREEN_H - FACE_H - 28, COMPACT_W, FACE_H),
          f"compact window docked bottom-right, got {geometry}")
    wait_for(f"the title {title!r} on the window", lambda: p.name(wid) == title, 10)
    wait_for("sound in the capture", lambda: onset(p.samples()), 20)


def case_options_in_path(c):
    """Words of an unquoted path that Qt would take as its options stay the player's."""
    folder = os.path.join(c.music, "a -reverse -style fusion b")
    os.makedirs(folder)
    path = os.path.join(folder, "tema.xm")
    os.rename(c.module("opciones", 8, 16), path)
    words = path.split(" ")
    log("words:", words)
    p = c.start(*words)
    plays(c, p, "opciones")


def case_latin1_name(c):
    """A file whose name's bytes are Latin-1, no valid UTF-8, is opened by those bytes."""
    path = os.path.join(os.fsencode(c.music), b"canci\xf3n de m\xfasica.xm")
    os.rename(c.module("latina", 8, 16), path)
    p = c.start(path)
    plays(c, p, "latina")


def new_dialog(p, known, what):
    """The first window of the program not in `known` that says it is a dialog."""
    def is_dialog(wid):
        res = subprocess.run(["xprop", "-id", str(wid), "_NET_WM_WINDOW_TYPE"], env=p.x.env, capture_output=True,
                             timeout=10)
        return b"_NET_WM_WINDOW_TYPE_DIALOG" in res.stdout
    return p.find_window(what, lambda wid: wid not in known and is_dialog(wid), 20)


def beside_the_docked_player(p, box):
    """The box stands in the screen's bottom-right quarter, where the player docks."""
    x, y, w, h = p.geometry(box)
    log(f"box at {x},{y} size {w}x{h}")
    check(x + w // 2 >= SCREEN_W // 2 and y + h // 2 >= SCREEN_H // 2,
          f"the box at {x},{y} ({w}x{h}) is far from the docked player")


def close_box(p, box):
    p.x.xdotool("windowfocus", "--sync", box, check_rc=False)
    p.keys("Return")
    wait_for("the box to close", lambda: box not in p.windows(), 10)


def case_unwritable_install(c):
    """A folder named Tavro.INI beside the program: one box says the settings are not
    kept; the start-up completes and the track plays."""
    os.makedirs(os.path.join(c.work, "app", "Tavro.INI"))
    path = c.module("sin ajustes", 8, 16)
    p = c.start(path)
    box = new_dialog(p, set(), "the box about the settings file")
    check(p.name(box) == "Tavro", f"the box's caption is {p.name(box)!r}")
    beside_the_docked_player(p, box)
    close_box(p, box)
    plays(c, p, "sin ajustes")
    check(not [w for w in p.windows() if w not in (p.main,)], "another box appeared")


def case_load_box_beside(c):
    """A file of random bytes on the command line: its error box opens beside the docked
    player."""
    path = os.path.join(c.music, "ruido.xm")
    for seed in range(1, 20):
        c.tool("random", path, 4096, seed)
        if subprocess.run([c.opts.tool, "mix", path, "0.1", os.devnull], capture_output=True).returncode != 0:
            break  # the layer refuses these bytes
    p = c.start(path)
    box = p.find_window("the error box", lambda wid: p.name(wid).startswith("Error N"), 30)
    beside_the_docked_player(p, box)
    close_box(p, box)


CASES = {name[len("case_"):]: fn for name, fn in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    sys.exit(main(CASES, __doc__))
