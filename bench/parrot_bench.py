#!/usr/bin/env python3
"""Runs the suite headless with the parrot on, recording from GStreamer's test source: the
program's memory while one long over is recorded (sampled every 10 s), and the time from the
carrier's drop to the transmitter keyed for the playback.

    bench/parrot_bench.py [path/to/tarvelo] [--over SECONDS] [--runs N]
"""
import argparse
import queue
import statistics
import tempfile
import threading
import time

import console_suite


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default=console_suite.DEFAULT_BINARY)
    parser.add_argument("--over", type=float, default=600.0, help="length of the long over in seconds")
    parser.add_argument("--runs", type=int, default=5, help="short overs timed for the keying")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as settings, tempfile.TemporaryDirectory() as data, \
            tempfile.TemporaryDirectory() as cache:
        proc, _ = console_suite.start(args.binary, settings, data, args=["--audio-source", "audiotestsrc"],
                                      env={"XDG_CACHE_HOME": cache})

        # From here on the program's output is read all the time, so a full pipe never holds it up.
        lines = queue.Queue()

        def drain():
            for line in proc.stdout:
                lines.put(line)
            lines.put("")

        threading.Thread(target=drain, daemon=True).start()

        def wait_for(prefix):
            while True:
                line = lines.get()
                if not line or line.startswith(prefix):
                    return line

        def send(command):
            console_suite.send(proc, command)

        def sync():
            send("caption Form22")
            wait_for("caption Form22")

        sync()
        send("dtmf #11")
        send("wait 500")
        sync()

        gaps = []
        for _ in range(args.runs):
            send("carrier on")
            send("wait 2000")
            sync()
            dropped = time.monotonic()
            send("carrier off")
            if not wait_for("op Form22 SetPtt true"):
                break
            gaps.append(time.monotonic() - dropped)
            wait_for("op Form22 SetPtt false")

        send("carrier on")
        sync()
        start = time.monotonic()
        samples = []
        while time.monotonic() - start < args.over:
            time.sleep(min(10, args.over))
            samples.append(rss_kib(proc.pid))
        send("carrier off")
        console_suite.stop(proc, timeout=60, read_rest=False)

    if gaps:
        ms = [g * 1000 for g in gaps]
        print(f"carrier drop to transmitter keyed for the playback, {len(ms)} overs: median "
              f"{statistics.median(ms):.0f} ms, min {min(ms):.0f} ms, max {max(ms):.0f} ms")
    if samples:
        print(f"memory while recording one {args.over:.0f} s over: first sample {samples[0] / 1024:.1f} MiB, "
              f"last {samples[-1] / 1024:.1f} MiB, highest {max(samples) / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
