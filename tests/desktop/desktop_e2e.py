#!/usr/bin/env python3
"""End-to-end tests of the real Tavro program among the programs of a desktop.

Two real players on one display (the second hands its files, of any bytes, or its wish
to see the face to the first and ends), a player that crashed, a player with no session
bus to find, and the media-player service on a private session bus driven through gdbus
while the real audio layer plays. Every case runs on its own Xvfb, as the end-to-end
tests of tests/e2e do, with their helpers.

    desktop_e2e.py CASE --tavro PATH --tool PATH --skin PATH [--keep]
"""

import glob
import os
import re
import resource
import signal
import socket
import subprocess
import sys
import time
from urllib.parse import quote

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from tavro_e2e import Display, Failure, Player, Skipped, check, log, main, onset, wait_for  # noqa: E402

SERVICE = "org.mpris.MediaPlayer2.tavro"
OBJECT = "/org/mpris/MediaPlayer2"
ROOT = "org.mpris.MediaPlayer2"
TRANSPORT = "org.mpris.MediaPlayer2.Player"


def runtime_dir(c):
    path = os.path.join(c.work, "runtime")
    os.makedirs(path, mode=0o700, exist_ok=True)
    return path


def sockets(c, folder=None):
    return [p for p in glob.glob(os.path.join(folder or runtime_dir(c), "tavro-*")) if not p.endswith(".lock")]


def own_runtime_dir(work):
    """A runtime folder for one round of a case."""
    path = os.path.join(work, "runtime")
    os.makedirs(path, mode=0o700)
    return path


def start_first(c, *args, extra_env=None):
    """The first player; returns it once its face is up and its socket is there."""
    p = c.start(*args, extra_env=extra_env)
    p.main_window()
    wait_for("the player's socket", lambda: sockets(c), 10)
    return p


def start_again(c, label, *args, cwd=None):
    """Another start on the same display and runtime folder: it must end within a second
    with status 0 and say nothing. Returns the seconds it took."""
    work = os.path.join(c.work, label)
    os.makedirs(work, exist_ok=True)
    started = time.monotonic()
    q = Player(c.x, c.opts.tavro, work, args, cwd, extra_env={"XDG_RUNTIME_DIR": runtime_dir(c)})
    try:
        rc = q.proc.wait(5)
    except subprocess.TimeoutExpired:
        raise Failure(f"the {label} start is still running after 5 s:\n{q.read_log()}")
    finally:
        q.close()
    took = time.monotonic() - started
    log(f"{label} start ended with {rc} after {took:.2f} s")
    check(rc == 0, f"the {label} start ended with {rc}:\n{q.read_log()}")
    check(took < 1.0, f"the {label} start took {took:.2f} s")
    check(q.read_log() == "", f"the {label} start said something:\n{q.read_log()}")
    return took


def stacking(c):
    """The top-level windows from bottom to top (xwininfo lists the top first)."""
    out = subprocess.run(["xwininfo", "-root", "-children"], env=c.x.env, capture_output=True, text=True,
                         check=True).stdout
    return [int(m, 16) for m in reversed(re.findall(r"^\s+(0x[0-9a-f]+)", out, re.M))]


def case_hand_over(c):
    """A start with a file while a player runs: the running player plays it as a double-
    click in the browser does (the words of the command line joined, resolved against the
    second start's folder), and the second start ends at once."""
    path = os.path.join(c.music, "handed over.xm")
    os.rename(c.module("handed over", 8, 16), path)
    p = start_first(c)
    check(onset(p.samples()) is None, "sound before anything was loaded")
    folder = os.path.dirname(os.path.realpath(path))
    words = os.path.basename(path).split(" ")
    start_again(c, "second", *words, cwd=folder)
    wait_for("the handed file's title on the first player", lambda: p.name(p.main) == "handed over", 10)
    wait_for("sound of the handed file", lambda: onset(p.samples()), 20)
    check(p.ini_value("Tavro", "LastDir") == folder + "/", f"LastDir {p.ini_value('Tavro', 'LastDir')!r}")
    check(len(p.windows()) == 1, f"windows of the first player: {p.windows()}")


def case_hand_over_list(c):
    """Several files opened together from a file manager (one word each, one of them
    named in Latin-1 bytes, no valid UTF-8) while a player runs: the running player
    plays the first and goes on to the next when it ends, as a first start with them
    does, although the folder lists them the other way round."""
    short = os.path.join(os.fsencode(c.music), b"zeta canci\xf3n.xm")
    os.rename(c.module("zeta", 2, 16), short)  # about 4 s
    after = os.path.join(c.music, "alfa.xm")
    os.rename(c.module("alfa", 8, 16), after)
    p = start_first(c)
    start_again(c, "second", short, after)
    wait_for("the first file's title on the first player", lambda: p.name(p.main) == "zeta", 10)
    wait_for("sound of the first file", lambda: onset(p.samples()), 20)
    wait_for("the second file once the first ended", lambda: p.name(p.main) == "alfa", 20)
    check(len(p.windows()) == 1, f"windows of the first player: {p.windows()}")


def case_hand_over_latin1(c):
    """A file whose name is Latin-1 bytes, given by that name relative to a folder whose
    name is Latin-1 too: the running player plays it."""
    folder = os.path.join(os.fsencode(c.music), b"m\xfasica")
    os.makedirs(folder)
    os.rename(c.module("latina", 8, 16), os.path.join(folder, b"canci\xf3n.xm"))
    p = start_first(c)
    start_again(c, "second", b"canci\xf3n.xm", cwd=folder)
    wait_for("the handed file's title on the first player", lambda: p.name(p.main) == "latina", 10)
    wait_for("sound of the handed file", lambda: onset(p.samples()), 20)


def case_raise_face(c):
    """A start without a file while a player runs brings the face above the windows that
    cover it, and ends."""
    p = start_first(c)
    p.menu_command(*["Down"] * 8)  # ..., Loop, Cargar, Play List
    browser = p.find_window("the browser", lambda wid: p.name(wid) == "Play List", 10)
    fx, fy, _, _ = p.geometry(p.main)
    c.x.xdotool("windowmove", "--sync", browser, fx - 100, fy - 60)
    wait_for("the browser over the face", lambda: stacking(c).index(browser) > stacking(c).index(p.main), 10)
    start_again(c, "second")
    wait_for("the face above the browser", lambda: stacking(c).index(p.main) > stacking(c).index(browser), 10)
    check(p.main in p.windows(), "the face is not shown")


# What libdbus runs, by a bare fork, to look for a session bus when the environment names
# none: a stand-in that notes how many threads the program that forked had, and finds no
# bus. libdbus tries its own folder's first, so a real one there hides the stand-in.
BUS_HELPER = "dbus-launch"
BUS_HELPER_OWN = "/usr/bin/dbus-launch"


def case_no_session_bus(c):
    """No session bus in the environment: the program's first look for one (the sound
    output's) is made while it has its one thread, before the output opens on a thread
    of its own and before Qt starts its threads, so that no other thread can hold a lock
    the forked child needs; it plays all the same."""
    if os.path.exists(BUS_HELPER_OWN):
        raise Skipped(f"{BUS_HELPER_OWN} is installed: libdbus runs it, not the stand-in")
    helpers = os.path.join(c.work, "bin")
    os.makedirs(helpers)
    record = os.path.join(c.work, "bus-lookups")
    helper = os.path.join(helpers, BUS_HELPER)
    with open(helper, "w", encoding="utf-8") as f:
        f.write('#!/bin/sh\nls "/proc/$PPID/task" | wc -l >> "$TAVRO_BUS_LOOKUPS"\nexit 1\n')
    os.chmod(helper, 0o755)
    path = c.module("sin bus", 8, 16)
    p = c.start(path, extra_env={"PATH": helpers + os.pathsep + os.environ.get("PATH", os.defpath),
                                 "TAVRO_BUS_LOOKUPS": record})
    p.main_window()
    wait_for("sound of the module", lambda: onset(p.samples()), 20)
    wait_for("a look for the session bus", lambda: os.path.exists(record), 10)
    with open(record, encoding="utf-8") as f:
        threads = [int(line) for line in f.read().split()]
    log(f"threads of the program at each look for the session bus: {threads}")
    check(threads[0] == 1, f"the first look for the session bus forked a program of {threads[0]} threads")


def case_stale_socket(c):
    """A player that crashed leaves its socket: the next start plays its file all the
    same, and answers the start after it."""
    path = c.module("after a crash", 8, 16)
    p = start_first(c)
    stale = sockets(c)
    p.proc.send_signal(signal.SIGKILL)
    p.proc.wait(5)
    check(sockets(c) == stale, "the crashed player's socket went away by itself")

    work = os.path.join(c.work, "again")
    os.makedirs(work)
    c.player = Player(c.x, c.opts.tavro, work, [path], extra_env={"XDG_RUNTIME_DIR": runtime_dir(c)})
    again = c.player
    again.main_window()
    wait_for("the file's title", lambda: again.name(again.main) == "after a crash", 10)
    wait_for("sound of the file", lambda: onset(again.samples()), 20)
    start_again(c, "third")
    check(again.proc.poll() is None, "the player ended")


def cpu_ns(pid):
    """Nanoseconds on a CPU so far of every thread of `pid`."""
    total = 0
    for stat in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            with open(stat) as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass  # a thread that ended meanwhile
    return total


def case_held_connections(c):
    """A neighbour of the same user holds 1100 connections to the player's socket, more
    than the player's 1024 descriptors: the player does not spin, and a start with a file
    afterwards either has it played or plays it itself; here the player takes it."""
    path = c.module("after the flood", 8, 16)
    p = start_first(c)
    resource.prlimit(p.proc.pid, resource.RLIMIT_NOFILE, (1024, 1024))
    held = []
    try:
        for _ in range(1100):
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            s.settimeout(1.0)
            try:
                s.connect(sockets(c)[0])
            except OSError:
                s.close()
                break
            held.append(s)
        log(f"{len(held)} connections held")
        check(len(held) > 1024, f"only {len(held)} connections could be made")
        time.sleep(1.0)
        before, started = cpu_ns(p.proc.pid), time.monotonic()
        time.sleep(2.0)
        share = (cpu_ns(p.proc.pid) - before) / 1e9 / (time.monotonic() - started)
        log(f"the player used {share * 100:.1f} % of a core while the connections were held")
        check(share < 0.25, f"the player spins: {share * 100:.1f} % of a core")
        start_again(c, "second", path)
        wait_for("the handed file's title on the first player", lambda: p.name(p.main) == "after the flood", 10)
    finally:
        for s in held:
            s.close()


def case_burst_of_starts(c):
    """Twenty starts at once, each with a file, and no player yet: one player remains,
    with one window; every other start ends with status 0. Three rounds."""
    files = [c.module(f"burst {i}", 2, 16) for i in range(20)]
    c.x = Display()
    for round_ in range(3):
        runtime = own_runtime_dir(os.path.join(c.work, f"round{round_}"))
        starts = []
        try:
            for i, path in enumerate(files):
                work = os.path.join(c.work, f"round{round_}", f"start{i}")
                os.makedirs(work)
                starts.append(Player(c.x, c.opts.tavro, work, [path], extra_env={"XDG_RUNTIME_DIR": runtime}))
            wait_for("all starts but one to end", lambda: sum(q.proc.poll() is None for q in starts) <= 1, 20)
            time.sleep(1.0)  # a start that would run alone has its window up by then
            running = [q for q in starts if q.proc.poll() is None]
            log(f"round {round_}: {len(running)} player(s) running")
            check(len(running) == 1, f"round {round_}: {len(running)} players run")
            ended = [q.proc.returncode for q in starts if q.proc.poll() is not None]
            check(all(rc == 0 for rc in ended), f"round {round_}: starts ended with {ended}")
            player = running[0]
            player.main_window()
            check(len(player.windows()) == 1, f"round {round_}: windows {player.windows()}")
        finally:
            for q in starts:
                q.close()


def case_start_after_quit(c):
    """A start with a file just after "Salir": the ending player ends, and the start runs
    its own player, which plays the file."""
    path = c.module("after salir", 8, 16)
    for delay in (0.0, 0.3, 0.8):
        work = os.path.join(c.work, f"after{delay}")
        runtime = own_runtime_dir(work)
        if c.x is None:
            c.x = Display()
        first = Player(c.x, c.opts.tavro, os.path.join(work, "first"), [], extra_env={"XDG_RUNTIME_DIR": runtime})
        second = None
        try:
            first.main_window()
            wait_for("the player's socket", lambda: sockets(c, runtime), 10)
            first.menu_command("Up")  # the last item: Salir
            time.sleep(delay)
            second = Player(c.x, c.opts.tavro, os.path.join(work, "second"), [path],
                            extra_env={"XDG_RUNTIME_DIR": runtime})
            wait_for("the first player to end", lambda: first.proc.poll() is not None, 10)
            check(first.proc.returncode == 0, f"the first player ended with {first.proc.returncode}")
            second.main_window()
            wait_for("the file's title on the new player", lambda: second.name(second.main) == "after salir", 10)
            check(second.proc.poll() is None, "the new player ended")
            log(f"{delay:.1f} s after Salir: the new start plays its own file")
        finally:
            for q in (first, second):
                if q:
                    q.close()


# --- the session bus ---------------------------------------------------------------------

class Bus:
    """A private session bus and a gdbus client on it."""

    def __init__(self, work):
        self.log_path = os.path.join(work, "dbus.log")
        self.proc = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                                     stdout=subprocess.PIPE, stderr=open(self.log_path, "wb"), text=True)
        self.address = self.proc.stdout.readline().strip()
        check(self.address, "dbus-daemon gave no address")
        self.monitor_path = os.path.join(work, "monitor.log")
        self.monitor = None

    def gdbus(self, *args, check_rc=True):
        res = subprocess.run(["gdbus", *args[:1], "--address", self.address, *args[1:]], capture_output=True,
                             text=True, timeout=10)
        if check_rc and res.returncode != 0:
            raise Failure(f"gdbus {' '.join(args)}: {res.stderr.strip()}")
        return res

    def call(self, method, *args, check_rc=True):
        return self.gdbus("call", "--dest", SERVICE, "--object-path", OBJECT, "--method", method, "--", *args,
                          check_rc=check_rc)

    def get(self, interface, name):
        out = self.call("org.freedesktop.DBus.Properties.Get", interface, name).stdout.strip()
        m = re.fullmatch(r"\(<(.*)>,\)", out, re.S)
        check(m, f"unexpected answer to Get {name}: {out}")
        return m.group(1)

    def set(self, name, value):
        self.call("org.freedesktop.DBus.Properties.Set", TRANSPORT, name, value)

    def has_service(self):
        out = self.gdbus("call", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                         "--method", "org.freedesktop.DBus.NameHasOwner", SERVICE).stdout
        return "true" in out

    def watch(self):
        self.monitor = subprocess.Popen(["gdbus", "monitor", "--address", self.address, "--dest", SERVICE],
                                        stdout=open(self.monitor_path, "w"), stderr=subprocess.STDOUT)
        time.sleep(0.3)  # until the monitor's match rules are in

    def heard(self):
        with open(self.monitor_path) as f:
            return f.read()

    def close(self):
        for proc in (self.monitor, self.proc):
            if proc and proc.poll() is None:
                proc.terminate()
                proc.wait(5)


def int64(text):
    m = re.fullmatch(r"(?:int64 )?(-?\d+)", text)
    check(m, f"not an int64: {text}")
    return int(m.group(1))


def metadata(bus):
    text = bus.get(TRANSPORT, "Metadata")
    entries = dict(re.findall(r"'([^']+)': <([^>]*)>", text))
    return {k: v.strip("'") if not v.startswith(("int64", "objectpath")) else v for k, v in entries.items()}


def case_media_player(c):
    """The media-player service: every method and property through gdbus while the real
    layer plays, and the announcements of what changed."""
    module = c.module("bus tune", 16, 8)  # 16 orders of about one second
    wav = os.path.join(c.music, "ramp.wav")
    c.tool("ramp", wav, 12)  # 48000 Hz mono: 96000 bytes a second
    bus = Bus(c.work)
    try:
        p = c.start(module, extra_env={"DBUS_SESSION_BUS_ADDRESS": bus.address})
        p.main_window()
        wait_for("the service on the bus", bus.has_service, 10)
        bus.watch()
        wait_for("sound in the capture", lambda: onset(p.samples()), 20)

        for name, value in [("Identity", "'Tavro'"), ("DesktopEntry", "'org.tavro.Tavro'"), ("CanQuit", "true"),
                            ("CanRaise", "true"), ("HasTrackList", "false"), ("SupportedUriSchemes", "['file']")]:
            got = bus.get(ROOT, name)
            check(got == value, f"{name} is {got}, expected {value}")
        check("'audio/x-xm'" in bus.get(ROOT, "SupportedMimeTypes"), "xm not among the MIME types")
        for name in ["CanGoNext", "CanPlay", "CanPause", "CanSeek", "CanControl"]:
            check(bus.get(TRANSPORT, name) == "true", f"{name} is not true")
        # The module is the first of its folder (before ramp.wav): nothing to step back to.
        check(bus.get(TRANSPORT, "CanGoPrevious") == "false", "CanGoPrevious at the folder's first file")
        check(bus.get(TRANSPORT, "Rate") == "1.0", "rate")

        check(bus.get(TRANSPORT, "PlaybackStatus") == "'Playing'", "not playing after the start")
        check(bus.get(TRANSPORT, "LoopStatus") == "'None'", "looping at the start")
        check(float(bus.get(TRANSPORT, "Volume")) == 1.0, "volume at the start")
        m = metadata(bus)
        log(f"metadata: {m}")
        check(m.get("xesam:title") == "bus tune", f"title {m.get('xesam:title')}")
        check(m.get("xesam:url") == "file://" + quote(os.path.realpath(module)), f"url {m.get('xesam:url')}")
        length = int64(m.get("mpris:length", "0"))
        check(12_000_000 < length < 20_000_000, f"module length {length} us")
        track = m.get("mpris:trackid", "").replace("objectpath ", "")
        check(track.startswith("'/") or track.startswith("/"), f"track id {track}")
        track = track.strip("'")

        first = int64(bus.get(TRANSPORT, "Position"))
        time.sleep(1.5)
        later = int64(bus.get(TRANSPORT, "Position"))
        check(later > first, f"the position does not move: {first} then {later}")

        bus.call(f"{TRANSPORT}.Pause")
        check(bus.get(TRANSPORT, "PlaybackStatus") == "'Paused'", "Pause")
        bus.call(f"{TRANSPORT}.PlayPause")
        check(bus.get(TRANSPORT, "PlaybackStatus") == "'Playing'", "PlayPause from Paused")
        bus.call(f"{TRANSPORT}.PlayPause")
        check(bus.get(TRANSPORT, "PlaybackStatus") == "'Paused'", "PlayPause from Playing")
        bus.call(f"{TRANSPORT}.Play")
        check(bus.get(TRANSPORT, "PlaybackStatus") == "'Playing'", "Play")
        bus.call(f"{TRANSPORT}.Stop")
        check(bus.get(TRANSPORT, "PlaybackStatus") == "'Stopped'", "Stop")
        bus.call(f"{TRANSPORT}.Play")  # from the beginning
        check(bus.get(TRANSPORT, "PlaybackStatus") == "'Playing'", "Play after Stop")
        check(int64(bus.get(TRANSPORT, "Position")) < 2_000_000, "Play after Stop did not start again")

        bus.call(f"{TRANSPORT}.SetPosition", f"objectpath '{track}'", "8000000")
        place = int64(bus.get(TRANSPORT, "Position"))
        check(7_000_000 <= place <= 9_000_000, f"SetPosition to 8 s gave {place}")
        bus.call(f"{TRANSPORT}.Seek", "-3000000")
        back = int64(bus.get(TRANSPORT, "Position"))
        check(back < place - 2_000_000, f"Seek back 3 s went from {place} to {back}")
        bus.call(f"{TRANSPORT}.Next")
        bus.call(f"{TRANSPORT}.Previous")
        check(metadata(bus).get("xesam:title") == "bus tune", "Next or Previous changed the track")

        bus.set("Volume", "<0.5>")
        check(float(bus.get(TRANSPORT, "Volume")) == 0.5, "Volume set")
        bus.set("LoopStatus", "<'Track'>")
        check(bus.get(TRANSPORT, "LoopStatus") == "'Track'", "LoopStatus set")
        check(p.ini_value("Tavro", "Loop") == "1", "Loop=1 not saved")
        bus.set("LoopStatus", "<'None'>")
        check(p.ini_value("Tavro", "Loop") == "0", "Loop=0 not saved")

        # A stream: positions in microseconds of its own rate and channel count.
        bus.call(f"{TRANSPORT}.OpenUri", "file://" + quote(os.path.realpath(wav)))
        wait_for("the stream's title", lambda: metadata(bus).get("xesam:title") == "ramp", 10)
        length = int64(metadata(bus).get("mpris:length", "0"))
        check(abs(length - 12_000_000) < 50_000, f"stream length {length} us, expected 12 s")
        check(bus.get(TRANSPORT, "PlaybackStatus") == "'Playing'", "the opened stream does not play")
        track = metadata(bus)["mpris:trackid"].replace("objectpath ", "").strip("'")
        bus.call(f"{TRANSPORT}.SetPosition", f"objectpath '{track}'", "6000000")
        place = int64(bus.get(TRANSPORT, "Position"))
        check(6_000_000 <= place < 7_000_000, f"stream SetPosition to 6 s gave {place}")
        refused = bus.call(f"{TRANSPORT}.OpenUri", "http://example.org/a.mod", check_rc=False)
        check(refused.returncode != 0, "an http URI was taken")

        bus.call(f"{ROOT}.Raise")
        heard = bus.heard()
        for change in ["'PlaybackStatus': <'Paused'>", "'PlaybackStatus': <'Stopped'>", "'Volume': <0.5>",
                       "'LoopStatus': <'Track'>", "'xesam:title': <'ramp'>"]:
            check(change in heard, f"no announcement of {change}:\n{heard}")
        check("Seeked" in heard, "no Seeked signal")

        bus.call(f"{ROOT}.Quit")
        wait_for("the player to end", lambda: p.proc.poll() is not None, 5)
        check(p.proc.returncode == 0, f"the player ended with {p.proc.returncode}")
    finally:
        bus.close()


def case_refused_setting_over_bus(c):
    """LoopStatus set over the bus while the settings file takes no writes (a full disk,
    here a read-only file): the caller has its answer at once and the box comes after it;
    once the file takes writes again, the next write (LastDir, of a file opened over the
    bus) carries the refused Loop=0 too."""
    from tavro_faults import is_dialog
    module = c.module("refused", 8, 16)
    other = c.module("later", 8, 16)
    bus = Bus(c.work)
    try:
        p = c.start(module, ini_text="[Tavro]\nLoop=1\n", extra_env={"DBUS_SESSION_BUS_ADDRESS": bus.address})
        p.main_window()
        wait_for("the service on the bus", bus.has_service, 10)
        check(bus.get(TRANSPORT, "LoopStatus") == "'Track'", "Loop=1 not read")
        known = set(p.windows())
        os.chmod(p.ini, 0o444)
        started = time.monotonic()
        try:
            answer = subprocess.run(["gdbus", "call", "--address", bus.address, "--dest", SERVICE, "--object-path",
                                     OBJECT, "--method", "org.freedesktop.DBus.Properties.Set", "--", TRANSPORT,
                                     "LoopStatus", "<'None'>"], capture_output=True, text=True, timeout=10)
        except subprocess.TimeoutExpired:
            raise Failure("no answer to Set LoopStatus within 10 s")
        took = time.monotonic() - started
        log(f"Set LoopStatus answered in {took:.3f} s: {answer.returncode} {answer.stderr.strip()}")
        check(answer.returncode == 0, f"Set LoopStatus failed: {answer.stderr.strip()}")
        check(took < 2.0, f"Set LoopStatus took {took:.2f} s")
        box = p.find_window("the box after the answer", lambda wid: wid not in known and is_dialog(p.x, wid), 10)
        p.x.xdotool("windowfocus", "--sync", box, check_rc=False)
        p.keys("Return")
        wait_for("the box to close", lambda: box not in p.windows(), 10)
        check(bus.get(TRANSPORT, "LoopStatus") == "'None'", "the player does not show Loop off")
        check(p.ini_value("Tavro", "Loop") == "1", "the read-only file changed")
        os.chmod(p.ini, 0o644)
        bus.call(f"{TRANSPORT}.OpenUri", "file://" + quote(os.path.realpath(other)))
        wait_for("the file opened over the bus", lambda: metadata(bus).get("xesam:title") == "later", 10)
        check(p.ini_value("Tavro", "Loop") == "0", f"Loop={p.ini_value('Tavro', 'Loop')} after the next write")
    finally:
        bus.close()


CASES = {name[len("case_"):]: fn for name, fn in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    sys.exit(main(CASES, __doc__))
