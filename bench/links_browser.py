#!/usr/bin/env python3
"""Starts the suite headless with the start-up statistics post going to a loopback server and
reports the start-up time (to the main window shown, the post included), then the memory and the
browser processes with the links window hidden and after it is shown on a local page.

    bench/links_browser.py [path/to/tarvelo]
"""
import argparse
import os
import subprocess
import tempfile
import time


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


def report(label, pid):
    kids = children(pid)
    rss = status_kib(pid, "VmRSS") + sum(status_kib(c, "VmRSS") for c in kids)
    print(f"{label}: peak memory {status_kib(pid, 'VmHWM') / 1024:.1f} MiB (program), "
          f"resident with children {rss / 1024:.1f} MiB, browser processes {len(browser_processes(pid))}")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default=os.path.join(here, "..", "build", "src", "app", "tarvelo"))
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as settings, tempfile.TemporaryDirectory() as data:
        server = subprocess.Popen(["/usr/bin/python3", os.path.join(here, "..", "tests", "support", "loopback_http.py"),
                                   data, "120"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        port = server.stdout.readline().strip()
        page = os.path.join(data, "page.html")
        with open(page, "w") as f:
            f.write("<html><body>A local page</body></html>")
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", TARVELO_STATS_SERVER=f"127.0.0.1:{port}")
        if os.geteuid() == 0:
            env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        start = time.monotonic()
        proc = subprocess.Popen(
            [args.binary, "--node", "script", "--callsign", "W1AW-L", "--settings-dir", settings,
             "--data-dir", data, "--audio-sink", "fakesink"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, text=True,
            bufsize=1)

        def ask(command, prefix):
            proc.stdin.write(command + "\n")
            proc.stdin.flush()
            while True:
                line = proc.stdout.readline()
                if not line or line.startswith(prefix):
                    return line

        ask("caption Form5", "caption Form5")
        startup = time.monotonic() - start
        print(f"start-up to main window shown, post to a loopback server included: {startup * 1000:.0f} ms")
        time.sleep(2)
        report("links window hidden", proc.pid)
        # A local page, so the benchmark sends nothing off this machine.
        proc.stdin.write(f"set Form99.Text2 file://{page}\nclick Form99.Command6\nshow Form99\n")
        proc.stdin.flush()
        ask("get Form99.WebBrowser1", "value Form99.WebBrowser1")
        time.sleep(5)
        report("after show Form99", proc.pid)
        proc.stdin.write("quit\n")
        proc.stdin.close()
        proc.wait(timeout=30)
        server.stdin.close()
        server.wait(timeout=10)


if __name__ == "__main__":
    main()
