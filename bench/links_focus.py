#!/usr/bin/env python3
"""The links window left open on a desktop: the CPU the suite and its browser processes use
together while the window holds the keyboard focus (its first address box has the caret), against
the same window shown without the focus, measured in one run side by side, at the window's
design size and at a larger one.

Needs a running X display with a window manager (DISPLAY) and xdotool; the suite shows its
windows there. The links window shows a local page, so nothing leaves the machine.

    bench/links_focus.py [path/to/tarvelo] [--seconds 15] [--rounds 3] [--size 1056x602 2400x1300]

Extra environment for the suite goes in as NAME=VALUE with --env (QT_QUICK_BACKEND=rhi, say).
Each round measures focused then unfocused at every size; the summary gives min/median/max of
each and of the ratio focused / unfocused.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import tempfile
import time

import console_suite
from idle_cpu import cpu_seconds
from links_browser import children


def usage(pid, seconds):
    """Percent of a core the process and its children use over the seconds."""
    # The browser's processes as they are now: their threads come and go, the processes stay
    # (one that ends meanwhile counts for nothing rather than less than nothing).
    before = {p: cpu_seconds(p) for p in [pid, *children(pid)]}
    time.sleep(seconds)
    return 100 * sum(max(0.0, cpu_seconds(p) - used) for p, used in before.items()) / seconds


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.split()


def window_of(pid, name):
    """The X window of the suite with that title (the newest, if several match)."""
    for _ in range(100):
        found = xdotool("search", "--all", "--pid", str(pid), "--name", f"^{re.escape(name)}$")
        if found:
            return found[-1]
        time.sleep(0.1)
    raise SystemExit(f"no window named {name} on the display")


def spread(values, unit=""):
    return f"min {min(values):.2f} / median {statistics.median(values):.2f} / max {max(values):.2f}{unit}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default=console_suite.DEFAULT_BINARY)
    parser.add_argument("--seconds", type=float, default=15.0)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--settle", type=float, default=3.0)
    parser.add_argument("--size", nargs="+", default=["1056x602", "2400x1300"])
    parser.add_argument("--env", nargs="*", default=[], metavar="NAME=VALUE")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        raise SystemExit("needs an X display (DISPLAY) with a window manager")
    if not shutil.which("xdotool"):
        raise SystemExit("needs xdotool")

    env = {"QT_QPA_PLATFORM": "xcb"}
    env.update(item.split("=", 1) for item in args.env)
    results = {size: {"focused": [], "unfocused": []} for size in args.size}
    with tempfile.TemporaryDirectory() as settings, tempfile.TemporaryDirectory() as data:
        page = os.path.join(data, "page.html")
        with open(page, "w") as f:
            f.write("<html><body><h1>Links</h1><p>A local page.</p></body></html>")
        proc, _ = console_suite.start(args.binary, settings, data, quiet=True, env=env)
        try:
            console_suite.send(proc, f"set Form99.Text2 file://{page}\nclick Form99.Command6\nshow Form99")
            if not console_suite.ask(proc, "get Form99.WebBrowser1", "value Form99.WebBrowser1"):
                raise SystemExit("the program ended when the links window was shown")
            links = window_of(proc.pid, console_suite.ask(proc, "caption Form99", "caption Form99")
                              .split(" ", 2)[2].strip())
            other = window_of(proc.pid, console_suite.ask(proc, "caption Form5", "caption Form5")
                              .split(" ", 2)[2].strip())
            for n in range(1, args.rounds + 1):
                for size in args.size:
                    width, height = size.split("x")
                    xdotool("windowsize", "--sync", links, width, height)
                    shown = xdotool("getwindowgeometry", links)
                    shown = shown[shown.index("Geometry:") + 1] if "Geometry:" in shown else "unknown"
                    for state, window in (("focused", links), ("unfocused", other)):
                        xdotool("windowactivate", "--sync", window)
                        time.sleep(args.settle)
                        results[size][state].append(usage(proc.pid, args.seconds))
                    f, u = results[size]["focused"][-1], results[size]["unfocused"][-1]
                    print(f"round {n} at {size} (window {shown}): focused {f:.2f} % of a core, unfocused {u:.2f} %, "
                          f"ratio {f / u if u > 0 else float('inf'):.2f}", flush=True)
        finally:
            console_suite.stop(proc)

    for size in args.size:
        f, u = results[size]["focused"], results[size]["unfocused"]
        print(f"at {size}: focused {spread(f, ' %')}; unfocused {spread(u, ' %')}; "
              f"ratio {spread([a / b if b > 0 else float('inf') for a, b in zip(f, u)])}")


if __name__ == "__main__":
    main()
