#!/usr/bin/env python3
"""Starts the suite headless against the simulated node and reports its start-up time (to the
main window shown, with every window loaded and their timers running) on empty settings and data
folders (the first start, which places the suite's sound files) and again on the same folders
(the second start), its CPU use over 10 s of idling and its peak memory.

    bench/startup_idle.py [path/to/tarvelo] [--idle SECONDS] [--rounds N]
"""
import argparse
import os
import statistics
import tempfile
import time

import console_suite


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks  # utime + stime


def peak_memory_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def spread(seconds):
    ms = sorted(s * 1000 for s in seconds)
    return f"{ms[0]:.0f} / {statistics.median(ms):.0f} / {ms[-1]:.0f} ms"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default=console_suite.DEFAULT_BINARY)
    parser.add_argument("--idle", type=float, default=10.0)
    parser.add_argument("--rounds", type=int, default=5, help="first and second starts to time")
    args = parser.parse_args()

    firsts, seconds, ratios = [], [], []
    # The rounds' folders go only at the end, so that no start pays for removing the last one's.
    with tempfile.TemporaryDirectory() as scratch:
        for n in range(args.rounds):
            settings, data = os.path.join(scratch, f"settings{n}"), os.path.join(scratch, f"data{n}")
            proc, first = console_suite.start(args.binary, settings, data)
            console_suite.stop(proc)
            proc, second = console_suite.start(args.binary, settings, data)
            console_suite.stop(proc)
            firsts.append(first)
            seconds.append(second)
            ratios.append(first / second)

    with tempfile.TemporaryDirectory() as settings, tempfile.TemporaryDirectory() as data:
        console_suite.stop(console_suite.start(args.binary, settings, data)[0])
        proc, startup = console_suite.start(args.binary, settings, data)
        cpu_before = cpu_seconds(proc.pid)
        time.sleep(args.idle)
        cpu_idle = cpu_seconds(proc.pid) - cpu_before
        peak = peak_memory_kib(proc.pid)
        console_suite.stop(proc)

    print(f"first start (empty folders), min / median / max of {args.rounds}: {spread(firsts)}")
    print(f"second start (same folders): {spread(seconds)}")
    print(f"first / second, median of the rounds: {statistics.median(ratios):.2f}")
    print(f"CPU while idling {args.idle:.0f} s: {cpu_idle:.2f} s ({100 * cpu_idle / args.idle:.1f} % of one core)")
    print(f"peak memory: {peak / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
