#!/usr/bin/env python3
"""Starts the suite headless with the start-up statistics post going to a server that accepts
the connection and never answers, and reports the start-up time (to the main window shown) over
several runs, beside the same start-up with nothing posted.

    bench/startup_silent_post.py [path/to/tarvelo] [--runs N]
"""
import argparse
import os
import socket
import statistics
import subprocess
import tempfile
import threading
import time


def silent_server():
    """A server on 127.0.0.1 that accepts every connection, reads what comes and never answers."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    held = []

    def serve():
        while True:
            try:
                conn, _ = listener.accept()
            except OSError:
                return
            held.append(conn)
            threading.Thread(target=lambda c=conn: drain(c), daemon=True).start()

    def drain(conn):
        try:
            while conn.recv(65536):
                pass
        except OSError:
            pass

    threading.Thread(target=serve, daemon=True).start()
    return listener, held


def start_up(binary, stats_server):
    with tempfile.TemporaryDirectory() as settings, tempfile.TemporaryDirectory() as data:
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", TARVELO_STATS_SERVER=stats_server)
        start = time.monotonic()
        proc = subprocess.Popen(
            [binary, "--node", "script", "--callsign", "W1AW-L", "--settings-dir", settings,
             "--data-dir", data, "--audio-sink", "fakesink"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, text=True,
            bufsize=1)
        # The console answers only once the start-up (the main window's load, the post included)
        # has finished.
        proc.stdin.write("caption Form5\n")
        proc.stdin.flush()
        while True:
            line = proc.stdout.readline()
            if not line or line.startswith("caption Form5"):
                break
        elapsed = time.monotonic() - start
        proc.stdin.write("quit\n")
        proc.stdin.close()
        proc.wait(timeout=30)
        return elapsed


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default=os.path.join(here, "..", "build", "src", "app", "tarvelo"))
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()

    listener, _ = silent_server()
    port = listener.getsockname()[1]
    silent, none = [], []
    for _ in range(args.runs):
        none.append(start_up(args.binary, ""))
        silent.append(start_up(args.binary, f"127.0.0.1:{port}"))
    listener.close()

    def line(label, values):
        ms = [v * 1000 for v in values]
        print(f"{label}: min {min(ms):.0f} ms, median {statistics.median(ms):.0f} ms, max {max(ms):.0f} ms")

    print(f"start-up to main window shown, {args.runs} runs each")
    line("nothing posted             ", none)
    line("post to a silent server    ", silent)


if __name__ == "__main__":
    main()
