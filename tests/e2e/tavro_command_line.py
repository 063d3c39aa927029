#!/usr/bin/env python3
"""End-to-end tests of the real Tavro program started with a file, on the driver of
tavro_e2e.py:

  options_in_path   an unquoted path whose words look like Qt's own options (-reverse,
                    -style x) is put back together and plays
  latin1_name       a file whose name is Latin-1 bytes, no valid UTF-8, plays

    tavro_command_line.py CASE --tavro PATH --tool PATH --skin PATH [--keep]
"""

import os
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


CASES = {name[len("case_"):]: fn for name, fn in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    sys.exit(main(CASES, __doc__))
