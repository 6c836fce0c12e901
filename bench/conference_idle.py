#!/usr/bin/env python3
"""CPU use of the idle suite while the conference controller polls its four conferences ten
times a second and finds them linked (each poll then repaints the status), against the same
suite with no profile selected and nothing linked, the floor of every window's timers.

    bench/conference_idle.py [path/to/tarvelo] [--idle SECONDS]
"""
import argparse
import os
import tempfile
import time

import console_suite


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks


def idle_cpu(binary, idle, ini, commands):
    with tempfile.TemporaryDirectory() as settings, tempfile.TemporaryDirectory() as data:
        with open(os.path.join(settings, "wardulo.ini"), "w") as f:
            f.write(ini)
        proc, _ = console_suite.start(binary, settings, data, commands=commands, form="Form6")
        time.sleep(1.0)
        before = cpu_seconds(proc.pid)
        time.sleep(idle)
        used = cpu_seconds(proc.pid) - before
        console_suite.stop(proc)
    return used


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default=console_suite.DEFAULT_BINARY)
    parser.add_argument("--idle", type=float, default=10.0)
    args = parser.parse_args()

    names = "".join(f"CONFERENCE{'' if n == 1 else n}=*CONF{n}*\n" for n in range(1, 5))
    linked = idle_cpu(args.binary, args.idle, "[SETTINGS]\n" + names + "OPTION1=1\n",
                      [f"connect *CONF{n}*" for n in range(1, 5)])
    floor = idle_cpu(args.binary, args.idle, "[SETTINGS]\nOPTION1=0\n", [])
    for label, used in (("four conferences linked and polled", linked), ("nothing linked, no profile", floor)):
        print(f"{label}: {used:.2f} s CPU in {args.idle:.0f} s ({100 * used / args.idle:.1f} % of one core)")


if __name__ == "__main__":
    main()
