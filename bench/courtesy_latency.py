#!/usr/bin/env python3
"""Runs the suite headless against the simulated node and measures, over several armed RF overs,
the time from the local carrier's drop to the transmitter keyed for the courtesy file (default
hang time 500 ms, anti-kerchunk time 5000 ms, audio courtesies).

    bench/courtesy_latency.py [path/to/tarvelo] [--runs N]
"""
import argparse
import statistics
import tempfile
import time

import console_suite


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default=console_suite.DEFAULT_BINARY)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as settings, tempfile.TemporaryDirectory() as data:
        proc, _ = console_suite.start(args.binary, settings, data)
        gaps = []
        for _ in range(args.runs):
            console_suite.ask(proc, "carrier on\nwait 5600\ncaption Form22", "caption Form22")
            dropped = time.monotonic()
            if not console_suite.ask(proc, "carrier off", "op Form1 SetPtt true"):
                break
            gaps.append(time.monotonic() - dropped)
            # Let the courtesy end before the next over.
            console_suite.ask(proc, "wait 3000\ncaption Form22", "caption Form22")
        console_suite.stop(proc)

    if gaps:
        ms = [g * 1000 for g in gaps]
        print(f"carrier drop to courtesy keyed over {len(ms)} overs: median {statistics.median(ms):.0f} ms, "
              f"min {min(ms):.0f} ms, max {max(ms):.0f} ms (hang time 500 ms)")


if __name__ == "__main__":
    main()
