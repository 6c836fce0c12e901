#!/usr/bin/env python3
"""CPU use of the idle suite while the conference controller polls its four conferences ten
times a second and finds them linked (each poll then repaints the status), against the same
suite with no profile selected and nothing linked, the floor of every window's timers.

    bench/conference_idle.py [path/to/tarvelo] [--idle SECONDS]
"""
import argparse
import os
import subprocess
import tempfile
import time


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks


def idle_cpu(binary, idle, ini, script):
    with tempfile.TemporaryDirectory() as settings, tempfile.TemporaryDirectory() as data:
        with open(os.path.join(settings, "wardulo.ini"), "w") as f:
            f.write(ini)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        proc = subprocess.Popen(
            [binary, "--node", "script", "--callsign", "W1AW-L", "--settings-dir", settings,
             "--data-dir", data, "--audio-sink", "fakesink"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True, bufsize=1)
        proc.stdin.write(script + "caption Form6\n")
        proc.stdin.flush()
        while True:
            line = proc.stdout.readline()
            if not line or line.startswith("caption Form6"):
                break
        time.sleep(1.0)
        before = cpu_seconds(proc.pid)
        time.sleep(idle)
        used = cpu_seconds(proc.pid) - before
        proc.stdin.write("quit\n")
        proc.stdin.close()
        proc.wait(timeout=30)
    return used


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default=os.path.join(here, "..", "build", "src", "app", "tarvelo"))
    parser.add_argument("--idle", type=float, default=10.0)
    args = parser.parse_args()

    names = "".join(f"CONFERENCE{'' if n == 1 else n}=*CONF{n}*\n" for n in range(1, 5))
    linked = idle_cpu(args.binary, args.idle, "[SETTINGS]\n" + names + "OPTION1=1\n",
                      "".join(f"connect *CONF{n}*\n" for n in range(1, 5)))
    floor = idle_cpu(args.binary, args.idle, "[SETTINGS]\nOPTION1=0\n", "")
    for label, used in (("four conferences linked and polled", linked), ("nothing linked, no profile", floor)):
        print(f"{label}: {used:.2f} s CPU in {args.idle:.0f} s ({100 * used / args.idle:.1f} % of one core)")


if __name__ == "__main__":
    main()
