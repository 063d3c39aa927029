"""A desktop of a run's own for the end-to-end tests and the benchmarks: an X display
(Xvfb) and a PulseAudio server with a null sink, both private, both stopped at the end.

Every program a run starts goes through spawn(), which ties it to the run: when the run
dies, however it dies (a signal it cannot catch included), the kernel kills the program
too, so no display server, sound server or player outlives the run that started it.
exit_on_signals() turns the signals that end a run into an exit that runs its clean-up.

Used by tests/e2e/tavro_e2e.py, tests/e2e/tavro_faults.py and bench/peers/compare.py
(which puts this folder on its import path). Python 3 standard library only.
"""

import ctypes
import os
import select
import signal
import subprocess
import sys
import threading
import time

RATE = 48000  # the null sink runs at the player's output rate

_PR_SET_PDEATHSIG = 1
_prctl = ctypes.CDLL(None, use_errno=True).prctl
_prctl.argtypes = [ctypes.c_int, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]


class Failure(Exception):
    pass


def _die_with(parent):
    """Runs in the child between fork and exec: the kernel sends it SIGKILL when the
    thread that forked it ends. A parent that died before the request was made has
    already handed the child to another: then it ends at once."""
    if _prctl(_PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0) != 0 or os.getppid() != parent:
        os._exit(127)


_spawned = []  # every child spawn() started, oldest first


def spawn(cmd, **kwargs):
    """subprocess.Popen(cmd, **kwargs) for a child that dies with this process. The kernel
    ties the child to the thread that forks it, so only the main thread, which lives as
    long as the process, may call this."""
    if threading.current_thread() is not threading.main_thread():
        raise RuntimeError("spawn() from a thread other than the main thread: the child would die with that thread")
    proc = subprocess.Popen(cmd, preexec_fn=lambda parent=os.getpid(): _die_with(parent), **kwargs)
    _spawned[:] = [p for p in _spawned if p.poll() is None] + [proc]
    return proc


def stop_spawned():
    """Stops every child of spawn() still running, the newest first: what a clean-up that a
    signal cut short has not reached (a player whose start was under way), before the
    folders they write in are removed."""
    while _spawned:
        stop(_spawned.pop())


def exit_on_signals():
    """SIGTERM, SIGHUP and SIGINT end the process through SystemExit (status 128 + the
    signal), so that its finally blocks stop what it started and remove its folders."""
    leaving = []

    def leave(signum, _frame):
        # Once: a second signal during the clean-up must not cut it short. (Not SIG_IGN:
        # the programs the clean-up starts would inherit it.)
        if leaving:
            return
        leaving.append(signum)
        print(f"ended by signal {signum}", file=sys.stderr, flush=True)
        raise SystemExit(128 + signum)
    for s in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(s, leave)


def wait_for(what, probe, timeout=20.0, interval=0.05):
    """Polls `probe` until it returns something true; returns that value."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        # A number is an answer even when it is 0 (the first frame of a capture).
        if value or (type(value) is int and value == 0):
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


def stop(proc, timeout=5):
    """Ends `proc` (terminate, then kill after `timeout` seconds); None is fine."""
    if proc is None or proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


class Xvfb:
    """A display server of its own: Xvfb picks a free display number itself and reports
    it through -displayfd, so parallel runs never collide. `env` is the caller's
    environment with DISPLAY set to it."""

    def __init__(self, width=1024, height=768, log_path=None):
        read_end, write_end = os.pipe()
        self.log = open(log_path, "wb") if log_path else None
        out = self.log or subprocess.DEVNULL
        self.proc = spawn(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset", "-br"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 30
        try:
            while not number.endswith(b"\n"):
                ready, _, _ = select.select([read_end], [], [], max(deadline - time.monotonic(), 0))
                if not ready:
                    raise Failure("Xvfb did not report its display")
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise Failure("Xvfb ended before reporting its display")
                number += chunk
        except Failure:
            self.close()
            raise
        finally:
            os.close(read_end)
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display)
        wait_for("the display to answer", lambda: self.run_ok(["xdotool", "getdisplaygeometry"]), 30)

    def run_ok(self, cmd):
        return subprocess.run(cmd, env=self.env, capture_output=True, timeout=30).returncode == 0

    def xdotool(self, *args, check_rc=True):
        """xdotool's output; a failure raises, or gives what it printed with check_rc=False."""
        res = subprocess.run(["xdotool", *map(str, args)], env=self.env, capture_output=True, timeout=30)
        if check_rc and res.returncode != 0:
            raise Failure(f"xdotool {' '.join(map(str, args))}: {res.stderr.decode(errors='replace')}")
        return res.stdout.decode("utf-8", errors="replace")

    def close(self):
        stop(self.proc, 10)
        if self.log:
            self.log.close()
            self.log = None


class PulseServer:
    """A PulseAudio server of its own: one null sink (which consumes sound at the real-time
    rate) and the native protocol on a socket in `folder`, which holds its runtime files,
    its home and its log. Clients reach it through client_env() and never spawn another."""

    def __init__(self, folder):
        self.folder = folder
        self.runtime = os.path.join(folder, "runtime")
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        self.home = os.path.join(folder, "home")
        os.makedirs(self.home, exist_ok=True)
        self.socket = os.path.join(self.runtime, "native")
        self.client_conf = os.path.join(folder, "client.conf")
        with open(self.client_conf, "w") as f:
            f.write("autospawn = no\n")
        env = {k: v for k, v in os.environ.items() if not k.startswith("PULSE_")}
        env.update(XDG_RUNTIME_DIR=self.runtime, PULSE_RUNTIME_PATH=self.runtime, HOME=self.home)
        self.log = open(os.path.join(folder, "pulseaudio.log"), "wb")
        self.proc = spawn(
            ["pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--use-pid-file=no",
             "--disallow-exit", "--log-target=stderr",
             "-L", f"module-null-sink sink_name=null rate={RATE} channels=2",
             "-L", f"module-native-protocol-unix auth-anonymous=1 socket={self.socket}"],
            env=env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        wait_for("the PulseAudio server", lambda: self.check_alive() or self.pactl("info") is not None, 20)

    def check_alive(self):
        if self.proc.poll() is not None:
            raise Failure(f"pulseaudio ended with {self.proc.returncode}; see {self.log.name}")
        return False

    def client_env(self):
        """What a client's environment needs to play through this server. SDL_AUDIODRIVER is
        emptied, as on a desktop: the player then plays on the server itself, and SDL (for a
        build that plays through it) picks its own driver for the server."""
        return {"SDL_AUDIODRIVER": "", "PULSE_SERVER": f"unix:{self.socket}",
                "PULSE_CLIENTCONFIG": self.client_conf, "PULSE_RUNTIME_PATH": self.runtime}

    def pactl(self, *args):
        """pactl's output, or None when it fails."""
        res = subprocess.run(["pactl", *args], capture_output=True, text=True, timeout=20,
                             env=dict(os.environ, **self.client_env()))
        return res.stdout if res.returncode == 0 else None

    def sink_inputs(self):
        """The streams on the server now: one dict of properties each, with "index",
        "corked" (True or False) and "pid" (the client's process id, or None)."""
        out = self.pactl("list", "sink-inputs") or ""
        streams = []
        for line in out.splitlines():
            line = line.strip()
            if line.startswith("Sink Input #"):
                streams.append({"index": int(line.split("#", 1)[1]), "corked": None, "pid": None})
            elif streams and line.startswith("Corked:"):
                streams[-1]["corked"] = line.split(":", 1)[1].strip() == "yes"
            elif streams and line.startswith("application.process.id"):
                streams[-1]["pid"] = int(line.split("=", 1)[1].strip().strip('"'))
        return streams

    def playing_pids(self):
        """Process ids of the clients that have a stream on the server now."""
        return {s["pid"] for s in self.sink_inputs() if s["pid"] is not None}

    def kill(self):
        """Kills the server at once, as a crash would."""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGKILL)
            self.proc.wait(10)

    def close(self):
        stop(self.proc)
        self.log.close()
