#!/usr/bin/env python3
"""What Tavro costs while it plays, and once paused, on the desktop's sound server: one
build or several side by side on one private PulseAudio null sink, in the same seconds.

    python3 bench/play_cost.py --build build [--also before=OTHER-BUILD ...]
                               [--seconds 60] [--repeat 3] [--track FILE]

Each run starts its own server (tests/e2e/headless.py) and one program per build on an X
display of its own (as bench/idle_cost.py does), all playing the same track (by default
a generated 44100 Hz stereo wav, which the layer resamples; a module or any file with
--track). It measures every thread's CPU (the nanoseconds of /proc/PID/task/TID/schedstat)
and wake-ups over `--seconds` while they play, then pauses them with a middle click on
the level strip and measures 10 s more, and looks whether each one's stream on the server
is corked (or gone). The figures are the median and range over the runs, and the ratio of
the first build to each other one per run. Python 3 standard library only; needs Xvfb,
icewm, xdotool and pulseaudio.
"""

import argparse
import math
import os
import shutil
import statistics
import struct
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import idle_cost  # noqa: E402
from idle_cost import Failure, Player, difference, program_of, span, threads  # noqa: E402
from headless import PulseServer, exit_on_signals  # noqa: E402 (tests/e2e, on the path idle_cost set)

PAUSED_SECONDS = 10


def write_tone(path, seconds, rate=44100):
    """A stereo 16-bit tone, its two sides apart, long enough to outlast the runs."""
    frames = int(seconds * rate)
    period = [struct.pack("<hh", int(8000 * math.sin(2 * math.pi * i / 100)), int(6000 * math.sin(2 * math.pi * i / 70)))
              for i in range(700)]
    one = b"".join(period)
    data = one * (frames // 700)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " +
                struct.pack("<IHHIIHH", 16, 1, 2, rate, rate * 4, 4, 16) + b"data" + struct.pack("<I", len(data)))
        f.write(data)


def one_run(builds, track, seconds, work, results):
    server = PulseServer(tempfile.mkdtemp(dir=work))
    saved = dict(os.environ)
    os.environ.update(server.client_env())
    players = []
    try:
        players = [Player(name, exe, tempfile.mkdtemp(dir=work), [track]) for name, exe in builds]
        wait_pids = {p.proc.pid for p in players}
        idle_cost.wait_for("every player's stream", lambda: wait_pids <= server.playing_pids(), 20)
        time.sleep(2.0)
        for state, length in (("playing", seconds), ("paused", PAUSED_SECONDS)):
            if state == "paused":
                for p in players:
                    p.x.xdotool("mousemove", "--window", p.window, "--sync", *idle_cost.STRIP_POINT)
                    p.x.xdotool("click", 2)
                    p.x.xdotool("mousemove", "--sync", 500, 300)
                time.sleep(2.0)
            before = {p.name: threads(p.proc.pid) for p in players}
            t0 = time.monotonic()
            time.sleep(length)
            after = {p.name: threads(p.proc.pid) for p in players}
            elapsed = time.monotonic() - t0
            for p in players:
                p.check()
                r = difference(before[p.name], after[p.name], p.proc.pid, elapsed)
                results.setdefault((state, p.name), []).append(r)
        streams = server.sink_inputs()
        for p in players:
            mine = [s for s in streams if s["pid"] == p.proc.pid]
            results.setdefault(("corked", p.name), []).append(all(s["corked"] for s in mine))
    finally:
        for p in players:
            p.close()
        os.environ.clear()
        os.environ.update(saved)
        server.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build", help="build folder (relative to the repository or absolute)")
    parser.add_argument("--also", action="append", default=[], metavar="NAME=BUILD",
                        help="another build measured at the same time (for example before=../old/build)")
    parser.add_argument("--seconds", type=float, default=60, help="seconds measured playing (default 60)")
    parser.add_argument("--repeat", type=int, default=3, help="runs (default 3)")
    parser.add_argument("--track", help="the file played (default: a generated 44100 Hz wav)")
    args = parser.parse_args()
    exit_on_signals()
    builds = [("this", program_of(args.build))]
    for item in args.also:
        name, _, build = item.partition("=")
        builds.append((name, program_of(build)))

    work = tempfile.mkdtemp(prefix="tavro-play-", dir="/var/tmp")
    results = {}
    try:
        track = os.path.abspath(args.track) if args.track else os.path.join(work, "tone.wav")
        if not args.track:
            write_tone(track, args.seconds + PAUSED_SECONDS + 60)
        for run in range(args.repeat):
            print(f"run {run + 1}/{args.repeat}", file=sys.stderr, flush=True)
            one_run(builds, track, args.seconds, work, results)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print(f"Tavro playing {os.path.basename(args.track) if args.track else 'a 44100 Hz stereo wav'} on a private"
          f" null sink, builds side by side, {args.repeat} run(s) of {args.seconds:g} s playing and"
          f" {PAUSED_SECONDS} s paused; CPU in % of one core (schedstat), wake-ups per second;"
          " median [range] over the runs")
    for state in ("playing", "paused"):
        for name, _ in builds:
            rs = results[(state, name)]
            print(f"{state:<8} {name:<8} CPU all {span([r['all']['cpu_pct'] for r in rs])}"
                  f"  GUI {span([r['gui']['cpu_pct'] for r in rs])}"
                  f"  rest {span([r['rest']['cpu_pct'] for r in rs])}"
                  f"  wake/s all {span([r['all']['wakeups_per_s'] for r in rs])}")
            threads_seen = {}
            for r in rs:
                for n, f in r["threads"].items():
                    threads_seen.setdefault(n, []).append(f)
            print(f"{'':<17} threads: " + ", ".join(
                f"{n} {statistics.median(x['cpu_pct'] for x in fs):.3f} %"
                f" {statistics.median(x['wakeups_per_s'] for x in fs):.1f}/s" for n, fs in sorted(threads_seen.items())))
        first = builds[0][0]
        for name, _ in builds[1:]:
            pairs = list(zip(results[(state, first)], results[(state, name)]))
            cpu = [a["all"]["cpu_pct"] / b["all"]["cpu_pct"] for a, b in pairs if b["all"]["cpu_pct"] > 0]
            wakes = [a["all"]["wakeups_per_s"] / b["all"]["wakeups_per_s"] for a, b in pairs
                     if b["all"]["wakeups_per_s"] > 0]
            if cpu and wakes:
                print(f"{state:<8} {first} / {name}: CPU {span(cpu)}, wake-ups {span(wakes)} (per run)")
    for name, _ in builds:
        print(f"paused: {name}'s stream corked or gone in {sum(results[('corked', name)])} of {args.repeat} runs")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as e:
        print(f"play_cost: {e}", file=sys.stderr)
        sys.exit(1)
