#!/usr/bin/python3
"""A console answer longer than the output holds: `set Form13.txtURL` to a long text, `get` it,
three more `get`s, then `quit`, the output read as it comes. For each length, each round: whether
the answers after the long one came (10 s at most are given them), what became of the long one,
whether `ended` came, and the time from `quit` to the end; then min / median / max of that time.

With --edge, the answer of exactly the bound (4 MiB with its newline) followed by a short answer
and `quit`, the output a regular file and a pipe read at once: what arrives, each round. With
--in-a-row, three answers of 1.5 to 3 MB in a row then a short one, the output read at once: in
how many rounds lines were left out, and the note that said so.

    long_output_line.py [build/src/app/tarvelo] [--rounds N] [--megabytes 4.5 3]
    long_output_line.py [build/src/app/tarvelo] --edge [--rounds N]
    long_output_line.py [build/src/app/tarvelo] --in-a-row [--rounds N]
"""
import argparse
import io
import os
import statistics
import subprocess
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


# The bound of each output stream, and the text that makes `get Form13.txtURL` answer with
# exactly that many bytes, its newline included.
BOUND = 4 << 20
ANSWER_PREFIX = "value Form13.txtURL "
EDGE_TEXT = BOUND - len(ANSWER_PREFIX) - 1


def run_script(binary, script, to_file):
    """Runs the console on a whole script, its standard output a regular file or a pipe read at
    once; returns the lines it wrote."""
    with tempfile.TemporaryDirectory() as folder:
        command = [binary, "--node", "script", "--callsign", "W1AW-L", "--audio-sink", "fakesink",
                   "--settings-dir", os.path.join(folder, "settings"),
                   "--data-dir", os.path.join(folder, "data")]
        environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        out_path = os.path.join(folder, "out.txt")
        with open(out_path, "wb") as out_file:
            proc = subprocess.Popen(command, stdin=subprocess.PIPE,
                                    stdout=out_file if to_file else subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, env=environment)
            lines = []
            reader = None
            if not to_file:
                # Read at once, a line at a time, as a script that drives the console reads it.
                def read():
                    for line in io.TextIOWrapper(proc.stdout, encoding="utf-8", errors="replace"):
                        lines.append(line.rstrip("\n"))
                reader = threading.Thread(target=read, daemon=True)
                reader.start()
            proc.stdin.write(script.encode())
            proc.stdin.close()
            proc.wait(timeout=120)
            if reader:
                reader.join(timeout=30)
        if to_file:
            with open(out_path, "rb") as written:
                lines = written.read().decode("utf-8", "replace").split("\n")
        return lines


def summary(lines):
    """What arrived, one short text: each answer by its size, notes whole, `ended`."""
    shown = []
    for line in lines:
        if line.startswith(ANSWER_PREFIX):
            shown.append(f"txtURL answer {len(line) + 1} bytes")
        elif line.startswith("value ") or line.startswith("tarvelo: ") or line == "ended":
            shown.append(line)
    return "; ".join(shown)


def edge(binary, rounds):
    script = (f"set Form13.txtURL {'x' * EDGE_TEXT}\nget Form13.txtURL\nget Form5.Command5\n"
              "quit\n")
    for to_file in (True, False):
        whole = 0
        for number in range(1, rounds + 1):
            lines = run_script(binary, script, to_file)
            arrived = (any(len(line) + 1 == BOUND and line.startswith(ANSWER_PREFIX) for line in lines)
                       and any(line.startswith("value Form5.Command5 ") for line in lines)
                       and "ended" in lines and not any("left out" in line for line in lines))
            whole += arrived
            print(f"edge, output {'a regular file' if to_file else 'a pipe read at once'}, round "
                  f"{number}: {summary(lines)}", flush=True)
        print(f"edge, output {'a regular file' if to_file else 'a pipe read at once'}: every line "
              f"and no note in {whole} of {rounds}", flush=True)


def in_a_row(binary, rounds):
    lost = 0
    for number in range(1, rounds + 1):
        # From 1.5 MB in the first round to 3 MB in the last.
        size = int(1.5e6 + 1.5e6 * (number - 1) / max(rounds - 1, 1))
        script = (f"set Form13.txtURL {'x' * size}\n" + "get Form13.txtURL\n" * 3 +
                  "get Form5.Command5\nquit\n")
        lines = run_script(binary, script, False)
        answers = sum(line.startswith(ANSWER_PREFIX) for line in lines)
        short = any(line.startswith("value Form5.Command5 ") for line in lines)
        notes = [line for line in lines if "left out" in line]
        whole = answers == 3 and short and "ended" in lines
        lost += not whole
        print(f"three of {size / 1e6:.2f} MB then a short one, round {number}: {answers}/3 long, short "
              f"{'came' if short else 'lost'}, 'ended' {'came' if 'ended' in lines else 'lost'}"
              f"{', note: ' + ' | '.join(notes) if notes else ''}", flush=True)
    print(f"three in a row: lines left out in {lost} of {rounds}", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary", nargs="?", default=console_suite.DEFAULT_BINARY)
    parser.add_argument("--rounds", type=int, default=None)
    parser.add_argument("--megabytes", type=float, nargs="+", default=[4.5, 3.0])
    parser.add_argument("--edge", action="store_true")
    parser.add_argument("--in-a-row", action="store_true")
    options = parser.parse_args()
    if options.edge:
        return edge(options.binary, options.rounds or 3)
    if options.in_a_row:
        return in_a_row(options.binary, options.rounds or 10)
    options.rounds = options.rounds or 5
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
