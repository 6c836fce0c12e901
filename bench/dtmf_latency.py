#!/usr/bin/env python3
"""The time from a DTMF event to the first chat line it causes: the suite runs headless on the
simulated node with a DTMF mute row set, and each keyed code is timed until the conference
controller's ".mute" line appears on the console.

    bench/dtmf_latency.py [path/to/tarvelo] [--runs N]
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
    parser.add_argument("--runs", type=int, default=50)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as settings, tempfile.TemporaryDirectory() as data:
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        proc = subprocess.Popen(
            [args.binary, "--node", "script", "--callsign", "W1AW-L", "--settings-dir", settings,
             "--data-dir", data, "--audio-sink", "fakesink"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True, bufsize=1)

        def until(prefix):
            while True:
                line = proc.stdout.readline()
                if not line or line.startswith(prefix):
                    return line

        proc.stdin.write("set Form6.Text4 K1ABC\nset Form6.Text9 456\ncaption Form6\n")
        proc.stdin.flush()
        until("caption Form6")
        times = []
        for _ in range(args.runs):
            start = time.monotonic()
            proc.stdin.write("dtmf 456\n")
            proc.stdin.flush()
            until("op Form6 SendChatText .mute K1ABC")
            times.append((time.monotonic() - start) * 1000)
            time.sleep(0.05)
        proc.stdin.write("quit\n")
        proc.stdin.close()
        proc.wait(timeout=30)

    times.sort()
    print(f"DTMF to first chat line over {args.runs} runs: median {statistics.median(times):.2f} ms, "
          f"90th percentile {times[int(0.9 * (len(times) - 1))]:.2f} ms, max {times[-1]:.2f} ms")


if __name__ == "__main__":
    main()
