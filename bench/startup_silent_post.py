#!/usr/bin/env python3
"""Starts the suite headless with the start-up statistics post going to a server that accepts
the connection and never answers, and reports the start-up time (to the main window shown) over
several runs, beside the same start-up with nothing posted.

    bench/startup_silent_post.py [path/to/tarvelo] [--runs N]
"""
import argparse
import socket
import statistics
import tempfile
import threading

import console_suite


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
        # The start-up counts to the main window shown, the post included.
        proc, elapsed = console_suite.start(binary, settings, data, env={"TARVELO_STATS_SERVER": stats_server},
                                            quiet=True)
        console_suite.stop(proc)
        return elapsed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default=console_suite.DEFAULT_BINARY)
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
