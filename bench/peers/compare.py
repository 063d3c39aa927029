#!/usr/bin/env python3
"""What Tavro costs while it plays, side by side with the command-line players people
use for the same files.

    python3 bench/peers/compare.py --build build-speed [--seconds 45] [--repeat 3] [--quick]
                                   [--also before=OTHER-BUILD ...] [--only xm,mp3] [--json FILE]

For one tracker module of each of xm, it, s3m and mod (the largest of each kind in
Debian's game-data packages), for two modules it writes itself whose one sample is that
xm rendered (xm1m of 1.4 MB, the size the memory target names, and xm10m of 10 MiB: none
of the packages' modules is over 1 MB), and for an mp3 made from the xm, the script plays the
file in real time with Tavro and with its peer (openmpt123 for a module, mpg123 for the
mp3), both at the same time, both through the same output: a PulseAudio null sink of
its own, started with a private runtime folder and stopped at the end. Tavro runs under
an Xvfb of its own with its window widened (a double-click on the level strip), so the
whole face is drawn on every 25 ms tick; its settings loop the track, and the peers
are told to repeat forever, so no one stops early. Every Tavro process has a runtime
folder of its own (XDG_RUNTIME_DIR, where its single-instance socket lives), so that
several builds on the one display each play rather than hand their track to the first.

For each player it reads, over the same stretch of wall-clock time once both are
playing (each has a sink input on the null sink):
  - CPU: the nanoseconds every thread of the process ran (the first field of
    /proc/PID/task/TID/schedstat, read every 0.2 s so that a thread that ends inside the
    stretch still counts), as CPU seconds per minute of music;
  - peak resident memory: VmHWM of /proc/PID/status just before the player is stopped
    (it covers start-up and loading too).
The table gives Tavro's figures and the peer's as ratios (Tavro / peer); a pair is
measured at once so that the noise of a shared machine falls on both alike, and every
pair is repeated (--repeat): the table shows the median of the ratios and their range.
The X server's CPU over the same stretch is shown beside Tavro's (the peers draw
nothing; with several Tavro builds on the display each is given an equal share), and
so is Tavro's split between its threads ("main" is the GUI thread, SDLAudioP2 SDL's
audio thread that mixes and renders modules, "tavro" the stream decoder).

--also NAME=BUILD adds another build of Tavro to the same runs (all play at once), so a
change is measured before and after side by side; the targets are checked for the
--build one. --serial plays the players one after the other instead.

Time to sound. Tavro is started again with each file on its command line and SDL's
disk driver writing the output to a file (SDL_AUDIODRIVER=disk, SDL_DISKAUDIOFILE).
The driver writes block after block in real time, so the script polls the file's size
every millisecond from just before the process is spawned and notes when each size
was first seen. The first audible frame of the capture (|L| + |R| above a small
threshold) is found, and so is the first audible frame of the same track rendered by
the reference decoder (openmpt123 or mpg123 writing a file). The player's time to sound
is the moment the block holding the track's first frame was written (the capture's
audible frame minus the track's own lead-in of silence), measured from the spawn. The
disk driver adds no device buffer: a sound card adds its own latency on top.

The tick alone. In the same runs a bare window of the face's size whose precise 25 ms
timer does nothing (bench/peers/tick_floor, built by the script) runs on the display:
what waking the GUI thread 40 times a second costs before anything is read, drawn or
sent. The report sets it beside the room each CPU target leaves over the peer's own work.

Idle. Tavro is then left alone in each of these states, a process of its own for each,
on a display of its own with a window manager (icewm): playing the xm with its face
widened (the yardstick), nothing loaded, nothing loaded with its face widened (its
caption scrolls), stopped, paused, and playing with its window minimised ("hidden");
--repeat rounds of all. For each: its CPU (% of one core, from the nanoseconds of
schedstat as above: a clock tick over a 20 s window is 0.05 % of a core, half the
target, so ticks are shown only beside it), its wake-ups per second (the times its
threads were put on a CPU, the third field of schedstat) and whether its stream on the
sound server is corked (pactl); --idle-seconds sets how long, 0 skips it.

Targets, judged on the median of the runs (exit status 2 when one is missed there; a
target that the median meets but some run misses is listed as such, with the range):
  - CPU while playing a module: at most 1.3 x openmpt123's; an mp3: at most 1.5 x mpg123's;
  - peak resident memory while playing a module of up to 1.4 MB or the mp3: at most 36 MiB;
  - a track given on the command line audible within 60 ms of the process start;
  - left alone with nothing loaded, stopped or paused: at most 0.1 % of a core and 45
    wake-ups a second; nothing loaded with the face widened: 0.1 % and 12 wake-ups a
    second; and no uncorked stream on the server in any run (bench/idle_cost.py measures
    the hidden states).

The build given by --build (build-speed by default) is configured (Release, Ninja) when
it is not there and brought up to date before the runs.

The script installs, through apt-get (with sudo when not root), only what it runs and
only when missing: openmpt123, mpg123, pulseaudio, pulseaudio-utils, xvfb, xdotool, icewm and
the game-data packages with the music. The mp3 is written through libsndfile (ctypes)
from the xm rendered by openmpt123. Python 3 standard library only.
"""

import argparse
import array
import ctypes
import ctypes.util
import itertools
import json
import math
import os
import shutil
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
from headless import Failure, PulseServer, Xvfb, exit_on_signals, spawn, stop, stop_spawned, wait_for  # noqa: E402 (the path above first)

PACKAGES = ["openmpt123", "mpg123", "pulseaudio", "pulseaudio-utils", "xvfb", "xdotool", "icewm",
            "libsndfile1"]
# Debian's game-data packages that carry module music, by the kinds they carry.
MUSIC_PACKAGES = ["pekka-kana-2-data", "pachi-data", "madbomber-data", "circuslinux-data"]
MODULE_KINDS = ["xm", "it", "s3m", "mod"]

RATE = 48000                  # Tavro's output rate; the disk capture is s16 stereo at this rate
FRAME_BYTES = 4
ONSET_THRESHOLD = 64          # |L| + |R| of a 16-bit frame that counts as sound (about -54 dBFS)
STRIP_POINT = (10, 20)        # a point of the level strip, in window coordinates
COMPACT_W, WIDE_W, FACE_H = 32, 136, 58
CLK_TCK = os.sysconf("SC_CLK_TCK")

TARGET_CPU_RATIO = 1.3
TARGET_MP3_RATIO = 1.5
TARGET_HWM_MIB = 36.0
HWM_TARGET_FILES = ("xm", "it", "s3m", "mod", "xm1m", "mp3")  # the 10 MiB module is over it by its size
TARGET_IDLE_CPU_PERCENT = 0.1
TARGET_IDLE_WAKEUPS = 45.0
TARGET_SOUND_MS = 60.0


def log(*parts):
    print(time.strftime("%H:%M:%S"), *parts, file=sys.stderr, flush=True)


# --- packages and files -----------------------------------------------------------------

def installed(package):
    res = subprocess.run(["dpkg-query", "-W", "-f=${Status}", package], capture_output=True, text=True)
    return res.returncode == 0 and "install ok installed" in res.stdout


def ensure_packages(allow_install):
    missing = [p for p in PACKAGES + MUSIC_PACKAGES if not installed(p)]
    if not missing:
        return
    if not allow_install:
        raise Failure("missing Debian packages: " + " ".join(missing))
    log(f"installing {len(missing)} Debian packages:", " ".join(missing))
    as_root = (["sudo"] if os.geteuid() != 0 else []) + ["env", "DEBIAN_FRONTEND=noninteractive"]
    for cmd in (["apt-get", "update", "-q"], ["apt-get", "install", "-y", "-q", "--no-install-recommends"] + missing):
        res = subprocess.run(as_root + cmd, stdin=subprocess.DEVNULL, capture_output=True, text=True)
        if res.returncode != 0:
            raise Failure(f"{' '.join(cmd)} failed:\n{(res.stdout + res.stderr)[-3000:]}")


def find_modules():
    """The largest file of each module kind among the music packages' files."""
    listed = subprocess.run(["dpkg", "-L"] + MUSIC_PACKAGES, capture_output=True, text=True).stdout.split("\n")
    best = {}
    for path in listed:
        kind = path.rsplit(".", 1)[-1].lower() if "." in os.path.basename(path) else ""
        if kind in MODULE_KINDS and os.path.isfile(path):
            key = (os.path.getsize(path), path)
            if kind not in best or key > best[kind]:
                best[kind] = key
    missing = [k for k in MODULE_KINDS if k not in best]
    if missing:
        raise Failure("no module of kind " + ", ".join(missing) + " in " + " ".join(MUSIC_PACKAGES))
    return {k: best[k][1] for k in MODULE_KINDS}


class Sndfile:
    """The few libsndfile calls that turn a wav into an mp3."""

    SFM_READ, SFM_WRITE = 0x10, 0x20
    SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III = 0x230000, 0x0082

    class Info(ctypes.Structure):
        _fields_ = [("frames", ctypes.c_int64), ("samplerate", ctypes.c_int), ("channels", ctypes.c_int),
                    ("format", ctypes.c_int), ("sections", ctypes.c_int), ("seekable", ctypes.c_int)]

    def __init__(self):
        name = ctypes.util.find_library("sndfile") or "libsndfile.so.1"
        self.lib = ctypes.CDLL(name)
        self.lib.sf_open.restype = ctypes.c_void_p
        self.lib.sf_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(Sndfile.Info)]
        self.lib.sf_close.argtypes = [ctypes.c_void_p]
        self.lib.sf_strerror.restype = ctypes.c_char_p
        self.lib.sf_strerror.argtypes = [ctypes.c_void_p]
        for fn in (self.lib.sf_readf_short, self.lib.sf_writef_short):
            fn.restype = ctypes.c_int64
            fn.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int64]

    def to_mp3(self, wav_path, mp3_path):
        info = Sndfile.Info()
        src = self.lib.sf_open(wav_path.encode(), Sndfile.SFM_READ, ctypes.byref(info))
        if not src:
            raise Failure(f"libsndfile cannot read {wav_path}: {self.lib.sf_strerror(None).decode()}")
        out_info = Sndfile.Info(0, info.samplerate, info.channels,
                                Sndfile.SF_FORMAT_MPEG | Sndfile.SF_FORMAT_MPEG_LAYER_III, 0, 0)
        dst = self.lib.sf_open(mp3_path.encode(), Sndfile.SFM_WRITE, ctypes.byref(out_info))
        if not dst:
            self.lib.sf_close(src)
            raise Failure(f"libsndfile cannot write mp3: {self.lib.sf_strerror(None).decode()}")
        frames = 4096
        buf = (ctypes.c_short * (frames * info.channels))()
        while True:
            n = self.lib.sf_readf_short(src, buf, frames)
            if n <= 0:
                break
            self.lib.sf_writef_short(dst, buf, n)
        self.lib.sf_close(dst)
        self.lib.sf_close(src)


def wav_onset_seconds(path):
    """Seconds of silence before the first audible frame of a 16-bit stereo wav."""
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 2:
            raise Failure(f"{path}: expected 16-bit stereo")
        data = w.readframes(w.getnframes())
        rate = w.getframerate()
    frame = first_audible_frame(data)
    if frame is None:
        raise Failure(f"{path}: silent")
    return frame / rate


def first_audible_frame(data, start=0):
    """The first frame of s16le stereo `data` at or after byte `start` whose |L| + |R|
    exceeds the threshold."""
    mv = memoryview(data)[: len(data) - len(data) % FRAME_BYTES].cast("h")
    for i in range(start // 2, len(mv) - 1, 2):
        if abs(mv[i]) + abs(mv[i + 1]) > ONSET_THRESHOLD:
            return i // 2
    return None


def write_sample_module(path, title, samples, rate):
    """A FastTracker 2 module (XM 1.04) whose one instrument holds `samples` (signed 16-bit
    mono at `rate` Hz, delta-coded as the format stores them), started on the first row
    and heard once through; the pattern lasts longer than the sample, so a module that
    loops starts the sample again."""
    speed, bpm, rows = 31, 32, 64  # a row of 2.4 s: 155 s per pattern
    head = bytearray(b"Extended Module: " + title.encode()[:20].ljust(20, b" ") + b"\x1a" +
                     b"FastTracker v2.00   " + struct.pack("<HI", 0x0104, 276))
    head += struct.pack("<8H", 1, 0, 4, 1, 1, 1, speed, bpm) + bytes(256)
    cells = bytearray([0x80 | 0x01 | 0x02, 49, 1]) + bytes([0x80]) * (4 * rows - 1)  # C-4, instrument 1
    pattern = struct.pack("<IBHH", 9, 0, rows, len(cells)) + cells
    instrument = bytearray(struct.pack("<I", 263) + b"sample".ljust(22, b"\0") + struct.pack("<BHI", 0, 1, 40))
    instrument += bytes(263 - len(instrument))
    # The sample plays at its own rate on C-4 (8363 Hz): relative note and finetune say how far.
    semitones = 12 * math.log2(rate / 8363.0)
    relative = int(semitones)
    finetune = int(round((semitones - relative) * 128))
    header = struct.pack("<IIIBbBBbB", 2 * len(samples), 0, 0, 64, finetune, 0x10, 128, relative, 0)
    header += b"sample".ljust(22, b"\0")
    deltas = array.array("H", ((b - a) & 0xFFFF for a, b in zip(itertools.chain((0,), samples), samples)))
    if sys.byteorder != "little":
        deltas.byteswap()
    with open(path, "wb") as f:
        f.write(head + pattern + instrument + header)
        f.write(deltas.tobytes())


def generated_modules(work, source_module):
    """Modules of over 1 MB and of 10 MB, their sample music: `source_module` rendered by
    openmpt123 (the left channel), as long as each size needs."""
    gen = os.path.join(work, "out", "gen")
    os.makedirs(gen, exist_ok=True)
    sizes = {"xm1m": 1_400_000, "xm10m": 10 * 1024 * 1024}
    source = os.path.join(gen, "source.xm")
    shutil.copyfile(source_module, source)
    seconds = max(sizes.values()) / 2 / RATE + 1
    run_quiet(["openmpt123", "-q", "--render", "--force", "--no-float", "--samplerate", str(RATE), "--repeat", "-1",
               "--end-time", str(int(seconds) + 1), "--output-type", "wav", source])
    with wave.open(source + ".wav", "rb") as w:
        frames = memoryview(w.readframes(w.getnframes())).cast("h")
    left = frames[0::2]
    out = {}
    for label, size in sizes.items():
        count = (size - 2048) // 2
        if len(left) < count:
            raise Failure(f"the rendered music is too short for {label}")
        path = os.path.join(gen, f"{label}.xm")
        write_sample_module(path, label, left[:count], RATE)
        out[label] = path
        log(f"{label}: generated a module of {os.path.getsize(path) / 1e6:.2f} MB ({os.path.getsize(path) / 1048576:.2f} MiB)")
    return out


def prepare_music(work, modules, mp3_seconds):
    """Copies the modules into work/music, writes the mp3 and the references for time to
    sound; gives [(label, path, peer, lead_in_seconds)]."""
    music = os.path.join(work, "music")
    refs = os.path.join(work, "out", "ref")
    os.makedirs(music, exist_ok=True)
    os.makedirs(refs, exist_ok=True)
    tracks = []
    for kind, src in modules.items():  # the largest of each kind, then the generated ones
        dst = os.path.join(music, os.path.basename(src))
        shutil.copyfile(src, dst)
        ref = os.path.join(refs, os.path.basename(src))
        shutil.copyfile(src, ref)
        run_quiet(["openmpt123", "-q", "--render", "--force", "--no-float", "--samplerate", str(RATE),
                   "--end-time", "10", "--output-type", "wav", ref])
        tracks.append((kind, dst, "openmpt123", wav_onset_seconds(ref + ".wav")))
    # The mp3: the xm rendered at 44100 Hz (so that Tavro resamples, as it does for most
    # mp3 files), encoded by libsndfile.
    xm = os.path.join(refs, "mp3-source.xm")
    shutil.copyfile(modules["xm"], xm)
    run_quiet(["openmpt123", "-q", "--render", "--force", "--no-float", "--samplerate", "44100",
               "--end-time", str(mp3_seconds), "--output-type", "wav", xm])
    mp3 = os.path.join(music, "tune.mp3")
    Sndfile().to_mp3(xm + ".wav", mp3)
    decoded = os.path.join(refs, "tune.mp3.wav")
    run_quiet(["mpg123", "-q", "-w", decoded, mp3])
    tracks.append(("mp3", mp3, "mpg123", wav_onset_seconds(decoded)))
    return tracks


def run_quiet(cmd, timeout=300, **kw):
    res = subprocess.run(cmd, stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout, **kw)
    if res.returncode != 0:
        raise Failure(f"{' '.join(cmd)}: {(res.stdout + res.stderr).decode(errors='replace')[-2000:]}")
    return res


# --- processes --------------------------------------------------------------------------

def thread_stats(pid):
    """{tid: (name, CPU ns, wake-ups)} of the threads of `pid` now, from
    /proc/PID/task/TID/schedstat: the nanoseconds the thread ran and the times it was put
    on a CPU ("main" is the main thread)."""
    out = {}
    base = f"/proc/{pid}/task"
    try:
        tids = os.listdir(base)
    except OSError:
        return out
    for tid in tids:
        try:
            with open(f"{base}/{tid}/schedstat") as f:
                ns, _, wakes = (int(v) for v in f.read().split()[:3])
            with open(f"{base}/{tid}/comm") as f:
                name = "main" if tid == str(pid) else f.read().strip()
        except (OSError, ValueError):
            continue  # the thread ended meanwhile
        out[int(tid)] = (name, ns, wakes)
    return out


class ThreadClock:
    """The CPU time and the wake-ups of a process's threads over a window. Each thread is
    read when the window opens and at every look(): one that starts inside the window
    counts from zero, one that ends inside it keeps what it had at the last look (so look
    often), and no thread's end takes anything out of the sum."""

    def __init__(self, pid):
        self.pid = pid
        self.first = thread_stats(pid)
        self.last = dict(self.first)
        self.ticks0 = cpu_ticks(pid)
        self.t0 = time.monotonic()
        self.elapsed = None

    def look(self):
        self.last.update(thread_stats(self.pid))

    def close(self):
        self.look()
        self.elapsed = time.monotonic() - self.t0
        self.ticks = cpu_ticks(self.pid) - self.ticks0

    def by_name(self):
        """{thread name: (CPU seconds, wake-ups)} over the window."""
        out = {}
        for tid, (name, ns, wakes) in self.last.items():
            _, ns0, wakes0 = self.first.get(tid, (name, 0, 0))
            acc = out.setdefault(name, [0.0, 0])
            acc[0] += (ns - ns0) / 1e9
            acc[1] += wakes - wakes0
        return {k: tuple(v) for k, v in out.items()}

    def cpu_seconds(self):
        return sum(cpu for cpu, _ in self.by_name().values())

    def wakeups(self):
        return sum(w for _, w in self.by_name().values())


def watch(pids, seconds, interval=0.2):
    """A ThreadClock for each of `pids` (name -> pid) over the next `seconds`."""
    clocks = {n: ThreadClock(p) for n, p in pids.items()}
    deadline = time.monotonic() + seconds
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            break
        time.sleep(min(interval, left))
        for c in clocks.values():
            c.look()
    for c in clocks.values():
        c.close()
    return clocks


def check_clock():
    """The clocks must see a thread that works and ends inside their window (a player's
    threads do when its output closes): a child whose second thread runs 0.2 s of CPU,
    sleeps 50 times, waits 0.5 s (longer than between two looks) and ends, while the main
    thread waits."""
    code = ("import threading, time\n"
            "def work():\n"
            "    end = time.thread_time() + 0.2\n"
            "    while time.thread_time() < end: pass\n"
            "    for _ in range(50): time.sleep(0.002)\n"
            "    time.sleep(0.5)\n"
            "time.sleep(0.4)\n"
            "t = threading.Thread(target=work); t.start(); t.join()\n"
            "time.sleep(5)\n")
    proc = spawn([sys.executable, "-c", code], stdin=subprocess.DEVNULL)
    try:
        time.sleep(0.1)
        c = watch({"probe": proc.pid}, 2.0)["probe"]
    finally:
        stop(proc)
    others = {k: v for k, v in c.by_name().items() if k != "main"}
    cpu, wakes = sum(v[0] for v in others.values()), sum(v[1] for v in others.values())
    if cpu < 0.18 or wakes < 50:
        raise Failure(f"the thread clocks missed a thread that ended inside their window: {cpu:.3f} s and"
                      f" {wakes} wake-ups of 0.2 s and 50")


def cpu_ticks(pid):
    """user + system clock ticks of a process (all its threads, ended ones too)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def status_kib(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    raise Failure(f"no {key} for {pid}")


def clean_env(**extra):
    """The environment of a player: no desktop session services, a private home."""
    env = {k: v for k, v in os.environ.items() if k not in ("DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER",
                                                            "SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "DISPLAY",
                                                            "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env.update(extra)
    return env


def player_env(pulse):
    """The environment of a player that plays through `pulse`, with the server's home."""
    return clean_env(XDG_RUNTIME_DIR=pulse.runtime, HOME=pulse.home, **pulse.client_env())


class Tavro:
    """The program copied into a folder of its own (its settings file lives beside it),
    started on `x` in the music folder with `track` on its command line (or none, in
    `work`)."""

    def __init__(self, exe, x, work, name, track, audio_env):
        app = os.path.join(work, "out", name)
        os.makedirs(app, exist_ok=True)
        self.exe = os.path.join(app, "tavro")
        shutil.copy2(exe, self.exe)
        with open(os.path.join(app, "Tavro.INI"), "w") as f:
            f.write("[Tavro]\nLoop=1\n")
        self.x = x
        # A runtime folder of its own (mode 0700, as mkdtemp makes it): the player's single-
        # instance socket lives there, and with one folder for all the builds on a display
        # the second would hand its track to the first and end. The sound server is not
        # looked for there: PULSE_SERVER in `audio_env` names its socket.
        self.runtime = tempfile.mkdtemp(prefix="tavro-runtime-")
        env = dict(audio_env, DISPLAY=x.display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=self.runtime)
        self.log = open(os.path.join(app, "tavro.log"), "wb")
        self.spawned = time.monotonic()
        self.proc = spawn([self.exe] + ([track] if track else []),
                          cwd=os.path.dirname(track) if track else work, env=env,
                          stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        self.window = None

    def check(self):
        if self.proc.poll() is not None:
            raise Failure(f"Tavro ended with {self.proc.returncode}; see {self.log.name}")

    def geometry(self, wid):
        out = self.x.xdotool("getwindowgeometry", "--shell", wid, check_rc=False)
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values.get("WIDTH", 0)), int(values.get("HEIGHT", 0))

    def find_face(self):
        def probe():
            self.check()
            out = self.x.xdotool("search", "--onlyvisible", "--pid", self.proc.pid, check_rc=False)
            for wid in map(int, out.split()):
                if self.geometry(wid) in ((COMPACT_W, FACE_H), (WIDE_W, FACE_H)):
                    return wid
            return None
        self.window = wait_for("Tavro's window", probe, 30)
        return self.window

    def widen(self):
        wid = self.find_face()
        if self.geometry(wid)[0] != WIDE_W:
            self.x.xdotool("mousemove", "--window", wid, "--sync", *STRIP_POINT)
            self.x.xdotool("click", "--repeat", 2, "--delay", 120, 1)
            self.x.xdotool("mousemove", "--sync", 300, 200)  # no hover hint over the face
        wait_for("the wide face", lambda: self.check() or self.geometry(wid)[0] == WIDE_W, 10)

    def click(self, point):
        self.x.xdotool("mousemove", "--window", self.window, "--sync", *point)
        self.x.xdotool("click", 1)
        self.x.xdotool("mousemove", "--sync", 300, 200)

    def close(self):
        stop(self.proc)
        self.log.close()
        shutil.rmtree(self.runtime, ignore_errors=True)


# --- measurements -----------------------------------------------------------------------

def play_set(tavros, x, pulse, work, run_name, track, peer, seconds, serial, floor_exe=None):
    """Every Tavro build of `tavros` (name -> program) and the peer playing `track`
    through the null sink, all at once (or one after the other with `serial`); gives
    their figures by name, the peer's as "peer". With `floor_exe`, the bare 25 ms tick
    (tick_floor_program) runs on the display meanwhile and is measured with them as
    "floor"."""
    results = {}

    def start_peer():
        log_file = open(os.path.join(work, "out", run_name + "-" + peer + ".log"), "wb")
        if peer == "openmpt123":
            cmd = ["openmpt123", "-q", "--batch", "--driver", "pulseaudio", "--repeat", "-1", track]
        else:
            cmd = ["mpg123", "-q", "-o", "pulse", "--loop", "-1", track]
        proc = spawn(cmd, env=player_env(pulse), cwd=os.path.dirname(track), stdin=subprocess.DEVNULL,
                     stdout=log_file, stderr=subprocess.STDOUT)
        return proc, log_file

    def start_tavro(name, exe):
        t = Tavro(exe, x, work, f"{run_name}-{name}", track, player_env(pulse))
        t.widen()
        return t

    def start_floor():
        log_file = open(os.path.join(work, "out", run_name + "-floor.log"), "wb")
        env = dict(clean_env(), DISPLAY=x.display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=pulse.runtime)
        proc = spawn([floor_exe], env=env, stdin=subprocess.DEVNULL, stdout=log_file,
                     stderr=subprocess.STDOUT)
        return proc, log_file

    def measure(procs, tavro_names):
        """CPU over the same `seconds` for every process in `procs` (name -> pid); all but
        the floor play."""
        players = {p for n, p in procs.items() if n != "floor"}
        wait_for("every player on the sink", lambda: players <= pulse.playing_pids(), 30, 0.1)
        time.sleep(1.0)  # past the first buffers
        clocks = watch({**procs, "xvfb": x.proc.pid}, seconds)
        missing = players - pulse.playing_pids()
        if missing:
            raise Failure(f"stopped playing during the measurement: pids {sorted(missing)}")
        minutes = clocks["xvfb"].elapsed / 60
        x_cpu = clocks["xvfb"].cpu_seconds() / minutes
        for n, p in procs.items():
            results[n] = {
                "cpu_s_per_min": clocks[n].cpu_seconds() / minutes,
                "hwm_mib": status_kib(p, "VmHWM") / 1024,
            }
            if n in tavro_names:
                results[n]["threads_s_per_min"] = {k: cpu / minutes for k, (cpu, _) in clocks[n].by_name().items()}
                # The X server draws for every Tavro on the display: each is given its share.
                results[n]["xvfb_cpu_s_per_min"] = x_cpu / len(tavro_names)

    running = []
    peer_proc = peer_log = floor_proc = floor_log = None
    try:
        if floor_exe:
            floor_proc, floor_log = start_floor()
        floor = {"floor": floor_proc.pid} if floor_proc else {}
        if serial:
            for name, exe in tavros.items():
                t = start_tavro(name, exe)
                running.append(t)
                measure({name: t.proc.pid}, [name])
                t.close()
                running.remove(t)
            peer_proc, peer_log = start_peer()
            measure({"peer": peer_proc.pid, **floor}, [])
        else:
            peer_proc, peer_log = start_peer()
            procs = {"peer": peer_proc.pid, **floor}
            for name, exe in tavros.items():
                t = start_tavro(name, exe)
                running.append(t)
                procs[name] = t.proc.pid
            measure(procs, list(tavros))
    finally:
        for t in running:
            t.close()
        stop(peer_proc)
        stop(floor_proc)
        for f in (peer_log, floor_log):
            if f:
                f.close()
    return results


def time_to_sound(tavro_exe, x, work, run_name, track, lead_in, pulse_env):
    """Milliseconds from the spawn of Tavro until the block holding the track's first
    frame was written by SDL's disk driver."""
    capture = os.path.join(work, "out", run_name + ".raw")
    if os.path.exists(capture):
        os.remove(capture)
    env = dict(pulse_env, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=capture)
    env.pop("PULSE_SERVER", None)
    seen = []  # (seconds since spawn, size)
    done = threading.Event()
    tavro = None

    def poll(spawned):
        last = -1
        while not done.is_set():
            try:
                size = os.stat(capture).st_size
            except OSError:
                size = -1
            if size != last:
                seen.append((time.monotonic() - spawned, size))
                last = size
            time.sleep(0.001)

    try:
        spawned = time.monotonic()
        poller = threading.Thread(target=poll, args=(spawned,))
        poller.start()
        tavro = Tavro(tavro_exe, x, work, run_name, track, env)
        spawned_late = tavro.spawned - spawned  # the poller's clock starts a little earlier
        need = int((lead_in + 1.0) * RATE) * FRAME_BYTES
        wait_for("the captured sound", lambda: tavro.check() or (seen and seen[-1][1] >= need), 20, 0.01)
    finally:
        done.set()
        if tavro:
            tavro.close()
    poller.join()
    with open(capture, "rb") as f:
        data = f.read()
    frame = first_audible_frame(data)
    if frame is None:
        raise Failure(f"{run_name}: the capture is silent")
    first_track_frame = max(frame - int(round(lead_in * RATE)), 0)
    offset = (first_track_frame + 1) * FRAME_BYTES
    written = next(t for t, size in seen if size >= offset)
    opened = next((t for t, size in seen if size >= 0), written)
    return {"ms": (written - spawned_late) * 1000, "device_open_ms": (opened - spawned_late) * 1000,
            "silence_before_ms": first_track_frame / RATE * 1000}


IDLE_STATES = ["playing", "nothing loaded", "wide, nothing loaded", "stopped", "paused", "hidden"]
# The states left alone that have targets: (% of one core, wake-ups a second). The wide
# face scrolls its caption with nothing loaded, and only its steps may wake it.
IDLE_TARGETS = {"nothing loaded": (0.1, 45.0), "wide, nothing loaded": (0.1, 12.0),
                "stopped": (0.1, 45.0), "paused": (0.1, 45.0)}
PAUSE_BUTTON, STOP_BUTTON = (70, 14), (95, 14)  # centres of the big buttons, window coordinates


def stream_state(pulse, pid):
    """The player's stream on the server: "none", "corked" or "uncorked"."""
    mine = [st for st in pulse.sink_inputs() if st["pid"] == pid]
    if not mine:
        return "none"
    return "corked" if all(st["corked"] for st in mine) else "uncorked"


def idle_set(exe, work, pulse, track, seconds, repeat):
    """Tavro left alone in each state of IDLE_STATES, one process per state and run, on a
    display of its own with a window manager (icewm, so that the window can be
    minimised), `repeat` rounds of every state: its CPU and wake-ups per second (every
    thread's, from schedstat), the same CPU from clock ticks (for comparison only) and its
    stream on the server; "playing" is the widened face playing `track`, the others'
    yardstick. Gives {state: [one dict per run]}."""
    results = {state: [] for state in IDLE_STATES}
    x = Xvfb(log_path=os.path.join(work, "out", "xvfb-idle.log"))
    wm_log = open(os.path.join(work, "out", "icewm.log"), "wb")
    wm = spawn(["icewm"], env=dict(clean_env(HOME=pulse.home), DISPLAY=x.display),
               stdin=subprocess.DEVNULL, stdout=wm_log, stderr=subprocess.STDOUT)
    try:
        time.sleep(1.0)  # the window manager takes the screen
        for rep in range(repeat):
            for state in IDLE_STATES:
                empty = state in ("nothing loaded", "wide, nothing loaded")
                name = f"idle-{rep}-" + "".join(c if c.isalnum() else "-" for c in state)
                t = Tavro(exe, x, work, name, None if empty else track, player_env(pulse))
                try:
                    t.find_face()
                    if not empty:
                        wait_for("Tavro on the sink", lambda: t.check() or t.proc.pid in pulse.playing_pids(), 30,
                                 0.1)
                    if state != "nothing loaded":
                        t.widen()
                    if state == "stopped":
                        t.click(STOP_BUTTON)
                    elif state == "paused":
                        t.click(PAUSE_BUTTON)
                    elif state == "hidden":
                        x.xdotool("windowminimize", t.window)
                        wait_for("the face minimised", lambda: t.check() or str(t.window) not in x.xdotool(
                            "search", "--onlyvisible", "--pid", t.proc.pid, check_rc=False).split(), 10)
                    time.sleep(2.0)  # past what the change set going
                    pid = t.proc.pid
                    clocks = watch({"tavro": pid, "X": x.proc.pid}, seconds)
                    t.check()
                    c, elapsed = clocks["tavro"], clocks["tavro"].elapsed
                    r = {
                        "cpu_percent": c.cpu_seconds() / elapsed * 100,
                        "cpu_ticks_percent": c.ticks / CLK_TCK / elapsed * 100,
                        "wakeups_per_s": c.wakeups() / elapsed,
                        "threads_wakeups_per_s": {k: w / elapsed for k, (_, w) in c.by_name().items()},
                        "stream": stream_state(pulse, pid),
                        "xvfb_cpu_percent": clocks["X"].cpu_seconds() / elapsed * 100,
                    }
                    results[state].append(r)
                    log(f"idle {rep + 1}/{repeat}, {state}: {r['cpu_percent']:.3f} % CPU"
                        f" ({r['cpu_ticks_percent']:.2f} % from ticks), {r['wakeups_per_s']:.1f} wake-ups/s,"
                        f" stream {r['stream']}")
                finally:
                    t.close()
    finally:
        stop(wm)
        wm_log.close()
        x.close()
    return results


# --- the report -------------------------------------------------------------------------

def spread(values):
    return statistics.median(values), min(values), max(values)


def fmt_spread(values, digits=2):
    """The median, and the range in brackets when there are several runs."""
    med, lo, hi = spread(values)
    return f"{med:.{digits}f} ({lo:.{digits}f}-{hi:.{digits}f})" if len(values) > 1 else f"{med:.{digits}f}"


class Verdicts:
    """Targets judged on the median of the runs: a miss when the median is over; when the
    median meets it but some runs do not, a target that holds only on some runs."""

    def __init__(self):
        self.missed, self.unsteady = [], []

    def judge(self, what, values, target, unit="", digits=2):
        med, lo, hi = spread(values)
        over = sum(v > target for v in values)
        text = (f"{what}: {med:.{digits}f}{unit} on the median of {len(values)} run(s),"
                f" range {lo:.{digits}f}-{hi:.{digits}f} (target {target:g}{unit})")
        if med > target:
            self.missed.append(text)
        elif over:
            self.unsteady.append(f"{text}: {over} of {len(values)} run(s) over")

    def fact(self, text):
        self.missed.append(text)


def report(tracks, tavros, plays, sounds, idle, idle_track, args):
    """The tables; gives them as text and the list of missed targets (of the first
    Tavro build, the one under test)."""
    lines = []
    say = lines.append
    main_name = next(iter(tavros))
    verdicts = Verdicts()
    played = any(plays.values())
    if played:
        say(f"Tavro against its peers: {args.seconds:g} s of each file, {args.repeat} run(s) of each set"
            f" ({'one after the other' if args.serial else 'all at once'}); medians, (range) over the runs;"
            " CPU from schedstat")
        say("")
        header = (f"{'file':5} {'build':10} {'peer':10} {'CPU s/min':>9} {'peer':>6} {'ratio':>17}   "
                  f"{'HWM MiB':>17} {'peer':>6} {'ratio':>17}   {'X s/min':>7}")
        say(header)
        say("-" * len(header))
    for label, _, peer, _ in tracks:
        runs = plays[label]
        if not runs:
            continue
        p_cpu = [r["peer"]["cpu_s_per_min"] for r in runs]
        p_hwm = [r["peer"]["hwm_mib"] for r in runs]
        for name in tavros:
            t_cpu = [r[name]["cpu_s_per_min"] for r in runs]
            t_hwm = [r[name]["hwm_mib"] for r in runs]
            x_cpu = [r[name]["xvfb_cpu_s_per_min"] for r in runs]
            cpu_ratio = [a / b if b > 0 else float("inf") for a, b in zip(t_cpu, p_cpu)]
            hwm_ratio = [a / b for a, b in zip(t_hwm, p_hwm)]
            say(f"{label:5} {name:10} {peer:10} {statistics.median(t_cpu):9.2f} {statistics.median(p_cpu):6.2f} "
                f"{fmt_spread(cpu_ratio):>17}   {fmt_spread(t_hwm, 1):>17} {statistics.median(p_hwm):6.1f} "
                f"{fmt_spread(hwm_ratio):>17}   {statistics.median(x_cpu):7.2f}")
            if name != main_name:
                continue
            target = TARGET_CPU_RATIO if peer == "openmpt123" else TARGET_MP3_RATIO
            verdicts.judge(f"{label}: CPU x {peer}", cpu_ratio, target)
            if label in HWM_TARGET_FILES:
                verdicts.judge(f"{label}: peak resident", t_hwm, TARGET_HWM_MIB, " MiB", 1)
    floors = {label: [r for r in plays[label] if "floor" in r] for label, _, _, _ in tracks}
    if any(floors.values()):
        say("")
        say("The 25 ms tick alone: a bare window of the face's size whose timer does nothing (bench/peers/tick_floor),")
        say("on the same display in the same runs; \"room\" is what the CPU target leaves beside the peer's own work,")
        say("as a fraction of it:")
        say(f"{'file':5} {'floor s/min':>11} {'peer':>6} {'floor / peer':>13} {'room':>6}")
        for label, _, peer, _ in tracks:
            runs = floors[label]
            if not runs:
                continue
            f_cpu = statistics.median(r["floor"]["cpu_s_per_min"] for r in runs)
            p_cpu = statistics.median(r["peer"]["cpu_s_per_min"] for r in runs)
            room = (TARGET_CPU_RATIO if peer == "openmpt123" else TARGET_MP3_RATIO) - 1
            say(f"{label:5} {f_cpu:11.2f} {p_cpu:6.2f} {f_cpu / p_cpu if p_cpu > 0 else float('inf'):13.2f} {room:6.2f}")
    for name in tavros if played else []:
        if name == main_name:
            say("")
            say("Tavro's CPU by thread, s/min (median over every run of every file):")
        per_thread = {}
        for runs in plays.values():
            for r in runs:
                for thread, v in r[name]["threads_s_per_min"].items():
                    per_thread.setdefault(thread, []).append(v)
        shown = [(t, statistics.median(v)) for t, v in per_thread.items() if statistics.median(v) >= 0.005]
        say(f"  {name:10} " + ", ".join(f"{t} {v:.2f}" for t, v in sorted(shown, key=lambda tv: -tv[1])))
    if any(sounds[label] for label, _, _, _ in tracks):
        say("")
        say("Time to sound with the track on the command line (SDL disk driver), ms from the spawn:")
        say(f"{'file':5} {'build':10} {'median (range)':>16} {'device open':>12} {'silence written':>16}")
        for label, _, _, _ in tracks:
            for name in tavros:
                runs = [s for s in sounds[label] if s["build"] == name]
                if not runs:
                    continue
                ms = [s["ms"] for s in runs]
                say(f"{label:5} {name:10} {fmt_spread(ms, 0):>16} "
                    f"{statistics.median(s['device_open_ms'] for s in runs):12.0f} "
                    f"{statistics.median(s['silence_before_ms'] for s in runs):16.0f}")
                if name == main_name:
                    verdicts.judge(f"{label}: audible after", ms, TARGET_SOUND_MS, " ms", 0)
    if idle:
        rounds = max(len(v) for v in idle.values())
        say("")
        say(f"Tavro left alone ({args.idle_seconds:g} s in each state, {rounds} run(s) of each, a process of its own"
            f" each, under icewm; the track: {idle_track}); medians, (range); CPU from schedstat, the median from")
        say("clock ticks beside it for comparison (one tick over the window is"
            f" {100 / CLK_TCK / args.idle_seconds:.3f} % of a core):")
        say(f"{'state':20} {'CPU %':>21} {'ticks':>6} {'wake-ups/s':>17} {'stream':>9} {'X CPU %':>8}"
            "   busiest threads (wake-ups/s)")
        for state in IDLE_STATES:
            runs = idle.get(state)
            if not runs:
                continue
            cpu = [r["cpu_percent"] for r in runs]
            wakes = [r["wakeups_per_s"] for r in runs]
            ticks = statistics.median(r["cpu_ticks_percent"] for r in runs)
            streams = {r["stream"] for r in runs}
            stream = "uncorked" if "uncorked" in streams else "/".join(sorted(streams))
            per_thread = {}
            for r in runs:
                for k, v in r["threads_wakeups_per_s"].items():
                    per_thread.setdefault(k, []).append(v)
            busy = sorted(((k, statistics.median(v)) for k, v in per_thread.items()), key=lambda kv: -kv[1])[:3]
            say(f"{state:20} {fmt_spread(cpu, 3):>21} {ticks:6.2f} {fmt_spread(wakes, 1):>17} {stream:>9}"
                f" {statistics.median(r['xvfb_cpu_percent'] for r in runs):8.3f}   "
                + ", ".join(f"{k} {v:.1f}" for k, v in busy if v >= 0.5))
            if state in IDLE_TARGETS:
                cpu_target, wake_target = IDLE_TARGETS[state]
                verdicts.judge(f"{state}: CPU", cpu, cpu_target, " %", 3)
                verdicts.judge(f"{state}: wake-ups", wakes, wake_target, "/s", 1)
                if "uncorked" in streams:
                    verdicts.fact(f"{state}: an uncorked stream on the server")
    checked = []
    if any(plays[label] for label, _, _, _ in tracks):
        if any(plays[label] for label, _, peer, _ in tracks if peer == "openmpt123"):
            checked.append(f"CPU <= {TARGET_CPU_RATIO:g} x openmpt123")
        if any(plays[label] for label, _, peer, _ in tracks if peer == "mpg123"):
            checked.append(f"CPU <= {TARGET_MP3_RATIO:g} x mpg123")
        checked.append(f"peak resident <= {TARGET_HWM_MIB:g} MiB")
    if any(sounds[label] for label, _, _, _ in tracks):
        checked.append(f"sound within {TARGET_SOUND_MS:g} ms")
    if idle:
        checked.append("left alone: " + "; ".join(f"{state} <= {c:g} % and {w:g} wake-ups/s"
                                                   for state, (c, w) in IDLE_TARGETS.items())
                       + "; no uncorked stream")
    say("")
    if verdicts.missed:
        say(f"Targets missed on the median ({main_name}):")
        for f in verdicts.missed:
            say("  " + f)
    elif checked:
        say(f"Targets met on the median ({main_name}): " + ", ".join(checked) + ".")
    if verdicts.unsteady:
        say("Met on the median but not in every run:")
        for f in verdicts.unsteady:
            say("  " + f)
    return "\n".join(lines), verdicts.missed


def program_of(build, make=False):
    """The program of a build folder; with `make`, the folder is configured (Release) when
    it is not there yet and the program built or brought up to date."""
    build = build if os.path.isabs(build) else os.path.join(REPO, build)
    exe = os.path.join(build, "app", "tavro")
    if make:
        if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
            log("configuring", build)
            run_quiet(["cmake", "-S", REPO, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                       "-DTAVRO_TESTS=OFF"], timeout=600)
        log("building", exe)
        run_quiet(["cmake", "--build", build, "--target", "tavro"], timeout=1800)
    if not os.access(exe, os.X_OK):
        raise Failure(f"no program at {exe}: build it first")
    return exe


def tick_floor_program(work):
    """The yardstick of the GUI thread's fixed cost (bench/peers/tick_floor): a bare window
    of the face's size whose 25 ms timer does nothing, configured and built in `work`."""
    build = os.path.join(work, "out", "tick-floor-build")
    if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
        run_quiet(["cmake", "-S", os.path.join(REPO, "bench", "peers", "tick_floor"), "-B", build, "-G", "Ninja",
                   "-DCMAKE_BUILD_TYPE=Release"], timeout=600)
    run_quiet(["cmake", "--build", build], timeout=600)
    return os.path.join(build, "tick_floor")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build-speed", help="build folder (relative to the repository or absolute)")
    parser.add_argument("--also", action="append", default=[], metavar="NAME=BUILD",
                        help="another build of Tavro to measure in the same runs, e.g. before=build-old")
    parser.add_argument("--seconds", type=float, default=45, help="seconds of play measured per run (default 45)")
    parser.add_argument("--repeat", type=int, default=3,
                        help="runs of each set of players and of each idle state (default 3)")
    parser.add_argument("--sound-runs", type=int, default=3, help="time-to-sound runs per file and build (default 3)")
    parser.add_argument("--quick", action="store_true", help="10 s per run, one run of each set, 2 sound runs")
    parser.add_argument("--serial", action="store_true", help="play the players one after the other")
    parser.add_argument("--only", help="comma-separated files to play (xm,it,s3m,mod,mp3,xm1m,xm10m) and idle")
    parser.add_argument("--idle-seconds", type=float, default=20,
                        help="seconds Tavro is measured in each idle state (default 20; 0: none)")
    parser.add_argument("--work", help="work folder (kept); default a temporary one under /var/tmp, removed at the end")
    parser.add_argument("--json", help="also write the raw figures to this file")
    parser.add_argument("--no-install", action="store_true", help="fail instead of installing missing packages")
    args = parser.parse_args()
    exit_on_signals()
    if args.quick:
        args.seconds, args.repeat, args.sound_runs, args.idle_seconds = 10, 1, 2, 8
    if args.repeat < 1:
        raise Failure("--repeat: at least one run")

    tavros = {"tavro": program_of(args.build, make=True)}
    for item in args.also:
        name, _, build = item.partition("=")
        if not name or not build or name in tavros or name in ("peer", "floor", "xvfb"):
            raise Failure(f"--also {item}: give NAME=BUILD with a new name")
        tavros[name] = program_of(build)
    ensure_packages(not args.no_install)
    check_clock()
    modules = find_modules()

    # Not under /tmp: Tavro's hidden file browser watches the folders above the music,
    # and a shared /tmp that other programs keep writing to would be measured with it.
    quiet = "/var/tmp" if os.access("/var/tmp", os.W_OK) else None
    work = os.path.abspath(args.work) if args.work else tempfile.mkdtemp(prefix="tavro-peers-", dir=quiet)
    os.makedirs(os.path.join(work, "out"), exist_ok=True)
    x = pulse = None
    try:
        log("work folder", work)
        wanted = args.only.split(",") if args.only else None
        if not wanted or {"xm1m", "xm10m"} & set(wanted):
            modules.update(generated_modules(work, modules["xm"]))
        all_tracks = prepare_music(work, modules, int(args.seconds + 40))
        tracks = [t for t in all_tracks if not wanted or t[0] in wanted]
        for label, path, peer, lead in tracks:
            log(f"{label}: {path} (peer {peer}, lead-in {lead * 1000:.0f} ms)")
        floor_exe = tick_floor_program(work) if tracks else None
        x = Xvfb(log_path=os.path.join(work, "out", "xvfb.log"))
        pulse = PulseServer(os.path.join(work, "out", "pulse"))
        plays = {t[0]: [] for t in tracks}
        sounds = {t[0]: [] for t in tracks}
        for rep in range(args.repeat):
            for label, path, peer, _ in tracks:
                log(f"run {rep + 1}/{args.repeat}: {label}, {', '.join(tavros)} and {peer}")
                r = play_set(tavros, x, pulse, work, f"play-{label}-{rep}", path, peer, args.seconds, args.serial,
                              floor_exe)
                log("  " + "; ".join(f"{n} {v['cpu_s_per_min']:.2f} s/min, {v['hwm_mib']:.1f} MiB"
                                     for n, v in r.items()))
                plays[label].append(r)
        for rep in range(args.sound_runs):
            for label, path, _, lead in tracks:
                for name, exe in tavros.items():
                    s = time_to_sound(exe, x, work, f"sound-{label}-{name}-{rep}", path, lead, player_env(pulse))
                    s["build"] = name
                    log(f"time to sound, {label}, {name}: {s['ms']:.0f} ms"
                        f" (device open at {s['device_open_ms']:.0f} ms)")
                    sounds[label].append(s)
        idle, idle_track = {}, None
        if args.idle_seconds > 0 and (not args.only or "idle" in args.only.split(",")):
            idle_track = next((p for label, p, _, _ in all_tracks if label == "xm"), None)
            idle = idle_set(tavros["tavro"], work, pulse, idle_track, args.idle_seconds, args.repeat)
        text, failures = report(tracks, tavros, plays, sounds, idle, os.path.basename(idle_track or "none"), args)
        print(text)
        if args.json:
            with open(args.json, "w") as f:
                json.dump({"tracks": tracks, "builds": tavros, "plays": plays, "sounds": sounds, "idle": idle}, f,
                          indent=1)
        return 2 if failures else 0
    finally:
        if pulse:
            pulse.close()
        if x:
            x.close()
        stop_spawned()
        if not args.work:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as e:
        print("compare.py:", e, file=sys.stderr)
        sys.exit(1)
