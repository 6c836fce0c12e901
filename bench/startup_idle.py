#!/usr/bin/env python3
"""Starts the suite headless against the simulated node and reports its start-up time (to the
main window shown, with every window loaded and their timers running), its CPU use over 10 s of
idling and its peak memory.

    bench/startup_idle.py [path/to/tarvelo] [--idle SECONDS]
"""
import argparse
import os
import subprocess
import tempfile
import time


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


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default=os.path.join(here, "..", "build", "src", "app", "tarvelo"))
    parser.add_argument("--idle", type=float, default=10.0)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as settings, tempfile.TemporaryDirectory() as data:
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        start = time.monotonic()
        proc = subprocess.Popen(
            [args.binary, "--node", "script", "--callsign", "W1AW-L", "--settings-dir", settings,
             "--data-dir", data, "--audio-sink", "fakesink"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True, bufsize=1)
        # The console answers only once the start-up (the main window's load) has finished.
        proc.stdin.write("caption Form5\n")
        proc.stdin.flush()
        while True:
            line = proc.stdout.readline()
            if not line or line.startswith("caption Form5"):
                break
        startup = time.monotonic() - start
        cpu_before = cpu_seconds(proc.pid)
        time.sleep(args.idle)
        cpu_idle = cpu_seconds(proc.pid) - cpu_before
        peak = peak_memory_kib(proc.pid)
        proc.stdin.write("quit\n")
        proc.stdin.close()
        proc.wait(timeout=30)

    print(f"start-up to main window shown: {startup * 1000:.0f} ms")
    print(f"CPU while idling {args.idle:.0f} s: {cpu_idle:.2f} s ({100 * cpu_idle / args.idle:.1f} % of one core)")
    print(f"peak memory: {peak / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
