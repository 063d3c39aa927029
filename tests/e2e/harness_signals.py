#!/usr/bin/env python3
"""The end-to-end harness takes its programs with it when it dies on a signal.

For each row of ROWS a real harness runs a real case; once the programs the row names
(its display server, its sound server, its window manager, the player) are all running
under it, the harness is sent the row's signal. Then none of the programs it started
may live on, and a harness that could catch the signal must also have removed its work
folder. This script makes itself the reaper of orphans (PR_SET_CHILD_SUBREAPER), so
that a program the harness leaves behind is seen here, whatever its parent was.

    harness_signals.py --tavro PATH --tool PATH --skin PATH
"""

import argparse
import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))

# (harness, case, signal, the programs that must be running when the signal is sent,
# seconds from then to the signal: 0 catches the harness in the middle of a start)
ROWS = [
    ("tavro_faults.py", "device_lost", signal.SIGKILL, {"Xvfb", "pulseaudio", "tavro"}, 1.0),
    ("tavro_faults.py", "device_lost", signal.SIGTERM, {"Xvfb", "pulseaudio", "tavro"}, 1.0),
    ("tavro_tray.py", "window_hints", signal.SIGHUP, {"Xvfb", "icewm", "tavro"}, 1.0),
    ("tavro_e2e.py", "stop_play", signal.SIGINT, {"Xvfb", "tavro"}, 1.0),
    ("tavro_e2e.py", "stop_play", signal.SIGTERM, {"Xvfb", "tavro"}, 0.0),
]

PR_SET_CHILD_SUBREAPER = 36


def processes():
    """{pid: (parent pid, name, start time)} of the live processes (zombies left out)."""
    out = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                text = f.read()
        except OSError:
            continue
        name = text[text.index("(") + 1:text.rindex(")")]
        fields = text[text.rindex(")") + 2:].split()
        if fields[0] != "Z":
            out[int(entry)] = (int(fields[1]), name, int(fields[19]))
    return out


def descendants(root, table):
    """The processes of `table` below `root`, as {pid: (name, start time)}."""
    children = {}
    for pid, (ppid, _, _) in table.items():
        children.setdefault(ppid, []).append(pid)
    found, todo = {}, list(children.get(root, []))
    while todo:
        pid = todo.pop()
        found[pid] = table[pid][1:]
        todo.extend(children.get(pid, []))
    return found


def reap():
    """Collects the orphans that ended after they were handed to this process."""
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


def run_row(row, opts):
    """Gives what went wrong in `row` (an empty list when nothing did)."""
    harness, case, sig, wanted, settle = row
    label = f"{harness} {case}, {signal.Signals(sig).name}"
    tmp = tempfile.mkdtemp(prefix="tavro-harness-signals-")
    problems = []
    with open(os.path.join(tmp, "harness.log"), "wb") as log:
        proc = subprocess.Popen([sys.executable, os.path.join(HERE, harness), case, "--tavro", opts.tavro,
                                 "--tool", opts.tool, "--skin", opts.skin],
                                env=dict(os.environ, TMPDIR=tmp), stdin=subprocess.DEVNULL, stdout=log,
                                stderr=subprocess.STDOUT)
        try:
            deadline = time.monotonic() + 60
            seen = {}
            while time.monotonic() < deadline and proc.poll() is None:
                seen = descendants(proc.pid, processes())
                if wanted <= {name for name, _ in seen.values()}:
                    break
                time.sleep(0.02)
            else:
                problems.append(f"{label}: the harness never ran {sorted(wanted)} at once"
                                f" (seen: {sorted(name for name, _ in seen.values())})")
                return problems
            time.sleep(settle)
            seen = {pid: v for pid, v in descendants(proc.pid, processes()).items() if v[0] in wanted}
            proc.send_signal(sig)
            try:
                proc.wait(30)
            except subprocess.TimeoutExpired:
                problems.append(f"{label}: the harness did not end within 30 s of the signal")
                proc.kill()
                proc.wait()
            # The kernel's death signal is immediate; a clean-up stops its programs in a few s.
            deadline = time.monotonic() + 10
            while True:
                reap()
                table = processes()
                alive = {pid: name for pid, (name, start) in seen.items()
                         if pid in table and table[pid][1:] == (name, start)}
                orphans = {pid: name for pid, (ppid, name, _) in table.items() if ppid == os.getpid()}
                if not alive and not orphans or time.monotonic() > deadline:
                    break
                time.sleep(0.05)
            for pid, name in sorted({**alive, **orphans}.items()):
                problems.append(f"{label}: {name} ({pid}) lived on")
                os.kill(pid, signal.SIGKILL)
            if sig != signal.SIGKILL:
                # The harness's own work folders: a screenshot's ImageMagick, killed with the
                # harness, may leave its magick-* temporaries, which are not the harness's to remove.
                left = [e for e in os.listdir(tmp) if e.startswith("tavro-")]
                if left:
                    problems.append(f"{label}: the harness left {left} behind")
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            reap()
    if problems:
        with open(os.path.join(tmp, "harness.log"), errors="replace") as f:
            problems.append(f"{label}: the harness's output:\n" + f.read()[-3000:])
    shutil.rmtree(tmp, ignore_errors=True)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tavro", required=True)
    parser.add_argument("--tool", required=True)
    parser.add_argument("--skin", required=True)
    opts = parser.parse_args()
    if ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        print("cannot become the reaper of orphans", file=sys.stderr)
        return 1
    failures = 0
    for row in ROWS:
        problems = run_row(row, opts)
        for p in problems:
            print("FAIL", p, file=sys.stderr)
        if not problems:
            print(f"ok {row[0]} {row[1]}, {signal.Signals(row[2]).name}", file=sys.stderr)
        failures += bool(problems)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
