#!/usr/bin/env python3
"""Runs the suite headless against the simulated node and measures, over several armed RF overs,
the time from the local carrier's drop to the transmitter keyed for the courtesy file (default
hang time 500 ms, anti-kerchunk time 5000 ms, audio courtesies).

    bench/courtesy_latency.py [path/to/tarvelo] [--runs N]
"""
import argparse
import os
import statistics
import subprocess
import tempfile
import time


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default=os.path.join(here, "..", "build", "src", "app", "tarvelo"))
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as settings, tempfile.TemporaryDirectory() as data:
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        proc = subprocess.Popen(
            [args.binary, "--node", "script", "--callsign", "W1AW-L", "--settings-dir", settings,
             "--data-dir", data, "--audio-sink", "fakesink"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True, bufsize=1)

        def send(line):
            proc.stdin.write(line + "\n")
            proc.stdin.flush()

        def wait_for(prefix):
            while True:
                line = proc.stdout.readline()
                if not line or line.startswith(prefix):
                    return line

        send("caption Form5")
        wait_for("caption Form5")
        gaps = []
        for _ in range(args.runs):
            send("carrier on")
            send("wait 5600")
            send("caption Form22")
            wait_for("caption Form22")
            dropped = time.monotonic()
            send("carrier off")
            if not wait_for("op Form1 SetPtt true"):
                break
            gaps.append(time.monotonic() - dropped)
            # Let the courtesy end before the next over.
            send("wait 3000")
            send("caption Form22")
            wait_for("caption Form22")
        send("quit")
        proc.stdin.close()
        proc.wait(timeout=30)

    if gaps:
        ms = [g * 1000 for g in gaps]
        print(f"carrier drop to courtesy keyed over {len(ms)} overs: median {statistics.median(ms):.0f} ms, "
              f"min {min(ms):.0f} ms, max {max(ms):.0f} ms (hang time 500 ms)")


if __name__ == "__main__":
    main()
