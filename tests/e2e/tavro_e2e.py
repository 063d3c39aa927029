#!/usr/bin/env python3
"""End-to-end tests of the real Tavro program.

Each case starts its own Xvfb (headless.py), copies the built program into a folder of
its own (the settings file lives beside the executable), runs it with SDL's disk audio
driver capturing the sound, drives it with xdotool and reads the screen back through
ImageMagick's `import`. Only the standard library is used.

    tavro_e2e.py CASE --tavro PATH --tool PATH --skin PATH [--keep]
"""

import argparse
import array
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import wave

from headless import Failure, Xvfb, exit_on_signals, spawn, stop_spawned, wait_for  # noqa: F401 (Failure and wait_for are used by tavro_faults too)

RATE = 48000          # the player's output rate; the capture is s16 stereo at this rate
FRAME_BYTES = 4
SCREEN_W, SCREEN_H = 1024, 768
FACE_LAYOUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "player", "logic",
                           "face_layout.h")


def read_face_layout(path=FACE_LAYOUT):
    """The numbers of the player's face layout header, read as tools/make_resources.py
    reads them: `kName = n` as an int and `kName{a, b, ...}` of plain numbers as a tuple."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    layout = {name: int(value) for name, value in re.findall(r"constexpr int (k\w+) = (\d+);", text)}
    for name, values in re.findall(r"constexpr \w+ (k\w+)\{([\d, ]+)\};", text):
        layout[name] = tuple(int(v) for v in values.split(","))
    return layout


def centre(rect):
    return (rect[0] + rect[2] // 2, rect[1] + rect[3] // 2)


LAYOUT = read_face_layout()
COMPACT_W, WIDE_W, FACE_H = LAYOUT["kCompactWidth"], LAYOUT["kFaceWidth"], LAYOUT["kFaceHeight"]
EXPANDED_H = LAYOUT["kExpandedHeight"]
# A point of the level strip, in window coordinates.
STRIP_POINT = (LAYOUT["kMeter"][0] + 7, LAYOUT["kMeter"][1] + 23)

# Face elements, in face coordinates (the centres of the big buttons).
PLAY_BUTTON = centre(LAYOUT["kPlayButton"])
STOP_BUTTON = centre(LAYOUT["kStopButton"])
# Sheet and face rectangles (left, top, width, height).
POSITION_FILL_SHEET = LAYOUT["kSheetPositionFill"]
POSITION_FACE = LAYOUT["kPositionBar"][:2]
DISPLAY_RECT = LAYOUT["kDisplayWindow"]
VOLUME_SLOT = LAYOUT["kVolumeSlot"]
# A point of the face that is no element: above the play button, right of the volume slot.
NOWHERE = (VOLUME_SLOT[0] + VOLUME_SLOT[2] + 1, LAYOUT["kPlayButton"][1] - 1)


# The exit status of a case that cannot run here (CTest's SKIP_RETURN_CODE).
SKIPPED = 77


class Skipped(Exception):
    """The case cannot run on this machine; it says why."""


def log(*parts):
    print(time.strftime("%H:%M:%S"), *parts, flush=True)


def check(condition, message):
    if not condition:
        raise Failure(message)


# --- pictures ---------------------------------------------------------------------------

class Picture:
    """An RGB picture read from a binary PPM (P6)."""

    def __init__(self, data):
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos)
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        check(fields[0] == b"P6" and fields[3] == b"255", "not an 8-bit binary PPM")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[pos + 1:pos + 1 + self.width * self.height * 3]

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def region(self, left, top, width, height):
        return tuple(self.pixel(left + x, top + y) for y in range(height) for x in range(width))

    def column(self, x, top, height):
        return tuple(self.pixel(x, top + y) for y in range(height))


def read_picture_file(path):
    out = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    return Picture(out)


# --- sound ------------------------------------------------------------------------------

def read_samples(path, first_frame=0, frames=None):
    """Interleaved s16 stereo samples of the capture file."""
    with open(path, "rb") as f:
        f.seek(first_frame * FRAME_BYTES)
        data = f.read(-1 if frames is None else frames * FRAME_BYTES)
    data = data[:len(data) - len(data) % FRAME_BYTES]
    samples = array.array("h")
    samples.frombytes(data)
    if sys.byteorder != "little":
        samples.byteswap()
    return samples


def rms(samples, first_frame, frames):
    chunk = samples[first_frame * 2:(first_frame + frames) * 2]
    if not chunk:
        return 0.0
    return (sum(s * s for s in chunk) / len(chunk)) ** 0.5


def onset(samples, start_frame=0, threshold=64):
    """The first frame at or after `start_frame` whose sound exceeds `threshold`."""
    for i in range(start_frame * 2, len(samples), 2):
        if abs(samples[i]) + abs(samples[i + 1]) > threshold:
            return i // 2
    return None


def align(capture, reference, capture_onset, reference_onset, frames=2400, search=200):
    """The capture frame that matches reference frame 0, refined around the onsets."""
    base = capture_onset - reference_onset
    best, best_err = None, None
    ref = reference[reference_onset * 2:(reference_onset + frames) * 2]
    for delta in range(-search, search + 1):
        start = (capture_onset + delta) * 2
        if start < 0 or start + len(ref) > len(capture):
            continue
        cap = capture[start:start + len(ref)]
        err = sum(abs(a - b) for a, b in zip(cap, ref))
        if best_err is None or err < best_err:
            best, best_err = base + delta, err
    check(best is not None, "capture too short to align")
    return best


def relative_error(capture, reference, capture_frame0, first_frame, frames):
    """Sum of |capture - reference| over the sum of |reference|, from reference frame
    `first_frame` for `frames` frames, with reference frame 0 at capture frame
    `capture_frame0`."""
    ref = reference[first_frame * 2:(first_frame + frames) * 2]
    start = (capture_frame0 + first_frame) * 2
    cap = capture[start:start + len(ref)]
    check(len(cap) == len(ref), "capture too short to compare")
    total = sum(abs(s) for s in ref)
    check(total > 0, "reference is silent")
    return sum(abs(a - b) for a, b in zip(cap, ref)) / total


# --- the display server and the program -------------------------------------------------

class Display(Xvfb):
    """The case's own display server, screen read back through ImageMagick's `import`."""

    def __init__(self):
        super().__init__(SCREEN_W, SCREEN_H)

    def screenshot(self):
        out = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.env, check=True,
                             capture_output=True, timeout=30).stdout
        return Picture(out)


class Heard:
    """What a listener hears from SDL's disk driver. The player opens its output only
    while something plays, and the driver starts its file afresh at every opening: the
    files are followed one after the other, with silence, at the pace of the clock, for
    the time the output stays closed."""

    POLL = 0.02  # s between looks at the file
    CLOSED = 0.2  # s without a new buffer (one comes every 85 ms): the output is closed
    HEAD = 4096  # bytes of a file's start that tell one file from the next

    def __init__(self, path):
        self.path = path
        self.heard = bytearray()
        self.offset = 0  # bytes of the current file already heard
        self.head = b""  # the first bytes of the current file
        self.quiet_since = None  # when the file last grew
        self.padded_to = 0.0  # the clock up to which silence was added
        self.lock = threading.Lock()
        self.done = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while not self.done.wait(self.POLL):
            self._look()

    def _look(self):
        try:
            size = os.path.getsize(self.path)
        except OSError:
            return
        now = time.monotonic()
        try:
            with open(self.path, "rb") as f:
                head = f.read(self.HEAD)
        except OSError:
            return
        # The output opened again: the file is shorter, or (when the last one was short)
        # begins otherwise.
        seen = min(len(head), len(self.head), self.offset)
        if size < self.offset or head[:seen] != self.head[:seen]:
            self.offset = 0
        if self.offset < self.HEAD:
            self.head = head
        size -= size % FRAME_BYTES
        with self.lock:
            if size > self.offset:
                with open(self.path, "rb") as f:
                    f.seek(self.offset)
                    data = f.read(size - self.offset)
                data = data[:len(data) - len(data) % FRAME_BYTES]
                self.heard += data
                self.offset += len(data)
                self.quiet_since = now
            elif self.quiet_since is not None and now - self.quiet_since > self.CLOSED:
                start = max(self.padded_to, self.quiet_since + self.CLOSED)
                self.heard += bytes(int((now - start) * RATE) * FRAME_BYTES)
                self.padded_to = now

    def frames(self):
        with self.lock:
            return len(self.heard) // FRAME_BYTES

    def samples(self):
        with self.lock:
            data = bytes(self.heard)
        samples = array.array("h")
        samples.frombytes(data)
        if sys.byteorder != "little":
            samples.byteswap()
        return samples

    def close(self):
        self.done.set()
        self.thread.join()


class Player:
    """The program copied into a folder of its own and started on `x`."""

    def __init__(self, x, tavro, work, args=(), cwd=None, ini_text=None, extra_env=None):
        self.x = x
        self.app_dir = os.path.join(work, "app")
        os.makedirs(self.app_dir, exist_ok=True)
        self.exe = os.path.join(self.app_dir, "tavro")
        shutil.copy2(tavro, self.exe)
        self.ini = os.path.join(self.app_dir, "Tavro.INI")
        if ini_text is not None:
            with open(self.ini, "w", encoding="utf-8") as f:
                f.write(ini_text)
        self.capture = os.path.join(work, "capture.raw")
        runtime = os.path.join(work, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        home = os.path.join(work, "home")
        os.makedirs(home, exist_ok=True)
        env = dict(x.env, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=self.capture, QT_QPA_PLATFORM="xcb",
                   XDG_RUNTIME_DIR=runtime, HOME=home)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)  # no desktop services: no tray
        env.update(extra_env or {})  # what a case needs besides
        self.log_path = os.path.join(work, "tavro.log")
        self.log_file = open(self.log_path, "wb")
        # As from a file manager or a desktop's menu: no terminal to read from.
        self.proc = spawn([self.exe, *args], cwd=cwd or work, env=env, stdin=subprocess.DEVNULL,
                          stdout=self.log_file, stderr=subprocess.STDOUT)
        self.heard = Heard(self.capture)
        self.main = None

    # Windows.
    def windows(self):
        out = self.x.xdotool("search", "--onlyvisible", "--pid", self.proc.pid, check_rc=False)
        return [int(w) for w in out.split()]

    def geometry(self, wid):
        out = self.x.xdotool("getwindowgeometry", "--shell", wid)
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def name(self, wid):
        return self.x.xdotool("getwindowname", wid, check_rc=False).rstrip("\n")

    def find_window(self, what, accept, timeout=20):
        def probe():
            self.check_running()
            for wid in self.windows():
                try:
                    if accept(wid):
                        return wid
                except Failure:
                    pass  # the window went away meanwhile
            return None
        return wait_for(what, probe, timeout)

    def main_window(self, timeout=30):
        """The face: the visible window of the program that is 32 or 136 wide and 58 or
        115 high, docked or not."""
        def is_face(wid):
            _, _, w, h = self.geometry(wid)
            return w in (COMPACT_W, WIDE_W) and h in (FACE_H, EXPANDED_H) and self.name(wid) != "Play List"
        self.main = self.find_window("the main window", is_face, timeout)
        return self.main

    def check_running(self):
        if self.proc.poll() is not None:
            raise Failure(f"the program ended with {self.proc.returncode}:\n{self.read_log()}")

    def describe(self):
        """What the running program is doing, for a failure: each thread's name, state,
        the kernel function it waits in and its system call; its windows, their size and
        whether they are mapped; the processes its threads started that are still there;
        and, when a debugger is at hand (none of the tests needs one), each thread's
        backtrace."""
        def tasks(pid):
            return sorted(os.listdir(f"/proc/{pid}/task"), key=int)

        def read(pid, tid, name):
            try:
                with open(f"/proc/{pid}/task/{tid}/{name}") as f:
                    return f.read().strip()
            except OSError:
                return "?"

        def threads(pid):
            lines = []
            for tid in tasks(pid):
                state = next((line.split(":", 1)[1].strip() for line in read(pid, tid, "status").splitlines()
                              if line.startswith("State:")), "?")
                lines.append(f"  {tid} {read(pid, tid, 'comm')!r} {state} wchan={read(pid, tid, 'wchan')} "
                             f"syscall={read(pid, tid, 'syscall').split(' ')[0]}")
            return lines

        pid = self.proc.pid
        out = [f"process {pid}:"]
        try:
            out += threads(pid)
            for wid in self.x.xdotool("search", "--pid", pid, check_rc=False).split():
                info = subprocess.run(["xwininfo", "-id", wid], env=self.x.env, capture_output=True, text=True,
                                      timeout=30).stdout
                found = dict(re.findall(r"^\s*(Width|Height|Map State):\s*(\S+)", info, re.M))
                out.append(f"window {wid} {self.name(wid)!r}: {found}")
            for tid in tasks(pid):
                for child in read(pid, tid, "children").split():
                    if child == "?":
                        continue
                    with open(f"/proc/{child}/cmdline", "rb") as c:
                        cmd = c.read().replace(b"\0", b" ").decode(errors="replace").strip()
                    out += [f"child {child} of thread {tid}: {cmd}"] + threads(child)
        except OSError as e:
            out.append(f"(could not read /proc: {e})")
        if shutil.which("gdb"):
            try:
                res = subprocess.run(["gdb", "-p", str(pid), "-batch", "-nx",
                                      "-ex", "set print frame-arguments none", "-ex", "set print address off",
                                      "-ex", "thread apply all bt 25"],
                                     capture_output=True, text=True, timeout=120)
                out += [line for line in res.stdout.splitlines() if line.startswith(("Thread ", "#"))]
            except subprocess.SubprocessError as e:
                out.append(f"(gdb: {e})")
        return "\n".join(out)

    def read_log(self):
        try:
            with open(self.log_path, "rb") as f:
                return f.read().decode(errors="replace")
        except OSError:
            return ""

    # Mouse and keys.
    def park_pointer(self):
        """Moves the pointer away from every window, so no hover or hint covers the face."""
        self.x.xdotool("mousemove", "--sync", 300, 200)

    def click(self, wid, x, y, button=1, repeat=1):
        self.x.xdotool("mousemove", "--window", wid, "--sync", x, y)
        if repeat > 1:
            self.x.xdotool("click", "--repeat", repeat, "--delay", 120, button)
        else:
            self.x.xdotool("click", button)

    def keys(self, *names):
        for name in names:
            self.x.xdotool("key", name)
            time.sleep(0.03)

    def menu_command(self, *steps):
        """Opens the popup menu on the strip with the right button and chooses an item by
        the arrow keys `steps` (no item is current when it opens)."""
        before = set(self.windows())
        self.click(self.main, *STRIP_POINT, button=3)
        self.find_window("the popup menu", lambda wid: wid not in before, 10)
        self.park_pointer()
        self.keys(*steps, "Return")

    def widen(self):
        """Double-clicks the strip and waits for the wide window; returns its geometry."""
        self.click(self.main, *STRIP_POINT, repeat=2)
        self.park_pointer()
        return wait_for("the wide window", lambda: self.geometry(self.main)[2] == WIDE_W and self.geometry(self.main),
                        10)

    # Sound.
    def captured_frames(self):
        return self.heard.frames()

    def wait_frames(self, frames, timeout=30):
        wait_for(f"{frames / RATE:.1f} s of captured sound",
                 lambda: self.check_running() or self.captured_frames() >= frames, timeout)

    def samples(self):
        return self.heard.samples()

    # Settings.
    def ini_value(self, section, key):
        try:
            with open(self.ini, encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            return None
        current = None
        for line in text.splitlines():
            line = line.strip()
            if line.startswith("[") and line.endswith("]"):
                current = line[1:-1].strip().lower()
            elif "=" in line and current == section.lower():
                k, v = line.split("=", 1)
                if k.strip().lower() == key.lower():
                    return v.strip()
        return None

    def close(self):
        self.heard.close()
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(3)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log_file.close()


# --- the cases --------------------------------------------------------------------------

class Case:
    def __init__(self, opts, work):
        self.opts = opts
        self.work = work
        self.music = os.path.join(work, "music")
        os.makedirs(self.music, exist_ok=True)
        self.x = None
        self.player = None

    def tool(self, *args):
        res = subprocess.run([self.opts.tool, *map(str, args)], capture_output=True, timeout=120)
        if res.returncode != 0:
            raise Failure(f"e2e_tool {' '.join(map(str, args))}: {res.stderr.decode(errors='replace')}")
        return res.stdout.decode().strip()

    def module(self, title, orders, rows):
        return self.tool("module", self.music, title, orders, rows)

    def reference(self, path, seconds):
        out = os.path.join(self.work, os.path.basename(path) + ".ref.raw")
        self.tool("mix", path, seconds, out)
        return read_samples(out)

    def start(self, *args, cwd=None, ini_text=None, extra_env=None):
        self.x = Display()
        log("display", self.x.display)
        self.player = Player(self.x, self.opts.tavro, self.work, args, cwd, ini_text, extra_env)
        return self.player

    def close(self):
        if self.player:
            self.player.close()
        if self.x:
            self.x.close()

    def face(self, shot=None):
        """The face as on screen: a picture and the window's left and top."""
        shot = shot or self.x.screenshot()
        left, top, _, _ = self.player.geometry(self.player.main)
        return shot, left, top


def case_module_sound(c):
    """A module named on the command line plays at once, as the layer mixes it."""
    path = c.module("e2e tone", 8, 16)
    reference = c.reference(path, 4.0)
    p = c.start(path)
    wid = p.main_window()
    x, y, w, h = p.geometry(wid)
    check((x, y, w, h) == (SCREEN_W - COMPACT_W, SCREEN_H - FACE_H - 28, COMPACT_W, FACE_H),
          f"compact window docked bottom-right, got {(x, y, w, h)}")
    wait_for("the module's title on the window", lambda: p.name(wid) == "e2e tone", 10)

    def sounding():
        s = p.samples()
        return onset(s)
    start = wait_for("sound in the capture", sounding, 20)
    p.wait_frames(start + int(2.5 * RATE))
    capture = p.samples()
    loud = rms(capture, start, 2 * RATE)
    log(f"sound from capture frame {start}, rms {loud:.0f}")
    check(loud > 500, f"the capture is nearly silent (rms {loud:.0f})")
    frame0 = align(capture, reference, start, onset(reference))
    err = relative_error(capture, reference, frame0, 0, 2 * RATE)
    log(f"relative difference to the layer's own mix over 2 s: {err:.4f}")
    check(err < 0.02, f"the captured sound differs from the layer's mix (relative difference {err:.3f})")


def write_counting_wav(path, first, frames):
    """A stereo wav at the output rate whose frame i says `first + i`: the left the count's
    low 13 bits, the right its high bits plus one (never 0), small enough to pass the mix
    unchanged, so that silence and every frame can be told apart."""
    data = array.array("h")
    for i in range(first, first + frames):
        data.extend((i & 0x1FFF, (i >> 13) + 1))
    if sys.byteorder != "little":
        data.byteswap()
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(data.tobytes())


def case_list_seam(c):
    """Files named together play back to back: each starts at the frame after the last of
    the one before, with no frame of silence, lost or repeated at the seams."""
    lengths = [RATE * 6 // 10, RATE * 4 // 10, RATE // 2]
    paths, first = [], 0
    for n, frames in enumerate(lengths):
        paths.append(os.path.join(c.music, f"count{n}.wav"))
        write_counting_wav(paths[-1], first, frames)
        first += frames
    p = c.start(*paths)
    wid = p.main_window()
    start = wait_for("sound in the capture", lambda: onset(p.samples(), threshold=0), 20)
    p.wait_frames(start + first + RATE // 2)
    wait_for("the last file's title", lambda: p.name(wid) == "count2", 10)
    s = p.samples()
    heard = [i // 2 for i in range(start * 2, len(s), 2) if s[i + 1] != 0]
    check(heard, "nothing counted in the capture")
    counts = [(s[f * 2 + 1] - 1) << 13 | s[f * 2] for f in heard]
    log(f"counted frames {counts[0]}..{counts[-1]} over capture frames {heard[0]}..{heard[-1]}")
    check(counts[0] == 0 and counts[-1] == first - 1, f"the list heard from {counts[0]} to {counts[-1]}")
    gaps = [(heard[i - 1], heard[i]) for i in range(1, len(heard)) if heard[i] != heard[i - 1] + 1]
    check(not gaps, f"silence at the seams (capture frames {gaps[:4]})")
    jumps = [counts[i] for i in range(1, len(counts)) if counts[i] != counts[i - 1] + 1]
    check(not jumps, f"frames lost or repeated at the seams (at counts {jumps[:4]})")


def case_stop_play(c):
    """Stop on the face silences the track; Play starts it again from its beginning."""
    path = os.path.join(c.music, "ramp.wav")
    c.tool("ramp", path, 12)
    reference = c.reference(path, 3.0)
    p = c.start(path)
    p.main_window()
    p.widen()
    start = wait_for("sound in the capture", lambda: onset(p.samples()), 20)
    p.wait_frames(start + 3 * RATE)
    before_stop = p.captured_frames()
    p.click(p.main, *STOP_BUTTON)
    p.park_pointer()
    clicked = p.captured_frames()
    # Silence: a whole second without a sample, within a few seconds of the click.
    def silent_second():
        s = p.samples()
        last = len(s) // 2
        return last - clicked > RATE and rms(s, last - RATE, RATE) == 0
    wait_for("silence after Stop", silent_second, 15)
    capture = p.samples()
    level_before = rms(capture, before_stop - RATE // 5, RATE // 5)
    log(f"level just before Stop: {level_before:.0f}")
    check(level_before > 1000, f"the track was not sounding before Stop (rms {level_before:.0f})")

    resume_from = p.captured_frames()
    p.click(p.main, *PLAY_BUTTON)
    p.park_pointer()
    again = wait_for("sound after Play", lambda: onset(p.samples(), resume_from), 15)
    p.wait_frames(again + RATE + RATE // 2)
    capture = p.samples()
    level_after = rms(capture, again, RATE // 5)
    log(f"level just after Play: {level_after:.0f}")
    check(level_after < level_before / 3,
          f"Play did not start from the beginning (level {level_after:.0f} against {level_before:.0f})")
    frame0 = align(capture, reference, again, onset(reference))
    err = relative_error(capture, reference, frame0, 0, RATE)
    log(f"relative difference to the track's first second: {err:.4f}")
    check(err < 0.02, f"the sound after Play is not the track's beginning (relative difference {err:.3f})")


def case_wide_position(c):
    """A double-click on the strip widens the window; the face shows the position bar."""
    sheet = read_picture_file(c.opts.skin)
    fill = [sheet.column(POSITION_FILL_SHEET[0] + i, POSITION_FILL_SHEET[1], POSITION_FILL_SHEET[3])
            for i in range(POSITION_FILL_SHEET[2])]
    empty = [sheet.column(POSITION_FACE[0] + i, POSITION_FACE[1], POSITION_FILL_SHEET[3])
             for i in range(POSITION_FILL_SHEET[2])]
    telling = [i for i in range(len(fill)) if fill[i] != empty[i]]
    check(len(telling) > 20, "the skin's position fill hardly differs from its empty window")

    path = c.module("e2e position", 16, 8)  # about one second per order
    p = c.start(path)
    wid = p.main_window()
    x, y, _, _ = p.geometry(wid)
    check(x == SCREEN_W - COMPACT_W, f"compact window at left {x}")
    shot = c.x.screenshot()
    check(shot.pixel(x - 10, y + 45) == (0, 0, 0), "something is drawn left of the compact window")

    x2, y2, w2, h2 = p.widen()
    check((x2, y2, w2, h2) == (SCREEN_W - WIDE_W, y, WIDE_W, FACE_H),
          f"the wide window is {(x2, y2, w2, h2)}, expected left {SCREEN_W - WIDE_W}")

    def filled_columns():
        shot, left, top = c.face()
        cols = [shot.column(left + POSITION_FACE[0] + i, top + POSITION_FACE[1], POSITION_FILL_SHEET[3])
                for i in range(len(fill))]
        shown = [i for i in telling if cols[i] == fill[i]]
        unfilled = [i for i in telling if cols[i] == empty[i]]
        check(len(shown) + len(unfilled) == len(telling), "the position window shows neither fill nor empty strip")
        # The fill grows from the left: every filled column lies left of every empty one.
        check(not shown or not unfilled or max(shown) < min(unfilled), "the position fill has holes")
        return len(shown)

    def at_least(count):
        n = filled_columns()
        return n if n >= count else None
    first = wait_for("the position bar to show", lambda: at_least(3), 20)
    later = wait_for("the position bar to grow", lambda: at_least(first + 3), 20)
    log(f"position fill: {first} then {later} of {len(telling)} telling columns")


def face_squares(shot, left, top, block, width, height):
    """The face of `width` x `height` face pixels at (left, top) of the screen, one pixel of
    each `block` x `block` square, or the first square that is not of one colour. The
    display window's pixels are left out (None): with nothing loaded the wide face's
    display scrolls the player's name."""
    pixels = []
    dx, dy, dw, dh = DISPLAY_RECT
    for fy in range(height):
        for fx in range(width):
            square = shot.region(left + fx * block, top + fy * block, block, block)
            if len(set(square)) != 1:
                return None, (fx, fy)
            shown = dx <= fx < dx + dw and dy <= fy < dy + dh
            pixels.append(None if shown else square[0])
    return pixels, None


def check_scaled_face(c, factor, block, shown=None):
    """Runs the player at desktop scale `factor` and checks its face, compact then wide:
    docked on the screen's corner, 28 logical pixels above the bottom as at 1, each face
    pixel a square of `block` device pixels. `shown` holds the faces seen at scale 1 by
    width, which the others must equal; None leaves that comparison out."""
    p = c.player = Player(c.x, c.opts.tavro, os.path.join(c.work, factor), extra_env={"QT_SCALE_FACTOR": factor})
    taskbar = round(28 * float(factor))

    def is_face(wid):
        _, _, w, h = p.geometry(wid)
        return p.name(wid) != "Play List" and w >= COMPACT_W * block and h >= FACE_H * block
    wid = p.main = p.find_window("the main window", is_face, 30)
    for width in (COMPACT_W, WIDE_W):
        if width == WIDE_W:
            lead_x = p.geometry(wid)[2] - COMPACT_W * block
            p.click(wid, lead_x + STRIP_POINT[0] * block, 2 + STRIP_POINT[1] * block, repeat=2)
            p.park_pointer()
            wait_for("the wide window", lambda: p.geometry(wid)[2] >= WIDE_W * block, 10)
        x, y, w, h = p.geometry(wid)
        # A sliver of window before the face where no logical size gives the face's device
        # size; it is cut from the window's shape.
        lead = (w - width * block, h - FACE_H * block)
        check(0 <= lead[0] < 4 and 0 <= lead[1] < 4,
              f"at {factor}: the window is {w} x {h}, not the face of {width} x {FACE_H} at {block}")
        check(x + w == SCREEN_W and y + h == SCREEN_H - taskbar,
              f"at {factor}: the window's bottom-right corner is at ({x + w}, {y + h}),"
              f" not ({SCREEN_W}, {SCREEN_H - taskbar})")
        if lead != (0, 0):
            extents = subprocess.run(["xwininfo", "-shape", "-id", str(wid)], env=c.x.env, capture_output=True,
                                     text=True, check=True).stdout
            want = f"Window shape extents:  {width * block}x{FACE_H * block}+{lead[0]}+{lead[1]}"
            check(want in extents, f"at {factor}: the window's shape is not the face's ({want}):\n{extents}")

        def matches(width=width, left=x + lead[0], top=y + lead[1]):
            face, odd = face_squares(c.x.screenshot(), left, top, block, width, FACE_H)
            if face is None:
                log(f"at {factor}: face pixel {odd} is no even square of {block}")
                return None
            if shown is None:
                return face
            if factor == "1":
                return face if face == face_squares(c.x.screenshot(), left, top, 1, width, FACE_H)[0] else None
            return face if face == shown[width] else None
        face = wait_for(f"the face at {factor}, {width} wide", matches, 10)
        if shown is not None:
            shown.setdefault(width, face)
        log(f"at {factor}: window {w} x {h} at ({x}, {y}), face pixels of {block} x {block}, sliver {lead}")
    p.close()
    c.player = None


def case_fractional_scales(c):
    """On a desktop scale of 1.25, 1.5 and 1.75 the face, compact and wide, stands docked
    in the screen's corner as at 1, and shows the face of scale 1 with every face pixel a
    square of whole device pixels: the scale "Tamaño" marks, 1 at 1.25, 2 at 1.5 and 1.75."""
    c.x = Display()
    log("display", c.x.display)
    shown = {}
    for factor, block in (("1", 1), ("1.25", 1), ("1.5", 2), ("1.75", 2)):
        check_scaled_face(c, factor, block, shown)


def case_menu_loop(c):
    """"Loop" in the strip's popup menu toggles looping and saves Loop=1."""
    p = c.start()
    p.main_window()
    check(p.ini_value("Tavro", "Loop") in (None, "0"), "Loop set before the test")
    p.menu_command(*["Down"] * 6)  # Play, Pause, Stop, -->, <--, Loop
    wait_for("Loop=1 in the settings file", lambda: p.ini_value("Tavro", "Loop") == "1", 10)
    p.menu_command(*["Down"] * 6)
    wait_for("Loop=0 in the settings file", lambda: p.ini_value("Tavro", "Loop") == "0", 10)


def case_bad_file(c):
    """A file of random bytes shows the error box; afterwards "Mini Tavro" scrolls."""
    path = os.path.join(c.music, "ruido.xm")
    for seed in range(1, 20):
        c.tool("random", path, 4096, seed)
        if subprocess.run([c.opts.tool, "mix", path, "0.1", os.devnull], capture_output=True).returncode != 0:
            break  # the layer refuses these bytes
    else:
        raise Failure("every random file played")
    p = c.start(path)
    box = p.find_window("the error box", lambda wid: p.name(wid).startswith("Error N"), 30)
    title = p.name(box)
    log(f"error box: {title!r}")
    check(re.fullmatch(r"Error Nº\d+", title), f"error box title {title!r}")
    # Close it with its default button.
    p.x.xdotool("windowfocus", "--sync", box, check_rc=False)
    p.keys("Return")
    wait_for("the error box to close", lambda: box not in p.windows(), 10)

    wid = p.main_window()
    wait_for("the title Mini Tavro", lambda: p.name(wid) == "Mini Tavro", 10)
    p.widen()
    sheet = read_picture_file(c.opts.skin)
    blank = sheet.region(*DISPLAY_RECT)
    seen = set()
    deadline = time.monotonic() + 8
    while time.monotonic() < deadline and len(seen) < 5:
        shot, left, top = c.face()
        seen.add(shot.region(left + DISPLAY_RECT[0], top + DISPLAY_RECT[1], DISPLAY_RECT[2], DISPLAY_RECT[3]))
        time.sleep(0.07)
    log(f"{len(seen)} different display pictures")
    check(len(seen) >= 5, f"the display does not scroll ({len(seen)} pictures)")
    check(any(s != blank for s in seen), "the display stays blank")


def case_browser_load(c):
    """The browser, opened through "Play List", loads the file double-clicked in it."""
    c.module("Browser song", 8, 16)
    open(os.path.join(c.music, "notes.txt"), "w").close()
    # The browser starts in the folder of the last track; the program runs elsewhere.
    folder = os.path.realpath(c.music)
    p = c.start(cwd=c.work, ini_text=f"[Tavro]\nLastDir={folder}/\n")
    p.main_window()
    check(onset(p.samples()) is None, "sound before anything was loaded")
    p.menu_command(*["Down"] * 8)  # ..., Loop, Cargar, Play List
    browser = p.find_window("the browser", lambda wid: p.name(wid) == "Play List", 10)
    bx, by, bw, bh = p.geometry(browser)
    log(f"browser at {bx},{by} size {bw}x{bh}")
    check((bw, bh) == (340, 199), f"browser size {bw}x{bh}")

    # The file list starts at column 147 (directory panel 145, splitter 2); the music
    # folder holds one audio file, so it is the first row. The list fills in on a thread
    # of its own: double-click until the track is loaded.
    def loaded():
        p.click(browser, 147 + 30, 8, repeat=2)
        p.park_pointer()
        try:
            return wait_for("the track", lambda: p.name(p.main) == "Browser song", 2)
        except Failure:
            return False
    wait_for("the double-clicked track to load", loaded, 30, 0)
    last_dir = p.ini_value("Tavro", "LastDir")
    check(last_dir == folder + "/", f"LastDir {last_dir!r}, expected {folder + '/'!r}")
    wait_for("sound in the capture", lambda: onset(p.samples()), 20)

    # "Salir", the last item, ends the program though the browser is open.
    p.menu_command("Up")
    wait_for("the program to end", lambda: p.proc.poll() is not None, 15)
    check(p.proc.returncode == 0, f"the program ended with {p.proc.returncode}")


def case_keys_wheel(c):
    """Under a real X server: the wheel over the strip and over the face steps the volume
    slot; a click on the face gives it the keys, and Right and Left step through the
    track's folder (the title follows)."""
    first = c.module("e2e keys a", 8, 64)
    c.module("e2e keys b", 8, 64)
    p = c.start(first)
    wid = p.main_window()
    wait_for("the first track's title", lambda: p.name(wid) == "e2e keys a", 20)

    def slot():
        p.park_pointer()
        shot, left, top = c.face()
        return [shot.column(left + VOLUME_SLOT[0] + i, top + VOLUME_SLOT[1], VOLUME_SLOT[3])
                for i in range(VOLUME_SLOT[2])]
    full = wait_for("the face on screen", lambda: slot() if p.name(wid) == "e2e keys a" else None, 10)
    p.x.xdotool("mousemove", "--window", wid, "--sync", *STRIP_POINT)
    p.x.xdotool("click", 5)  # a notch down over the strip
    lower = wait_for("the volume slot to go down", lambda: (lambda s: s if s != full else None)(slot()), 10)
    p.x.xdotool("mousemove", "--window", wid, "--sync", VOLUME_SLOT[0] + 1, VOLUME_SLOT[1] + 30)
    p.x.xdotool("click", 5)  # and one over the face
    wait_for("the volume slot to go down again", lambda: slot() not in (full, lower), 10)
    p.x.xdotool("mousemove", "--window", wid, "--sync", VOLUME_SLOT[0] + 1, VOLUME_SLOT[1] + 30)
    p.x.xdotool("click", "--repeat", 2, "--delay", 50, 4)
    wait_for("the volume slot full again", lambda: slot() == full, 10)

    p.click(wid, *NOWHERE)
    p.keys("Right")
    wait_for("the folder's next track", lambda: p.name(wid) == "e2e keys b", 10)
    p.keys("Right")  # the folder's end: nothing
    time.sleep(0.5)
    check(p.name(wid) == "e2e keys b", f"Right past the folder's end gave {p.name(wid)!r}")
    p.keys("Left")
    wait_for("the folder's first track again", lambda: p.name(wid) == "e2e keys a", 10)


CASES = {name[len("case_"):]: fn for name, fn in globals().items() if name.startswith("case_")}


def main(cases=None, description=__doc__):
    """Runs one case of `cases` (those of this file unless another driver passes its own)."""
    cases = cases or CASES
    parser = argparse.ArgumentParser(description=description, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("case", choices=sorted(cases))
    parser.add_argument("--tavro", required=True)
    parser.add_argument("--tool", required=True)
    parser.add_argument("--skin", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the case's folder")
    opts = parser.parse_args()
    exit_on_signals()
    work = tempfile.mkdtemp(prefix=f"tavro-e2e-{opts.case}-")
    case = Case(opts, work)
    started = time.monotonic()
    try:
        cases[opts.case](case)
        log(f"PASS {opts.case} in {time.monotonic() - started:.1f} s")
        return 0
    except Skipped as e:
        log(f"SKIP {opts.case}: {e}")
        return SKIPPED
    except Failure as e:
        log(f"FAIL {opts.case}: {e}")
        if case.player:
            log("program output:\n" + case.player.read_log())
            if case.player.proc.poll() is None:
                log("the program still runs:\n" + case.player.describe())
        opts.keep = True
        return 1
    finally:
        try:
            if case.x and opts.keep:
                try:
                    subprocess.run(["import", "-window", "root", os.path.join(work, "screen.png")],
                                   env=case.x.env, timeout=30)
                except (OSError, subprocess.SubprocessError):
                    pass
        finally:
            try:
                case.close()
            finally:
                stop_spawned()
        if opts.keep:
            log(f"kept {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
