#!/usr/bin/env python3
"""What Tavro costs left alone with nothing playing, for one build or for several side by
side in the same stretch of time (a change measured before and after).

    python3 bench/idle_cost.py --build build [--also before=OTHER-BUILD ...] [--seconds 20]
                               [--playing | --idle-only] [--repeat N]

Each build runs its own program (BUILD/app/tavro, copied into a folder of its own so
that its settings file starts empty) on an X display of its own (Xvfb, with the icewm
window manager so that the window can be minimised; one display each, as the player is
one per user and display). All are taken through the same states at the same time, and
each state is measured over the same seconds for all:

  - "docked": the compact face as the program starts;
  - "wide": the face widened by a double-click on the level strip, the title scrolling;
  - "minimised": the window minimised through the window manager;
  - "tray-hidden": the window hidden by a click on its tray icon (in icewm's tray);
  - "paused-min" and "paused-tray": a second program per build, started with a wav that
    it plays, paused by a middle click on the level strip, then minimised, then hidden
    by its tray icon.

With --playing it measures instead what the face costs while it is away and music
plays, the tray icon animating: a program per build started with a wav that it plays,

  - "playing-min": the window minimised through the window manager;
  - "playing-tray": the window hidden by a click on its tray icon.

--repeat N takes the builds through all the states N times, each round with programs
of its own, and gives the median of each figure with its range (lowest to highest)
and the median and range of the ratios between the builds, round by round.

For each it reads, per thread, the CPU time (utime + stime of /proc/PID/task/TID/stat,
and the nanoseconds of the first field of .../schedstat, which are precise where clock
ticks are not) and the wake-ups (the third field of schedstat: the times the thread was
put on a CPU), and gives them as a percentage of one core and per second: in all, for
the GUI (the main thread and Qt's X event reader, "QXcbEventQueue") and for the rest
(the audio output and the decoder). The audio output uses SDL's dummy driver unless
SDL_AUDIODRIVER is set. Python 3 standard library only; needs Xvfb, icewm and xdotool.
"""

import argparse
import os
import struct
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
from headless import Failure, Xvfb, exit_on_signals, spawn, stop, wait_for  # noqa: E402 (the path above first)

STRIP_POINT = (10, 20)  # a point of the level strip, in window coordinates
COMPACT_W, WIDE_W, FACE_H = 32, 136, 58
CLK_TCK = os.sysconf("SC_CLK_TCK")
GUI_THREADS = ("main", "QXcbEventQueue")
IDLE_STATES = ("docked", "wide", "minimised", "tray-hidden")
PAUSED_STATES = ("paused-min", "paused-tray")
PLAYING_STATES = ("playing-min", "playing-tray")
STATES = IDLE_STATES + PAUSED_STATES


def threads(pid):
    """{tid: (name, cpu ticks, cpu ns, wake-ups)} of the process's threads."""
    out = {}
    base = f"/proc/{pid}/task"
    for tid in os.listdir(base):
        try:
            with open(f"{base}/{tid}/stat") as f:
                stat = f.read()
            with open(f"{base}/{tid}/schedstat") as f:
                sched = f.read().split()
        except OSError:
            continue  # the thread ended meanwhile
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        ticks = int(fields[11]) + int(fields[12])  # utime, stime
        out[int(tid)] = ("main" if int(tid) == pid else name, ticks, int(sched[0]), int(sched[2]))
    return out


def difference(before, after, pid, elapsed):
    """CPU (% of a core, from ticks and from ns) and wake-ups per second over `elapsed`,
    in all, for the GUI and for the rest, and per thread name."""
    per_name = {}
    for tid, (name, ticks, ns, wakes) in after.items():
        _, t0, n0, w0 = before.get(tid, (name, 0, 0, 0))
        acc = per_name.setdefault(name, [0, 0, 0])
        acc[0] += ticks - t0
        acc[1] += ns - n0
        acc[2] += wakes - w0

    def figures(names):
        ticks = sum(per_name[n][0] for n in names)
        ns = sum(per_name[n][1] for n in names)
        wakes = sum(per_name[n][2] for n in names)
        return {"cpu_ticks_pct": ticks / CLK_TCK / elapsed * 100, "cpu_pct": ns / 1e9 / elapsed * 100,
                "wakeups_per_s": wakes / elapsed}

    gui = [n for n in per_name if n in GUI_THREADS]
    rest = [n for n in per_name if n not in GUI_THREADS]
    return {"all": figures(list(per_name)), "gui": figures(gui), "rest": figures(rest),
            "threads": {n: figures([n]) for n in sorted(per_name)}}


class Player:
    """One build's program on a display of its own with a window manager."""

    def __init__(self, name, exe, work, args=()):
        self.name = name
        folder = os.path.join(work, name)
        os.makedirs(folder)
        self.x = Xvfb(log_path=os.path.join(folder, "xvfb.log"))
        home = os.path.join(folder, "home")
        os.makedirs(home)
        env = {k: v for k, v in os.environ.items()
               if k not in ("DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        env.update(HOME=home, DISPLAY=self.x.display, QT_QPA_PLATFORM="xcb",
                   XDG_RUNTIME_DIR=tempfile.mkdtemp(dir=folder))
        env.setdefault("SDL_AUDIODRIVER", "dummy")
        self.wm_log = open(os.path.join(folder, "icewm.log"), "wb")
        self.wm = spawn(["icewm"], env=env, stdin=subprocess.DEVNULL, stdout=self.wm_log,
                        stderr=subprocess.STDOUT)
        time.sleep(1.0)  # the window manager takes the screen
        self.exe = os.path.join(folder, "tavro")
        shutil.copy2(exe, self.exe)
        self.log = open(os.path.join(folder, "tavro.log"), "wb")
        self.proc = spawn([self.exe, *args], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                          stdout=self.log, stderr=subprocess.STDOUT)
        self.window = wait_for(f"{name}'s window", self.find_face, 30)

    def check(self):
        if self.proc.poll() is not None:
            raise Failure(f"{self.name}: Tavro ended with {self.proc.returncode}; see {self.log.name}")

    def width(self, wid):
        out = self.x.xdotool("getwindowgeometry", "--shell", wid, check_rc=False)
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values.get("WIDTH", 0)), int(values.get("HEIGHT", 0))

    def find_face(self):
        self.check()
        out = self.x.xdotool("search", "--onlyvisible", "--pid", self.proc.pid, check_rc=False)
        for wid in map(int, out.split()):
            if self.width(wid) in ((COMPACT_W, FACE_H), (WIDE_W, FACE_H)):
                return wid
        return None

    def visible(self):
        self.check()
        return str(self.window) in self.x.xdotool("search", "--onlyvisible", "--pid", self.proc.pid,
                                                   check_rc=False).split()

    def tray_icon(self):
        """The tray icon: a small visible window of the program, embedded in the tray."""
        def probe():
            self.check()
            out = self.x.xdotool("search", "--onlyvisible", "--pid", self.proc.pid, check_rc=False)
            for wid in map(int, out.split()):
                if wid != self.window and all(8 <= v <= 64 for v in self.width(wid)) and self.embedded(wid):
                    return wid
            return None
        return wait_for(f"{self.name}'s tray icon", probe, 20)

    def embedded(self, wid):
        out = subprocess.run(["xwininfo", "-children", "-id", str(wid)], env=self.x.env, capture_output=True,
                             text=True).stdout
        return any("Parent window id:" in line and "(the root window)" not in line for line in out.splitlines())

    def click_icon(self):
        self.x.xdotool("mousemove", "--window", self.tray_icon(), "--sync", 8, 8)
        self.x.xdotool("click", 1)
        self.x.xdotool("mousemove", "--sync", 500, 300)

    def enter(self, state):
        if state == "paused":
            # The track is loaded (its title is the window's) and playing before the pause.
            wait_for(f"{self.name} playing the track", lambda: self.check() or self.x.xdotool(
                "getwindowname", self.window, check_rc=False).strip() == "tone", 10)
            time.sleep(0.5)
            self.x.xdotool("mousemove", "--window", self.window, "--sync", *STRIP_POINT)
            self.x.xdotool("click", 2)  # play or pause
            self.x.xdotool("mousemove", "--sync", 500, 300)
            time.sleep(0.5)
        elif state in ("tray-hidden", "paused-tray", "playing-tray"):
            if not self.visible():  # a click on the icon first brings a minimised window back
                self.click_icon()
                wait_for("the face shown", self.visible, 10)
                time.sleep(0.5)
            self.click_icon()
            wait_for("the face hidden", lambda: not self.visible(), 10)
        elif state == "wide":
            self.x.xdotool("mousemove", "--window", self.window, "--sync", *STRIP_POINT)
            self.x.xdotool("click", "--repeat", 2, "--delay", 120, 1)
            self.x.xdotool("mousemove", "--sync", 500, 300)  # off the face: no hint, no hover
            wait_for("the wide face", lambda: self.check() or self.width(self.window)[0] == WIDE_W, 10)
        elif state in ("minimised", "paused-min", "playing-min"):
            self.x.xdotool("windowminimize", self.window)
            wait_for("the face minimised", lambda: self.check() or str(self.window) not in self.x.xdotool(
                "search", "--onlyvisible", "--pid", self.proc.pid, check_rc=False).split(), 10)

    def close(self):
        stop(self.proc)
        stop(self.wm)
        self.x.close()
        self.log.close()
        self.wm_log.close()


def write_wav(path, seconds=120, rate=8000):
    """A quiet mono 16-bit tone, long enough to stay paused in the middle of (or to
    play through every state)."""
    frames = int(seconds * rate)
    one = b"".join(struct.pack("<h", v) for v in (0, 2000, 0, -2000))
    data = one * (frames // 4)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " +
                struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16) + b"data" + struct.pack("<I", len(data)))
        f.write(data)


def measure(players, states, seconds, results):
    for state in states:
        for p in players:
            p.enter(state)
        time.sleep(2.0)  # past what the change set going
        before = {p.name: threads(p.proc.pid) for p in players}
        t0 = time.monotonic()
        time.sleep(seconds)
        after = {p.name: threads(p.proc.pid) for p in players}
        elapsed = time.monotonic() - t0
        for p in players:
            p.check()
            results[(state, p.name)] = difference(before[p.name], after[p.name], p.proc.pid, elapsed)


def program_of(build):
    path = build if os.path.isabs(build) else os.path.join(REPO, build)
    exe = os.path.join(path, "app", "tavro")
    if not os.access(exe, os.X_OK):
        raise Failure(f"no program at {exe}: build the build folder first")
    return exe


def playing(players):
    """Waits until each program plays its track (its title is the window's)."""
    for p in players:
        wait_for(f"{p.name} playing the track", lambda p=p: p.check() or p.x.xdotool(
            "getwindowname", p.window, check_rc=False).strip() == "tone", 10)
    time.sleep(0.5)


def one_round(builds, args, work):
    """{(state, build name): figures} of one pass through the states."""
    players = []
    results = {}
    track = os.path.join(work, "tone.wav")
    if not os.path.exists(track):
        write_wav(track, seconds=max(120, 6 * args.seconds + 60))
    try:
        if args.playing:
            players = [Player(name, exe, work, [track]) for name, exe in builds]
            playing(players)
            measure(players, PLAYING_STATES, args.seconds, results)
            return results
        players = [Player(name, exe, work) for name, exe in builds]
        measure(players, IDLE_STATES, args.seconds, results)
        for p in players:
            p.close()
        players = []
        if args.idle_only:
            return results
        players = [Player(name + "-paused", exe, work, [track]) for name, exe in builds]
        for p, (name, _) in zip(players, builds):
            p.enter("paused")
            p.name = name
        measure(players, PAUSED_STATES, args.seconds, results)
        return results
    finally:
        for p in players:
            p.close()


def span(values, digits=3):
    """The median of `values` and their range, as "median [lowest..highest]"."""
    values = sorted(values)
    return f"{statistics.median(values):.{digits}f} [{values[0]:.{digits}f}..{values[-1]:.{digits}f}]"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build", help="build folder (relative to the repository or absolute)")
    parser.add_argument("--also", action="append", default=[], metavar="NAME=BUILD",
                        help="another build measured at the same time (for example before=../old/build)")
    parser.add_argument("--seconds", type=float, default=20, help="seconds measured in each state (default 20)")
    parser.add_argument("--playing", action="store_true",
                        help="measure the face away while music plays instead of the idle states")
    parser.add_argument("--idle-only", action="store_true",
                        help="only the states with nothing loaded (docked, wide, minimised, tray-hidden)")
    parser.add_argument("--repeat", type=int, default=1, help="rounds through the states (default 1)")
    args = parser.parse_args()
    exit_on_signals()
    builds = [("this", program_of(args.build))]
    for item in args.also:
        name, _, build = item.partition("=")
        builds.append((name, program_of(build)))
    states = PLAYING_STATES if args.playing else IDLE_STATES if args.idle_only else STATES

    rounds = []
    for r in range(args.repeat):
        work = tempfile.mkdtemp(prefix="tavro-idle-", dir="/var/tmp")
        try:
            rounds.append(one_round(builds, args, work))
        finally:
            shutil.rmtree(work, ignore_errors=True)

    what = "playing with the face away" if args.playing else "with nothing playing"
    print(f"Tavro {what}, {args.seconds:g} s in each state, builds side by side, {args.repeat} round(s);"
          " CPU in % of one core (from schedstat ns; from clock ticks in brackets), wake-ups per second")
    print(f"{'state':<12} {'build':<8} {'CPU all':>16} {'wake/s':>7} {'CPU GUI':>16} {'wake/s':>7}"
          f" {'CPU rest':>16} {'wake/s':>7}")
    for results in rounds:
        for state in states:
            for name, _ in builds:
                r = results[(state, name)]
                cells = "".join(f" {r[k]['cpu_pct']:8.3f} ({r[k]['cpu_ticks_pct']:5.2f}) {r[k]['wakeups_per_s']:7.1f}"
                                for k in ("all", "gui", "rest"))
                print(f"{state:<12} {name:<8}{cells}")
            for name, _ in builds:
                per = results[(state, name)]["threads"]
                print(f"{'':<12} {name:<8} threads: " + ", ".join(
                    f"{n} {f['cpu_pct']:.3f} % {f['wakeups_per_s']:.1f}/s" for n, f in per.items()))
    if args.repeat > 1:
        print(f"Medians of {args.repeat} rounds [lowest..highest]:")
        for state in states:
            for name, _ in builds:
                cells = []
                for k in ("all", "gui"):
                    cpu = span([res[(state, name)][k]["cpu_pct"] for res in rounds])
                    wake = span([res[(state, name)][k]["wakeups_per_s"] for res in rounds], 1)
                    cells.append(f"CPU {k} % {cpu}, {wake} wake-ups/s")
                print(f"{state:<12} {name:<8} " + "; ".join(cells))
    if len(builds) > 1:
        first = builds[0][0]
        for state in states:
            for name, _ in builds[1:]:
                def ratios(k, what):
                    values = [res[(state, first)][k][what] / res[(state, name)][k][what]
                              for res in rounds if res[(state, name)][k][what] > 0]
                    if not values:
                        return "-"
                    return span(values, 2)
                print(f"{state}: {first} / {name}: CPU all {ratios('all', 'cpu_pct')},"
                      f" GUI {ratios('gui', 'cpu_pct')}; wake-ups all {ratios('all', 'wakeups_per_s')},"
                      f" GUI {ratios('gui', 'wakeups_per_s')}")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as e:
        print(f"idle_cost: {e}", file=sys.stderr)
        sys.exit(1)
