#!/usr/bin/env python3
"""The time from a DTMF event to the first chat line it causes: the suite runs headless on the
simulated node with a DTMF mute row set, and each keyed code is timed until the conference
controller's ".mute" line appears on the console.

    bench/dtmf_latency.py [path/to/tarvelo] [--runs N]
"""
import argparse
import statistics
import tempfile
import time

import console_suite


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default=console_suite.DEFAULT_BINARY)
    parser.add_argument("--runs", type=int, default=50)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as settings, tempfile.TemporaryDirectory() as data:
        proc, _ = console_suite.start(args.binary, settings, data,
                                      commands=["set Form6.Text4 K1ABC", "set Form6.Text9 456"], form="Form6")
        times = []
        for _ in range(args.runs):
            start = time.monotonic()
            console_suite.ask(proc, "dtmf 456", "op Form6 SendChatText .mute K1ABC")
            times.append((time.monotonic() - start) * 1000)
            time.sleep(0.05)
        console_suite.stop(proc)

    times.sort()
    print(f"DTMF to first chat line over {args.runs} runs: median {statistics.median(times):.2f} ms, "
          f"90th percentile {times[int(0.9 * (len(times) - 1))]:.2f} ms, max {times[-1]:.2f} ms")


if __name__ == "__main__":
    main()
