#!/usr/bin/python3
"""A console answer longer than the output holds: `set Form13.txtURL` to a long text, `get` it,
three more `get`s, then `quit`, the output read as it comes. For each length, each round: whether
the answers after the long one came (10 s at most are given them), what became of the long one,
whether `ended` came, and the time from `quit` to the end; then min / median / max of that time.

    long_output_line.py [build/src/app/tarvelo] [--rounds N] [--megabytes 4.5 3]
"""
import argparse
import os
import statistics
import sys
import tempfile
import threading
import time

import console_suite

ANSWER_WAIT = 10.0


def one_round(binary, size):
    with tempfile.TemporaryDirectory() as folder:
        proc, _ = console_suite.start(binary, os.path.join(folder, "settings"),
                                      os.path.join(folder, "data"), quiet=True)
        lines = []

        def read():
            for line in proc.stdout:
                lines.append(line.rstrip("\n"))

        reader = threading.Thread(target=read, daemon=True)
        reader.start()
        console_suite.send(proc, "set Form13.txtURL " + "x" * size)
        console_suite.send(proc, "get Form13.txtURL\nget Form5.Label2\nget Form5.Label2\nget Form5.Label2")
        asked = time.monotonic()
        while (sum(line.startswith("value Form5.Label2 ") for line in list(lines)) < 3
               and time.monotonic() - asked < ANSWER_WAIT and proc.poll() is None):
            time.sleep(0.005)
        answers = sum(line.startswith("value Form5.Label2 ") for line in list(lines))
        quit_at = time.monotonic()
        console_suite.send(proc, "quit")
        proc.wait(timeout=60)
        ended_after = time.monotonic() - quit_at
        reader.join(timeout=10)
        if any(line.startswith("value Form13.txtURL ") for line in lines):
            long_one = "given whole"
        elif any("left out" in line for line in lines):
            long_one = "left out, told"
        else:
            long_one = "lost, untold"
        return ended_after, answers, long_one, "ended" in lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary", nargs="?", default=console_suite.DEFAULT_BINARY)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--megabytes", type=float, nargs="+", default=[4.5, 3.0])
    options = parser.parse_args()
    for megabytes in options.megabytes:
        size = int(megabytes * 1000 * 1000)
        times = []
        for number in range(1, options.rounds + 1):
            ended_after, answers, long_one, ended = one_round(options.binary, size)
            times.append(ended_after)
            print(f"{megabytes} MB, round {number}: quit to the end {ended_after:.3f} s, "
                  f"answers after the long one {answers}/3, the long one {long_one}, "
                  f"'ended' {'came' if ended else 'never came'}", flush=True)
        print(f"{megabytes} MB: quit to the end min {min(times):.3f} s, median "
              f"{statistics.median(times):.3f} s, max {max(times):.3f} s", flush=True)


if __name__ == "__main__":
    sys.exit(main())
