#!/usr/bin/env python3
"""Starts the suite headless with the start-up statistics post going to a loopback server and
reports the start-up time (to the main window shown, the post included), then the memory, the
browser processes and whether the browser engine is in memory at all with the links window
hidden, and the same after it is shown on a local page. Over several rounds (the first start of
a fresh data folder, which places the sound files, is left out) it prints min/median/max.

    bench/links_browser.py [path/to/tarvelo] [--rounds N]
"""
import argparse
import os
import statistics
import subprocess
import tempfile
import time

import console_suite


def children(pid):
    out = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            out.append(int(entry))
            out.extend(children(int(entry)))
    return out


def status_kib(pid, key):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def browser_processes(pid):
    names = []
    for c in children(pid):
        try:
            with open(f"/proc/{c}/comm") as f:
                names.append(f.read().strip())
        except OSError:
            pass
    return [n for n in names if "WebEngine" in n]


def engine_in_memory(pid):
    try:
        with open(f"/proc/{pid}/maps") as f:
            return "libQt6WebEngineCore" in f.read()
    except OSError:
        return False


def measure(pid):
    kids = children(pid)
    rss = status_kib(pid, "VmRSS") + sum(status_kib(c, "VmRSS") for c in kids)
    return {"peak": status_kib(pid, "VmHWM") / 1024, "with children": rss / 1024,
            "browser processes": len(browser_processes(pid)), "engine": engine_in_memory(pid)}


def spread(values, unit):
    return (f"min {min(values):.1f} / median {statistics.median(values):.1f} / max {max(values):.1f} {unit}"
            if values else "no rounds")


def one_round(binary, settings, data, port, page, show):
    """Start-up in ms, the figures with the links window hidden, and after it is shown (or None)."""
    # No sandbox setting of ours: the program settles the browser engine's sandbox itself, as root too.
    proc, seconds = console_suite.start(
        binary, settings, data, quiet=True,
        env={"TARVELO_STATS_SERVER": f"127.0.0.1:{port}", "QTWEBENGINE_DISABLE_SANDBOX": None})
    startup = seconds * 1000
    time.sleep(2)
    hidden = measure(proc.pid)
    shown = None
    if show:
        # A local page, so the benchmark sends nothing off this machine.
        console_suite.send(proc, f"set Form99.Text2 file://{page}\nclick Form99.Command6\nshow Form99")
        if console_suite.ask(proc, "get Form99.WebBrowser1", "value Form99.WebBrowser1"):
            time.sleep(5)
            shown = measure(proc.pid)
        else:
            shown = {"ended": proc.wait(timeout=30)}
    console_suite.stop(proc)
    return startup, hidden, shown


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default=console_suite.DEFAULT_BINARY)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as settings, tempfile.TemporaryDirectory() as data:
        server = subprocess.Popen(["/usr/bin/python3", os.path.join(here, "..", "tests", "support", "loopback_http.py"),
                                   data, "600"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        port = server.stdout.readline().strip()
        page = os.path.join(data, "page.html")
        with open(page, "w") as f:
            f.write("<html><body>A local page</body></html>")
        one_round(args.binary, settings, data, port, page, show=False)  # places the sound files
        startups, peaks, engines = [], [], 0
        for _ in range(args.rounds):
            startup, hidden, _ = one_round(args.binary, settings, data, port, page, show=False)
            startups.append(startup)
            peaks.append(hidden["peak"])
            engines += hidden["engine"]
        _, _, shown = one_round(args.binary, settings, data, port, page, show=True)
        server.stdin.close()
        server.wait(timeout=10)

    print(f"start-up to main window shown, post to a loopback server included ({args.rounds} rounds): "
          f"{spread(startups, 'ms')}")
    print(f"links window hidden: peak memory {spread(peaks, 'MiB')} (program), "
          f"browser engine in memory in {engines} of {args.rounds} rounds")
    if "ended" in shown:
        print(f"after show Form99: the program ended (exit code {shown['ended']})")
        return
    print(f"after show Form99: peak memory {shown['peak']:.1f} MiB (program), resident with children "
          f"{shown['with children']:.1f} MiB, browser processes {shown['browser processes']}, "
          f"browser engine in memory: {'yes' if shown['engine'] else 'no'}")


if __name__ == "__main__":
    main()
