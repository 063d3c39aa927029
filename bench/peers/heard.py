#!/usr/bin/env python3
"""How soon a command is heard: Tavro beside Audacious, on one sound server's monitor.

    python3 bench/peers/heard.py --build build-speed [--also NAME=BUILD ...] [--repeat 3]
                                 [--no-peer] [--paths face,mpris,gdbus] [--block-ms 2]
                                 [--json FILE] [--keep]

Every player plays through the one null sink of a private PulseAudio server
(tests/e2e/headless.py), one player at a time, under a private Xvfb and on a private
session bus (dbus-daemon --session). This process records the sink's monitor with
`parec` (raw s16le, 48000 Hz, stereo) and sends the commands itself, so every command
and every recorded frame are on one clock.

The clock. A reader thread notes, for every block parec hands over, the monotonic time
it arrived and how many frames had come by then. Frame n of the recording is mapped to
t0 + n / 48000, where t0 is the least of (arrival time - frames so far / 48000) over
the whole recording: the block that came with the least delay fixes the line, the
monitor's stream time and the wall clock run at the same rate (the null sink is timed
by the system clock). A frame is "heard" when the monitor gives it out. parec asks
for 2 ms blocks, which makes the null sink render 2 ms at a time: the block, printed
with the results, is the resolution of every figure.

The sound. The script writes three wav files (48000 Hz, 16-bit stereo) whose every
frame tells which frame of which file it is: the left and right samples are two 10-bit
digits, each on a grid of 64 (a 20-bit code; a.wav holds codes 0.., b.wav 2^19..,
c.wav 2^19 + 2^18..). So a frame of the recording at full volume names its place in
its file exactly, silence is a frame near 0 (no code is nearer 0 than 32), and a
change of volume shows against the frames that had to follow.

One session per player and path: the player is started with a.wav b.wav c.wav (Tavro
plays files chosen together one after another; Audacious makes them its playlist),
and once a.wav is heard, these commands are sent, each after a random wait of up to
250 ms (the same waits for every player in a run, new ones in the next: a player that
changes its sound only at the boundaries of its own buffers is caught at every point of
them, not at one point a fixed schedule would fall on) and time-stamped just before it
leaves this process:
  - Pause: time to the first of 48 silent frames;
  - Play: time to the first sound, and whether it is the frame after the last one
    heard (frames lost are counted as +, frames played twice as -). A stream corked on
    the server has the data the sink rendered ahead taken back, and the monitor can
    show some of it before the pause and again after: Audacious's count scatters within
    one block either way, and the scatter grows with --block-ms;
  - volume 100 -> 50: time to the first frame whose gain against what had to follow is
    off by more than 10 % (the settled gain is shown too); the volume is put back;
  - seek to 1.6 s before a.wav's end: time to the first frame of the new place;
  - a.wav ends by itself: the seam, the frames of silence between its last frame and
    b.wav's first (and any frames of either lost), against the files back to back;
  - Next, while b.wav plays: time to c.wav's first frame.
The paths: "face" clicks Tavro's face with xdotool (the face widened with a double-click
on its strip; the button is pressed first, and the command is the release, for the
volume slot and the position bar the press: the moments they act); "mpris" is a D-Bus
client in this process on one connection (org.mpris.MediaPlayer2.tavro and
org.mpris.MediaPlayer2.audacious: Pause, Play, the Volume property, SetPosition, Next),
the time taken from the message's sending; "gdbus" is one `gdbus call` process per
command, as desktop tools send them, timed from its spawn. Beside each command its own
round trip is noted (the reply to the D-Bus call, or the xdotool or gdbus process's
run), and each Tavro mpris session also times bare calls (Introspect, Peer.Ping,
Properties.Get) and a gdbus call to the bus itself, which splits the gdbus path's time
between the process, the introspection gdbus makes before every call and the player.

Sessions are repeated (--repeat), the players taking turns so the noise of a shared
machine falls on all; the table gives the median and the range per change and path,
Tavro's build, the --also builds (NAME=BUILD, started the same way) and Audacious side
by side. Targets for the --build one, face and mpris paths (exit status 2 when one is
missed): pause -> silence <= 20 ms, play -> sound <= 20 ms at the exact next frame,
volume <= 30 ms, seek <= 30 ms, Next <= 50 ms, no silence and no frame lost at the seam.
The gdbus path carries gdbus's own start-up and is shown, not checked.

The --build folder is configured (Release, Ninja) when missing and brought up to date;
the --also ones are used as they are. Debian's audacious, pulseaudio, pulseaudio-utils,
xvfb, xdotool, dbus and libglib2.0-bin are installed through apt-get (sudo when not
root) when missing. Audacious runs headless (-H) with a home of its own, its PulseAudio
output and its MPRIS 2 plugin enabled. Python 3 standard library only.
"""

import argparse
import array
import json
import os
import random
import shutil
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import wave

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
from headless import Failure, PulseServer, Xvfb, exit_on_signals, spawn, stop, wait_for  # noqa: E402 (the path above first)

PACKAGES = ["audacious", "pulseaudio", "pulseaudio-utils", "xvfb", "xdotool", "dbus", "libglib2.0-bin"]
RATE = 48000
BLOCK_MS = 2                      # what parec asks of the monitor (--block-ms)
SILENT = 4                        # |sample| at most this is silence (no code is nearer 0 than 32)
SILENT_RUN = 48                   # frames of silence that make a pause heard
GRID = 64                         # the code's digits are on a grid of 64
A_BASE, B_BASE, C_BASE = 0, 1 << 19, (1 << 19) + (1 << 18)
A_FRAMES, B_FRAMES, C_FRAMES = 8 * RATE, 4 * RATE, 4 * RATE
SEEK_BEFORE_END = 1.6             # seconds of a.wav left after the seek
PHASE_S = 0.25                    # a random wait of up to this before each command

# The face (player/logic/face_layout.h), in window coordinates.
COMPACT_W, WIDE_W, FACE_H = 32, 136, 58
STRIP_POINT = (10, 20)
PLAY_POINT = (45, 14)             # kPlayButton {34, 3, 23, 23}
PAUSE_POINT = (70, 14)            # kPauseButton {59, 3, 23, 23}
NEXT_POINT = (127, 8)             # kSplitButton {109, 3, 24, 23}: on or above its diagonal
VOLUME_50_POINT = (26, 28)        # kVolumeSlot {25, 4, 4, 50}: volume = 100 - 2 * (y - 3)
BAR = (34, 99, 47)                # kPositionBar {34, 40, 99, 15}: left, span, a row of it

MPRIS_PATH = "/org/mpris/MediaPlayer2"
PLAYER_IFACE = "org.mpris.MediaPlayer2.Player"
TAVRO_NAME = "org.mpris.MediaPlayer2.tavro"
AUDACIOUS_NAME = "org.mpris.MediaPlayer2.audacious"

# (key, label, target in ms or None)
CHANGES = [("start", "start -> sound", None), ("pause", "Pause -> silence", 20.0), ("play", "Play -> sound", 20.0),
           ("resume", "  frames lost(+)/repeated(-)", None), ("volume", "volume 100 -> 50", 30.0),
           ("gain", "  gain heard", None), ("seek", "seek -> new place", 30.0),
           ("next", "Next -> next file", 50.0), ("seam", "seam: frames of silence", None),
           ("seam_lost", "  frames lost at the seam", None)]
ROUND_TRIPS = [("rt_pause", "Pause"), ("rt_play", "Play"), ("rt_volume", "volume"), ("rt_seek", "seek"),
               ("rt_next", "Next")]
CHECKED_PATHS = ("face", "mpris")


def log(*parts):
    print(time.strftime("%H:%M:%S"), *parts, file=sys.stderr, flush=True)


# --- packages, builds, files ------------------------------------------------------------

def installed(package):
    res = subprocess.run(["dpkg-query", "-W", "-f=${Status}", package], capture_output=True, text=True)
    return res.returncode == 0 and "install ok installed" in res.stdout


def ensure_packages(packages):
    missing = [p for p in packages if not installed(p)]
    if not missing:
        return
    log("installing", " ".join(missing))
    as_root = (["sudo"] if os.geteuid() != 0 else []) + ["env", "DEBIAN_FRONTEND=noninteractive"]
    for cmd in (["apt-get", "update", "-q"], ["apt-get", "install", "-y", "-q", "--no-install-recommends"] + missing):
        res = subprocess.run(as_root + cmd, stdin=subprocess.DEVNULL, capture_output=True, text=True)
        if res.returncode != 0:
            raise Failure(f"{' '.join(cmd)} failed:\n{(res.stdout + res.stderr)[-3000:]}")


def run_quiet(cmd, timeout):
    res = subprocess.run(cmd, capture_output=True, text=True, timeout=timeout)
    if res.returncode != 0:
        raise Failure(f"{' '.join(cmd)} failed:\n{(res.stdout + res.stderr)[-3000:]}")


def program_of(build, make=False):
    build = build if os.path.isabs(build) else os.path.join(REPO, build)
    exe = os.path.join(build, "app", "tavro")
    if make:
        if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
            log("configuring", build)
            run_quiet(["cmake", "-S", REPO, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                       "-DTAVRO_TESTS=OFF"], 600)
        log("building", exe)
        run_quiet(["nice", "cmake", "--build", build, "--target", "tavro"], 1800)
    if not os.access(exe, os.X_OK):
        raise Failure(f"no program at {exe}: build it first")
    return exe


def sample_of(digit):
    return (digit - 512) * GRID + GRID // 2


def digit_of(value):
    """The digit a sample carries, or None when it is off the grid."""
    d, off = divmod(value + 512 * GRID, GRID)
    return d if abs(off - GRID // 2) <= 8 and 0 <= d < 1024 else None


def code_frame(code):
    return sample_of(code >> 10), sample_of(code & 1023)


def write_code_wav(path, base, frames):
    samples = array.array("h")
    for code in range(base, base + frames):
        samples.extend(code_frame(code))
    if sys.byteorder != "little":
        samples.byteswap()
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(samples.tobytes())


def file_of(code):
    if code is None:
        return None
    return "a" if code < B_BASE else "b" if code < C_BASE else "c"


# --- the monitor -------------------------------------------------------------------------

class Monitor:
    """parec on the null sink's monitor, read by a thread that notes when each block came."""

    def __init__(self, pulse, log_path):
        env = dict(os.environ, **pulse.client_env())
        self.log = open(log_path, "wb")
        self.proc = spawn(
            ["parec", "--device=null.monitor", "--raw", "--format=s16le", f"--rate={RATE}", "--channels=2",
             f"--latency-msec={BLOCK_MS}", "--client-name=heard"],
            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=self.log)
        self.data = bytearray()
        self.lock = threading.Lock()
        self.t0 = None
        self.blocks = []
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        fd = self.proc.stdout.fileno()
        while True:
            chunk = os.read(fd, 1 << 16)
            now = time.monotonic()
            if not chunk:
                return
            with self.lock:
                self.data += chunk
                frames = len(self.data) // 4
                self.blocks.append(len(chunk) // 4)
                start = now - frames / RATE
                if self.t0 is None or start < self.t0:
                    self.t0 = start

    def frames(self):
        with self.lock:
            return len(self.data) // 4

    def samples(self, first, count):
        """Interleaved samples of frames first .. first + count - 1 (those there are)."""
        first = max(first, 0)
        with self.lock:
            raw = bytes(self.data[first * 4:(first + count) * 4])
        out = array.array("h")
        out.frombytes(raw[:len(raw) // 2 * 2])
        if sys.byteorder != "little":
            out.byteswap()
        return out

    def frame_at(self, t):
        return int(round((t - self.t0) * RATE))

    def time_of(self, frame):
        return self.t0 + frame / RATE

    def last_code(self):
        n = self.frames()
        s = self.samples(n - 1, 1)
        return decode(s[0], s[1]) if len(s) == 2 else None

    def block_ms(self):
        with self.lock:
            blocks = self.blocks[len(self.blocks) // 4:] or self.blocks
        return statistics.median(blocks) * 1000 / RATE if blocks else None

    def close(self):
        stop(self.proc)
        self.thread.join(5)
        self.log.close()


def decode(left, right):
    hi, lo = digit_of(left), digit_of(right)
    return None if hi is None or lo is None else (hi << 10) | lo


def silent(left, right):
    return abs(left) <= SILENT and abs(right) <= SILENT


# --- what the recording tells -------------------------------------------------------------

LOOK_S = 3.0  # how far after a command a change is looked for


class Heard:
    def __init__(self, mon, sent):
        self.mon = mon
        self.sent = sent
        # A block's frames arrive together: its first ones are mapped up to a block before it.
        self.start = mon.frame_at(sent) - BLOCK_MS * RATE // 1000
        self.s = mon.samples(self.start, int(LOOK_S * RATE))

    def n(self):
        return len(self.s) // 2

    def frame(self, i):
        return self.s[2 * i], self.s[2 * i + 1]

    def ms(self, i):
        return (self.mon.time_of(self.start + i) - self.sent) * 1000

    def code_before(self):
        """The code of the last frame before the search starts, and its index (-1)."""
        s = self.mon.samples(self.start - 1, 1)
        return decode(s[0], s[1]) if len(s) == 2 else None

    def onset(self):
        """The first frame that is not silent."""
        for i in range(self.n()):
            if not silent(*self.frame(i)):
                return self.ms(i)
        return None

    def pause(self):
        run = 0
        for i in range(self.n()):
            run = run + 1 if silent(*self.frame(i)) else 0
            if run == SILENT_RUN:
                first = i - SILENT_RUN + 1
                last = None
                for j in range(first - 1, -1, -1):
                    last = decode(*self.frame(j))
                    if last is not None:
                        break
                return self.ms(first), (last if last is not None else self.code_before())
        return None, None

    def play(self, last_code):
        for i in range(self.n()):
            if not silent(*self.frame(i)):
                code = decode(*self.frame(i))
                lost = None if code is None or last_code is None else code - last_code - 1
                return self.ms(i), lost
        return None, None

    def volume(self):
        """The first frame whose gain against the frames that had to follow is off by more
        than 10 %, held for 48 frames; and the gain 10 to 20 ms later."""
        code = self.code_before()
        if code is None:
            return None, None

        def gain(i):
            want = code_frame(code + 1 + i)
            got = self.frame(i)
            ratios = [g / w for g, w in zip(got, want) if abs(w) >= 4096]
            return sum(ratios) / len(ratios) if ratios else None

        held = 0
        for i in range(self.n()):
            g = gain(i)
            if g is None:
                continue
            held = held + 1 if abs(g - 1) > 0.1 else 0
            if held == SILENT_RUN:
                first = i - SILENT_RUN + 1
                later = [gain(j) for j in range(first + RATE // 100, min(first + RATE // 50, self.n()))]
                later = [x for x in later if x is not None]
                return self.ms(first), (statistics.median(later) if later else None)
        return None, None

    def jump(self):
        """The first frame of a new place: a code that does not follow the one before."""
        code = self.code_before()
        if code is None:
            return None, None
        expect = code + 1
        for i in range(self.n()):
            c = decode(*self.frame(i))
            if c is not None and c != expect:
                return self.ms(i), c
            if c is not None:
                expect = c + 1
        return None, None

    def first_of(self, name):
        for i in range(self.n()):
            if file_of(decode(*self.frame(i))) == name:
                return self.ms(i)
        return None


def seam(mon):
    """Frames of silence between a.wav's last frame heard and b.wav's first, and the frames
    of both lost: a.wav's end not heard and b.wav's start not heard."""
    total = mon.frames()
    chunk = RATE
    last_a = None
    first = 0
    while first < total:
        s = mon.samples(first, chunk)
        for i in range(len(s) // 2):
            c = decode(s[2 * i], s[2 * i + 1])
            f = file_of(c)
            if f == "a":
                last_a = (first + i, c)
            elif f == "b" and last_a is not None:
                gap = first + i - last_a[0] - 1
                lost = (A_BASE + A_FRAMES - 1 - last_a[1]) + (c - B_BASE)
                return gap, lost
        first += chunk
    return None, None


# --- a D-Bus client of its own ----------------------------------------------------------

ALIGN = {"y": 1, "b": 4, "n": 2, "q": 2, "i": 4, "u": 4, "x": 8, "t": 8, "d": 8, "h": 4, "s": 4, "o": 4,
         "g": 1, "v": 1, "a": 4, "(": 8, "{": 8}
FIXED = {"y": "B", "n": "h", "q": "H", "i": "i", "u": "I", "x": "q", "t": "Q", "d": "d", "h": "I"}


def type_end(sig, i):
    c = sig[i]
    if c == "a":
        return type_end(sig, i + 1)
    if c in "({":
        close = ")" if c == "(" else "}"
        j = i + 1
        while sig[j] != close:
            j = type_end(sig, j)
        return j + 1
    return i + 1


def split_sig(sig):
    out, i = [], 0
    while i < len(sig):
        j = type_end(sig, i)
        out.append(sig[i:j])
        i = j
    return out


class Writer:
    def __init__(self):
        self.b = bytearray()

    def align(self, n):
        self.b += b"\0" * (-len(self.b) % n)

    def put(self, t, v):
        c = t[0]
        self.align(ALIGN[c])
        if c in FIXED:
            self.b += struct.pack("<" + FIXED[c], v)
        elif c == "b":
            self.b += struct.pack("<I", 1 if v else 0)
        elif c in "so":
            data = v.encode()
            self.b += struct.pack("<I", len(data)) + data + b"\0"
        elif c == "g":
            self.b += bytes([len(v)]) + v.encode() + b"\0"
        elif c == "v":
            self.put("g", v[0])
            self.put(v[0], v[1])
        elif c == "a":
            at = len(self.b)
            self.b += b"\0\0\0\0"
            self.align(ALIGN[t[1]])
            start = len(self.b)
            items = v.items() if t[1] == "{" else v
            for item in items:
                self.put(t[1:], item)
            struct.pack_into("<I", self.b, at, len(self.b) - start)
        elif c in "({":
            for sub, value in zip(split_sig(t[1:-1]), v):
                self.put(sub, value)
        else:
            raise ValueError(t)


class Reader:
    def __init__(self, data, pos=0):
        self.b, self.p = data, pos

    def get(self, t):
        c = t[0]
        self.p += -self.p % ALIGN[c]
        if c in FIXED:
            fmt = "<" + FIXED[c]
            v = struct.unpack_from(fmt, self.b, self.p)[0]
            self.p += struct.calcsize(fmt)
            return v
        if c == "b":
            return self.get("u") != 0
        if c in "so":
            n = self.get("u")
            v = self.b[self.p:self.p + n].decode(errors="replace")
            self.p += n + 1
            return v
        if c == "g":
            n = self.b[self.p]
            v = self.b[self.p + 1:self.p + 1 + n].decode()
            self.p += n + 2
            return v
        if c == "v":
            sig = self.get("g")
            return self.get(sig)
        if c == "a":
            n = self.get("u")
            self.p += -self.p % ALIGN[t[1]]
            end = self.p + n
            items = []
            while self.p < end:
                items.append(self.get(t[1:]))
            return dict(items) if t[1] == "{" else items
        if c in "({":
            return tuple(self.get(sub) for sub in split_sig(t[1:-1]))
        raise ValueError(t)


class DBusError(Exception):
    pass


class Bus:
    """One connection to a bus: method calls and their replies, nothing else."""

    def __init__(self, address):
        self.address = address
        path = None
        for part in address.split(";")[0].split(":", 1)[1].split(","):
            key, _, value = part.partition("=")
            if key == "path":
                path = value
            elif key == "abstract":
                path = "\0" + value
        if path is None:
            raise Failure(f"cannot reach the bus at {address}")
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.sock.sendall(b"\0AUTH EXTERNAL " + str(os.getuid()).encode().hex().encode() + b"\r\n")
        line = self._line()
        if not line.startswith(b"OK"):
            raise Failure(f"the bus refused: {line!r}")
        self.sock.sendall(b"BEGIN\r\n")
        self.buf = b""
        self.serial = 0
        self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello")

    def _line(self):
        out = b""
        while not out.endswith(b"\r\n"):
            chunk = self.sock.recv(1)
            if not chunk:
                raise Failure("the bus closed the connection")
            out += chunk
        return out

    def send(self, dest, path, iface, member, sig="", *args):
        """Sends a call; gives its serial and the moment it left."""
        self.serial += 1
        body = Writer()
        for t, a in zip(split_sig(sig), args):
            body.put(t, a)
        fields = [(1, ("o", path)), (3, ("s", member)), (6, ("s", dest))]
        if iface:
            fields.append((2, ("s", iface)))
        if sig:
            fields.append((8, ("g", sig)))
        head = Writer()
        head.b += b"l\x01\x00\x01"
        head.put("u", len(body.b))
        head.put("u", self.serial)
        head.put("a(yv)", fields)
        head.align(8)
        message = bytes(head.b + body.b)
        sent = time.monotonic()
        self.sock.sendall(message)
        return self.serial, sent

    def reply(self, serial, timeout=10):
        """The reply's values to call `serial` (other messages are dropped)."""
        self.sock.settimeout(timeout)
        while True:
            while len(self.buf) < 16 or len(self.buf) < self._length():
                chunk = self.sock.recv(65536)
                if not chunk:
                    raise Failure("the bus closed the connection")
                self.buf += chunk
            n = self._length()
            message, self.buf = self.buf[:n], self.buf[n:]
            kind = message[1]
            fields = dict(Reader(message, 12).get("a(yv)"))
            if fields.get(5) != serial or kind not in (2, 3):
                continue
            head = 16 + struct.unpack_from("<I", message, 12)[0]
            head += -head % 8
            body = Reader(message, head)
            values = [body.get(t) for t in split_sig(fields.get(8, ""))]
            if kind == 3:
                raise DBusError(f"{fields.get(4)}: {values[0] if values else ''}")
            return values

    def _length(self):
        body, fields = struct.unpack_from("<I", self.buf, 4)[0], struct.unpack_from("<I", self.buf, 12)[0]
        head = 16 + fields
        return head + (-head % 8) + body

    def call(self, dest, path, iface, member, sig="", *args):
        serial, _ = self.send(dest, path, iface, member, sig, *args)
        return self.reply(serial)

    def timed(self, dest, path, iface, member, sig="", *args):
        """Sends a call and waits for its reply: the moment it left and the round trip (ms)."""
        serial, sent = self.send(dest, path, iface, member, sig, *args)
        self.reply(serial)
        return sent, (time.monotonic() - sent) * 1000

    def has_owner(self, name):
        return self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "NameHasOwner", "s", name)[0]

    def close(self):
        self.sock.close()


def gdbus_args(address, dest, member, *args):
    return ["gdbus", "call", "--address", address, "--dest", dest, "--object-path", MPRIS_PATH,
            "--method", member, *args]


def timed_process(cmd, env=None):
    """Runs a command: the moment it was spawned and its whole run (ms)."""
    sent = time.monotonic()
    res = subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=30)
    took = (time.monotonic() - sent) * 1000
    if res.returncode != 0:
        raise Failure(f"{' '.join(cmd)}: {res.stderr.strip()}")
    return sent, took


# --- the players --------------------------------------------------------------------------

def clean_env(**extra):
    env = {k: v for k, v in os.environ.items() if k not in (
        "DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER", "SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "DISPLAY",
        "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR")}
    env.update(extra)
    return env


class Player:
    """What a session asks of a player: the MPRIS name, the track id for SetPosition, and
    the commands by path."""

    name = None
    service = None

    def __init__(self, ctx, path):
        self.ctx, self.path = ctx, path
        self.proc = None
        self.log = None

    def check(self):
        if self.proc.poll() is not None:
            raise Failure(f"{self.label} ended with {self.proc.returncode}; see {self.log.name}")

    def wait_service(self):
        wait_for(f"{self.service} on the bus", lambda: self.check() or self.ctx.bus.has_owner(self.service), 30)

    def mpris(self, member, sig="", *args, iface=PLAYER_IFACE):
        return self.ctx.bus.timed(self.service, MPRIS_PATH, iface, member, sig, *args)

    def gdbus(self, member, *args):
        return timed_process(gdbus_args(self.ctx.bus.address, self.service, member, *args))

    def set_volume(self, value):
        if self.path == "gdbus":
            return self.gdbus("org.freedesktop.DBus.Properties.Set", PLAYER_IFACE, "Volume", f"<{value!r}>")
        return self.mpris("Set", "ssv", PLAYER_IFACE, "Volume", ("d", value), iface="org.freedesktop.DBus.Properties")

    def track_id(self):
        meta = self.ctx.bus.call(self.service, MPRIS_PATH, "org.freedesktop.DBus.Properties", "Get", "ss",
                                 PLAYER_IFACE, "Metadata")[0]
        return meta.get("mpris:trackid")

    def transport(self, member):
        if self.path == "gdbus":
            return self.gdbus(PLAYER_IFACE + "." + member)
        return self.mpris(member)

    def pause(self):
        return self.transport("Pause")

    def play(self):
        return self.transport("Play")

    def next(self):
        return self.transport("Next")

    def volume_50(self):
        return self.set_volume(0.5)

    def seek(self, seconds):
        track = self.track_id()
        us = int(seconds * 1e6)
        if self.path == "gdbus":
            return self.gdbus(PLAYER_IFACE + ".SetPosition", f"objectpath '{track}'", f"int64 {us}")
        return self.mpris("SetPosition", "ox", track, us)

    def close(self):
        if self.proc is not None:
            stop(self.proc)
        if self.log:
            self.log.close()


class TavroPlayer(Player):
    service = TAVRO_NAME

    def __init__(self, ctx, path, name, exe, files):
        super().__init__(ctx, path)
        self.label = name
        folder = tempfile.mkdtemp(prefix=f"{name}-{path}-", dir=ctx.work)
        app = os.path.join(folder, "app")
        os.makedirs(app)
        self.exe = os.path.join(app, "tavro")
        shutil.copy2(exe, self.exe)
        with open(os.path.join(app, "Tavro.INI"), "w") as f:
            f.write("[Tavro]\nLoop=0\n")
        runtime = os.path.join(folder, "runtime")
        os.makedirs(runtime, mode=0o700)
        env = clean_env(HOME=ctx.pulse.home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(folder, "config"),
                        DISPLAY=ctx.x.display, QT_QPA_PLATFORM="xcb", DBUS_SESSION_BUS_ADDRESS=ctx.bus.address,
                        **ctx.pulse.client_env())
        self.log = open(os.path.join(folder, "tavro.log"), "wb")
        self.spawned = time.monotonic()  # the start's own time to sound is counted from here
        self.proc = spawn([self.exe, *files], cwd=os.path.dirname(files[0]), env=env,
                          stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        self.window = None
        if path == "face":
            self.widen()
        self.wait_service()

    def geometry(self, wid):
        out = self.ctx.x.xdotool("getwindowgeometry", "--shell", wid, check_rc=False)
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values.get("WIDTH", 0)), int(values.get("HEIGHT", 0))

    def widen(self):
        x = self.ctx.x

        def probe():
            self.check()
            out = x.xdotool("search", "--onlyvisible", "--pid", self.proc.pid, check_rc=False)
            for wid in map(int, out.split()):
                if self.geometry(wid) in ((COMPACT_W, FACE_H), (WIDE_W, FACE_H)):
                    return wid
            return None
        self.window = wait_for("Tavro's window", probe, 30)
        if self.geometry(self.window)[0] != WIDE_W:
            x.xdotool("mousemove", "--window", self.window, "--sync", *STRIP_POINT)
            x.xdotool("click", "--repeat", 2, "--delay", 120, 1)
        wait_for("the wide face", lambda: self.check() or self.geometry(self.window)[0] == WIDE_W, 10)
        x.xdotool("mousemove", "--sync", 300, 200)

    def _xdotool(self, *args):
        return timed_process(["xdotool", *map(str, args)], env=self.ctx.x.env)

    def _button(self, point):
        """Presses on `point` first; the command is the release."""
        x = self.ctx.x
        x.xdotool("mousemove", "--window", self.window, "--sync", *point)
        x.xdotool("mousedown", 1)
        result = self._xdotool("mouseup", 1)
        x.xdotool("mousemove", "--sync", 300, 200)
        return result

    def _press(self, point):
        """The slot and the bar act on the press: the command is the press."""
        x = self.ctx.x
        x.xdotool("mousemove", "--window", self.window, "--sync", *point)
        result = self._xdotool("mousedown", 1)
        time.sleep(0.05)
        x.xdotool("mouseup", 1)
        x.xdotool("mousemove", "--sync", 300, 200)
        return result

    def pause(self):
        return self._button(PAUSE_POINT) if self.path == "face" else super().pause()

    def play(self):
        return self._button(PLAY_POINT) if self.path == "face" else super().play()

    def next(self):
        return self._button(NEXT_POINT) if self.path == "face" else super().next()

    def volume_50(self):
        return self._press(VOLUME_50_POINT) if self.path == "face" else super().volume_50()

    def seek(self, seconds):
        if self.path != "face":
            return super().seek(seconds)
        left, span, row = BAR
        column = left + int(round(seconds / (A_FRAMES / RATE) * span))
        return self._press((column, row))


class AudaciousPlayer(Player):
    service = AUDACIOUS_NAME
    label = "audacious"

    def __init__(self, ctx, path, files):
        super().__init__(ctx, path)
        self.env = clean_env(HOME=ctx.audacious_home, XDG_CONFIG_HOME=os.path.join(ctx.audacious_home, ".config"),
                             XDG_RUNTIME_DIR=ctx.pulse.runtime, DBUS_SESSION_BUS_ADDRESS=ctx.bus.address,
                             **ctx.pulse.client_env())
        self.log = open(os.path.join(ctx.work, f"audacious-{path}.log"), "ab")
        self.proc = spawn(["audacious", "-H", *files], env=self.env, stdin=subprocess.DEVNULL,
                          stdout=self.log, stderr=subprocess.STDOUT)
        self.wait_service()

    def close(self):
        # Asked to quit, it leaves its settings as they were.
        if self.proc is not None and self.proc.poll() is None:
            try:
                self.ctx.bus.call(self.service, MPRIS_PATH, "org.mpris.MediaPlayer2", "Quit")
                self.proc.wait(10)
            except (DBusError, Failure, subprocess.TimeoutExpired, OSError):
                pass
        super().close()


def prepare_audacious(ctx):
    """A home for Audacious with its PulseAudio output and its MPRIS 2 plugin enabled: one
    start writes the plugin registry, which is then edited."""
    home = os.path.join(ctx.work, "audacious-home")
    conf = os.path.join(home, ".config", "audacious")
    os.makedirs(conf, exist_ok=True)
    env = clean_env(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_RUNTIME_DIR=ctx.pulse.runtime,
                    DBUS_SESSION_BUS_ADDRESS=ctx.bus.address, **ctx.pulse.client_env())
    registry = os.path.join(conf, "plugin-registry")
    with open(os.path.join(ctx.work, "audacious-first.log"), "wb") as logf:
        proc = spawn(["audacious", "-H"], env=env, stdin=subprocess.DEVNULL, stdout=logf,
                     stderr=subprocess.STDOUT)
        try:
            wait_for("Audacious on the bus", lambda: ctx.bus.has_owner("org.atheme.audacious"), 30)
            ctx.bus.call("org.atheme.audacious", "/org/atheme/audacious", "org.atheme.audacious", "Quit")
            proc.wait(15)
            wait_for("Audacious's plugin registry", lambda: os.path.exists(registry), 10)
        finally:
            stop(proc)
    lines = open(registry).read().split("\n")
    current = None
    for i, line in enumerate(lines):
        head = line.split(" ", 1)
        if head[0] in ("output", "general", "effect", "input", "transport", "playlist", "visualization",
                       "iface") and len(head) == 2:
            current = os.path.basename(head[1])
        elif line.startswith("enabled ") and current:
            if current in ("mpris2.so", "pulse_audio.so"):
                lines[i] = "enabled 1"
            elif current.endswith(".so") and lines_kind(lines, i) == "output":
                lines[i] = "enabled 0"
    with open(registry, "w") as f:
        f.write("\n".join(lines))
    return home


def lines_kind(lines, i):
    for j in range(i, -1, -1):
        word = lines[j].split(" ", 1)[0]
        if word in ("output", "general", "effect", "input", "transport", "playlist", "visualization", "iface"):
            return word
    return None


# --- one session ------------------------------------------------------------------------

def session(ctx, make_player, rng):
    """One player started with the three files, the commands sent (each after a random
    wait from `rng`), what was heard."""
    mon = Monitor(ctx.pulse, os.path.join(ctx.work, "parec.log"))
    player = None
    out = {}
    try:
        wait_for("the monitor", lambda: mon.frames() > RATE // 10, 10)
        player = make_player()
        wait_for(f"{player.label} heard", lambda: player.check() or file_of(mon.last_code()) == "a", 30)
        if getattr(player, "spawned", None) is not None:
            out["start"] = Heard(mon, player.spawned).onset()
        # Full volume, said through the bus on every path (the face's slot stops at 98).
        player.ctx.bus.timed(player.service, MPRIS_PATH, "org.freedesktop.DBus.Properties", "Set", "ssv",
                             PLAYER_IFACE, "Volume", ("d", 1.0))
        time.sleep(0.5)

        time.sleep(rng.uniform(0, PHASE_S))
        sent, out["rt_pause"] = player.pause()
        time.sleep(0.5)
        out["pause"], last = Heard(mon, sent).pause()

        time.sleep(rng.uniform(0, PHASE_S))
        sent, out["rt_play"] = player.play()
        time.sleep(0.6)
        out["play"], out["resume"] = Heard(mon, sent).play(last)

        time.sleep(rng.uniform(0, PHASE_S))
        sent, out["rt_volume"] = player.volume_50()
        time.sleep(0.5)
        out["volume"], out["gain"] = Heard(mon, sent).volume()
        player.ctx.bus.timed(player.service, MPRIS_PATH, "org.freedesktop.DBus.Properties", "Set", "ssv",
                             PLAYER_IFACE, "Volume", ("d", 1.0))
        time.sleep(0.4)

        time.sleep(rng.uniform(0, PHASE_S))
        sent, out["rt_seek"] = player.seek(A_FRAMES / RATE - SEEK_BEFORE_END)
        time.sleep(0.3)
        out["seek"], landed = Heard(mon, sent).jump()
        out["seek_to"] = None if landed is None else landed / RATE
        wait_for("b.wav heard", lambda: player.check() or file_of(mon.last_code()) == "b", SEEK_BEFORE_END + 8)
        time.sleep(0.6)
        out["seam"], out["seam_lost"] = seam(mon)

        time.sleep(rng.uniform(0, PHASE_S))
        sent, out["rt_next"] = player.next()
        time.sleep(0.6)
        out["next"] = Heard(mon, sent).first_of("c")

        if isinstance(player, TavroPlayer) and player.path == "mpris":
            out.update(bare_calls(ctx, player))
        out["block_ms"] = mon.block_ms()
    finally:
        if player is not None:
            player.close()
        mon.close()
    return out


def bare_calls(ctx, player):
    """Calls that change nothing, to split the gdbus path's time."""
    def median_of(fn, times=7):
        return statistics.median(fn()[1] for _ in range(times))
    props = "org.freedesktop.DBus.Properties"
    return {
        "rt_ping": median_of(lambda: player.mpris("Ping", iface="org.freedesktop.DBus.Peer")),
        "rt_introspect": median_of(lambda: player.mpris("Introspect", iface="org.freedesktop.DBus.Introspectable")),
        "rt_get": median_of(lambda: player.mpris("Get", "ss", PLAYER_IFACE, "PlaybackStatus", iface=props)),
        "rt_gdbus_bus": median_of(lambda: timed_process(
            ["gdbus", "call", "--address", ctx.bus.address, "--dest", "org.freedesktop.DBus", "--object-path",
             "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.GetId"]), 5),
        "rt_gdbus_ping": median_of(lambda: timed_process(
            gdbus_args(ctx.bus.address, TAVRO_NAME, "org.freedesktop.DBus.Peer.Ping")), 5),
    }


# --- the report -------------------------------------------------------------------------

def fmt(values, unit=""):
    values = [v for v in values if v is not None]
    if not values:
        return "-"
    med = statistics.median(values)
    lo, hi = min(values), max(values)
    if all(float(v).is_integer() for v in values) and unit == "":
        return f"{med:g} [{lo:g}..{hi:g}]"
    return f"{med:.1f} [{lo:.1f}..{hi:.1f}]" if unit != "gain" else f"{med:.3f} [{lo:.3f}..{hi:.3f}]"


def report(results, columns, repeat, main):
    """results: {(player, path): [session dict, ...]}; columns: (player, path) in order."""
    lines = []
    say = lines.append
    blocks = [r.get("block_ms") for runs in results.values() for r in runs if r.get("block_ms")]
    say(f"Heard at the null sink's monitor; ms from the command, median [range] of {repeat} run(s); "
        f"monitor block {statistics.median(blocks):.1f} ms (the resolution: a change the server makes at "
        f"once can show up to a block early, below 0)." if blocks else "no run finished")
    heads = [f"{p}/{path}" for p, path in columns]
    width = max([24] + [len(h) + 2 for h in heads])
    say("")
    say(f"{'':32}" + "".join(f"{h:>{width}}" for h in heads))
    for key, label, target in CHANGES:
        unit = "gain" if key == "gain" else ("" if key in ("resume", "seam", "seam_lost") else "ms")
        row = f"{label + (f' (<= {target:g})' if target else ''):32}"
        for col in columns:
            runs = results.get(col, [])
            expected = len(runs)
            values = [r.get(key) for r in runs]
            cell = fmt(values, unit)
            missing = sum(v is None for v in values)
            if missing and expected:
                cell += f" ({missing} unheard)"
            row += f"{cell:>{width}}"
        say(row)
    say("")
    say("The commands' own round trips (ms: reply to the D-Bus call, or the xdotool or gdbus process's run):")
    for key, label in ROUND_TRIPS:
        row = f"  {label:30}"
        for col in columns:
            row += f"{fmt([r.get(key) for r in results.get(col, [])], 'ms'):>{width}}"
        say(row)
    bare = [("rt_ping", "Peer.Ping (in-process client)"), ("rt_get", "Properties.Get (in-process)"),
            ("rt_introspect", "Introspect (in-process)"), ("rt_gdbus_ping", "gdbus call Peer.Ping"),
            ("rt_gdbus_bus", "gdbus call to the bus itself")]
    tavro_cols = [c for c in columns if c[1] == "mpris" and c[0] != "audacious"]
    if tavro_cols:
        say("")
        say("Calls that change nothing, to Tavro (median of 7, then median [range] over the runs):")
        for key, label in bare:
            row = f"  {label:30}"
            for col in tavro_cols:
                row += f"{fmt([r.get(key) for r in results.get(col, [])], 'ms'):>{width}}"
            say(row)
    seeks = [(c, [r.get("seek_to") for r in results.get(c, [])]) for c in columns]
    say("")
    say("Seek asked: %.1f s; landed (s): " % (A_FRAMES / RATE - SEEK_BEFORE_END)
        + ", ".join(f"{p}/{path} {fmt(v, 's')}" for (p, path), v in seeks))

    failures = []
    for key, label, target in CHANGES:
        for path in CHECKED_PATHS:
            runs = results.get((main, path))
            if not runs:
                continue
            values = [r.get(key) for r in runs]
            if target is not None:
                heard = [v for v in values if v is not None]
                if len(heard) < len(values):
                    failures.append(f"{label} ({path}): not heard in {len(values) - len(heard)} run(s)")
                elif statistics.median(heard) > target:
                    failures.append(f"{label} ({path}): {statistics.median(heard):.1f} ms > {target:g} ms")
            elif key in ("resume", "seam", "seam_lost"):
                if any(v != 0 for v in values):
                    failures.append(f"{label.strip()} ({path}): {values}, not 0 in every run")
    say("")
    if failures:
        say(f"Targets missed ({main}):")
        lines.extend("  " + f for f in failures)
    else:
        say(f"Targets met ({main}).")
    return "\n".join(lines), failures


# --- main --------------------------------------------------------------------------------

class Context:
    pass


def main():
    global BLOCK_MS
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build-speed", help="build folder (relative to the repository or absolute)")
    parser.add_argument("--also", action="append", default=[], metavar="NAME=BUILD",
                        help="another build of Tavro measured in the same runs, e.g. before=build-old")
    parser.add_argument("--repeat", type=int, default=3, help="sessions per player and path (default 3)")
    parser.add_argument("--no-peer", action="store_true", help="leave Audacious out")
    parser.add_argument("--paths", default="face,mpris,gdbus", help="Tavro's paths (default face,mpris,gdbus)")
    parser.add_argument("--block-ms", type=int, default=BLOCK_MS,
                        help=f"the monitor's block, the figures' resolution (default {BLOCK_MS})")
    parser.add_argument("--json", help="write the figures there")
    parser.add_argument("--keep", action="store_true", help="keep the work folder (logs)")
    args = parser.parse_args()
    exit_on_signals()
    BLOCK_MS = args.block_ms

    ensure_packages(PACKAGES if not args.no_peer else [p for p in PACKAGES if p != "audacious"])
    tavros = {"tavro": program_of(args.build, make=True)}
    for item in args.also:
        name, _, build = item.partition("=")
        if not name or not build or name in tavros or name == "audacious":
            raise Failure(f"--also wants NAME=BUILD with a new name, not {item!r}")
        tavros[name] = program_of(build)
    paths = [p for p in args.paths.split(",") if p]

    ctx = Context()
    ctx.work = tempfile.mkdtemp(prefix="tavro-heard-")
    log("work folder", ctx.work)
    ctx.x = ctx.pulse = ctx.bus = None
    bus_proc = None
    try:
        ctx.x = Xvfb(log_path=os.path.join(ctx.work, "xvfb.log"))
        ctx.pulse = PulseServer(os.path.join(ctx.work, "pulse"))
        bus_proc = spawn(["dbus-daemon", "--session", "--nofork", "--print-address"],
                         stdout=subprocess.PIPE, stderr=open(os.path.join(ctx.work, "dbus.log"), "wb"),
                         text=True)
        address = bus_proc.stdout.readline().strip()
        if not address:
            raise Failure("dbus-daemon gave no address")
        ctx.bus = Bus(address)
        music = os.path.join(ctx.work, "music")
        os.makedirs(music)
        files = [os.path.join(music, n) for n in ("a.wav", "b.wav", "c.wav")]
        for path, base, frames in zip(files, (A_BASE, B_BASE, C_BASE), (A_FRAMES, B_FRAMES, C_FRAMES)):
            write_code_wav(path, base, frames)
        if not args.no_peer:
            ctx.audacious_home = prepare_audacious(ctx)

        columns = [(name, path) for name in tavros for path in paths]
        if not args.no_peer:
            columns += [("audacious", "mpris"), ("audacious", "gdbus")]
        results = {c: [] for c in columns}
        for r in range(args.repeat):
            order = columns[r % len(columns):] + columns[:r % len(columns)]
            for name, path in order:
                log(f"run {r + 1}/{args.repeat}: {name} through {path}")
                if name == "audacious":
                    make = lambda path=path: AudaciousPlayer(ctx, path, files)  # noqa: E731
                else:
                    make = lambda name=name, path=path: TavroPlayer(ctx, path, name, tavros[name], files)  # noqa: E731
                try:
                    # The same waits for every player in a run, new ones in the next.
                    results[(name, path)].append(session(ctx, make, random.Random(r)))
                except Failure as e:
                    log(f"  {name}/{path} failed: {e}")
                    results[(name, path)].append({})
                log("  " + ", ".join(f"{k}={v:.1f}" if isinstance(v, float) else f"{k}={v}"
                                     for k, v in results[(name, path)][-1].items()))
        text, failures = report(results, columns, args.repeat, "tavro")
        print(text)
        if args.json:
            with open(args.json, "w") as f:
                json.dump({f"{p}/{path}": runs for (p, path), runs in results.items()}, f, indent=1)
        return 2 if failures else 0
    finally:
        if ctx.bus:
            ctx.bus.close()
        stop(bus_proc)
        if ctx.pulse:
            ctx.pulse.close()
        if ctx.x:
            ctx.x.close()
        if not args.keep:
            shutil.rmtree(ctx.work, ignore_errors=True)


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as e:
        log("failed:", e)
        sys.exit(1)
