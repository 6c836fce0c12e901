#!/usr/bin/env python3
"""The idle suite against the bare timer floor: CPU use and wake-ups a second.

Starts the suite headless on the script console with every window loaded and its timers running,
lets it settle, then measures its CPU time and context switches (all threads, from /proc) over
the same seconds in which build/bench/timer_floor runs the same set of timers with empty
handlers. Each round prints both; the summary gives min/median/max of the ratio and of the
suite's wake-ups over the rounds.

    bench/idle_cpu.py [path/to/tarvelo] [--floor path/to/timer_floor] [--seconds 10] [--rounds 5]
"""
import argparse
import glob
import os
import statistics
import subprocess
import tempfile
import time

import console_suite


def cpu_seconds(pid):
    # The scheduler's nanoseconds on a CPU, over every thread; the clock-tick counts of
    # /proc/PID/stat are too coarse for a process that idles at 1 % of a core.
    total = 0
    for schedstat in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            with open(schedstat) as f:
                total += int(f.read().split()[0])
        except FileNotFoundError:  # a thread that ended meanwhile
            pass
    return total / 1e9


def context_switches(pid):
    total = 0
    for status in glob.glob(f"/proc/{pid}/task/*/status"):
        try:
            with open(status) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except FileNotFoundError:  # a thread that ended meanwhile
            pass
    return total


def one_round(binary, floor, seconds, settle):
    with tempfile.TemporaryDirectory() as settings, tempfile.TemporaryDirectory() as data:
        suite, _ = console_suite.start(binary, settings, data, quiet=True)
        time.sleep(settle)
        cpu0, switches0 = cpu_seconds(suite.pid), context_switches(suite.pid)
        floor_run = subprocess.Popen([floor, str(int(seconds))], stdout=subprocess.PIPE, text=True)
        time.sleep(seconds)
        cpu1, switches1 = cpu_seconds(suite.pid), context_switches(suite.pid)
        floor_out = floor_run.communicate()[0].split()
        console_suite.stop(suite)
    floor_fields = dict(zip(floor_out[::2], floor_out[1::2]))
    return {
        "suite_pct": 100 * (cpu1 - cpu0) / seconds,
        "floor_pct": float(floor_fields["cpu_pct"]),
        "suite_wakeups": (switches1 - switches0) / seconds,
        "floor_wakeups": float(floor_fields["wakeups_per_s"]),
    }


def spread(values):
    return f"min {min(values):.2f}  median {statistics.median(values):.2f}  max {max(values):.2f}"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    build = os.path.join(here, "..", "build")
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default=os.path.join(build, "src", "app", "tarvelo"))
    parser.add_argument("--floor", default=os.path.join(build, "bench", "timer_floor"))
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--settle", type=float, default=3.0)
    args = parser.parse_args()

    ratios, wakeups = [], []
    for n in range(1, args.rounds + 1):
        r = one_round(args.binary, args.floor, args.seconds, args.settle)
        ratio = r["suite_pct"] / r["floor_pct"] if r["floor_pct"] > 0 else float("inf")
        ratios.append(ratio)
        wakeups.append(r["suite_wakeups"])
        print(f"round {n}: suite {r['suite_pct']:.2f} % of a core, floor {r['floor_pct']:.2f} %, "
              f"ratio {ratio:.2f}; wake-ups a second: suite {r['suite_wakeups']:.0f}, "
              f"floor {r['floor_wakeups']:.0f}", flush=True)
    print(f"idle CPU ratio to the floor: {spread(ratios)}")
    print(f"suite wake-ups a second:     {spread(wakeups)}")


if __name__ == "__main__":
    main()
