#!/usr/bin/env python3
"""The cost of a fight over a window's size: another program (a tiling helper gone wrong) gives a
window a size the suite does not allow again the moment the suite has answered it, for a while. The
CPU the suite uses meanwhile, how often each second it answered, and the window's size once the
other program has stopped (the suite's own again, or not).

Needs a running X display with a window manager (DISPLAY), xdotool and build/bench/size_fight (built
with the benchmarks). The news download window (a fixed size) and the links window (one the sysop
may resize, on a local page, so nothing leaves the machine) are fought over in turn.

    bench/fight_cost.py [path/to/tarvelo] [--seconds 30] [--rounds 3] [--size 3000x2000]

Each round prints each window's figures; the summary gives min/median/max of the CPU over the rounds.
"""
import argparse
import os
import shutil
import subprocess
import tempfile
import time

import console_suite
from idle_cpu import cpu_seconds
from links_focus import spread, window_of, xdotool

FIGHT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "bench", "size_fight")


def size_of(window):
    shown = xdotool("getwindowgeometry", window)
    return shown[shown.index("Geometry:") + 1] if "Geometry:" in shown else "unknown"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default=console_suite.DEFAULT_BINARY)
    parser.add_argument("--seconds", type=float, default=30.0)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--size", default="3000x2000")
    parser.add_argument("--fight", default=FIGHT, help="the size_fight program")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        raise SystemExit("needs an X display (DISPLAY) with a window manager")
    if not shutil.which("xdotool") or not os.access(args.fight, os.X_OK):
        raise SystemExit(f"needs xdotool and {args.fight} (scripts/build builds it)")
    width, height = args.size.split("x")

    cpu = {"news": [], "links": []}
    with tempfile.TemporaryDirectory() as settings, tempfile.TemporaryDirectory() as data:
        page = os.path.join(data, "page.html")
        with open(page, "w") as f:
            f.write("<html><body><h1>Links</h1><p>A local page.</p></body></html>")
        proc, _ = console_suite.start(args.binary, settings, data, quiet=True, env={"QT_QPA_PLATFORM": "xcb"})
        try:
            console_suite.send(proc, f"set Form99.Text2 file://{page}\nclick Form99.Command6\nshow Form99\nshow Form13")
            if not console_suite.ask(proc, "get Form99.WebBrowser1", "value Form99.WebBrowser1"):
                raise SystemExit("the program ended when its windows were shown")
            windows = {}
            for name, form in (("news", "Form13"), ("links", "Form99")):
                caption = console_suite.ask(proc, f"caption {form}", f"caption {form}").split(" ", 2)[2].strip()
                windows[name] = window_of(proc.pid, caption)
            time.sleep(3)
            for n in range(1, args.rounds + 1):
                for name, window in windows.items():
                    before = cpu_seconds(proc.pid)
                    begin = time.monotonic()
                    fought = subprocess.run([args.fight, window, width, height, str(args.seconds)],
                                            capture_output=True, text=True).stdout.strip().splitlines()
                    used = 100 * (cpu_seconds(proc.pid) - before) / (time.monotonic() - begin)
                    cpu[name].append(used)
                    time.sleep(2)  # the last size imposed is answered within a second
                    print(f"round {n}, {name} window: {used:.2f} % of a core; {fought[0] if fought else '?'}; "
                          f"afterwards {size_of(window)}", flush=True)
        finally:
            console_suite.stop(proc)

    for name, values in cpu.items():
        print(f"{name} window: {spread(values, ' % of a core')}")


if __name__ == "__main__":
    main()
