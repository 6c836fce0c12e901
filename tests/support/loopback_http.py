#!/usr/bin/python3
"""A small HTTP server on 127.0.0.1 for the transfer tests.

Prints its port on the first line, serves until its standard input closes or its lifetime ends.
Paths: /files/NAME (a file of the root folder), /missing (404 with a page), /cut?length=N&send=M
(announces N bytes, sends M, drops the connection), /nolength?n=N (no Content-Length),
/slow?n=N&chunk=C&delay=MS (C bytes every MS milliseconds), /stall?n=N (sends N bytes, then
nothing), /endless (no Content-Length, sends until the client goes), /trickle?delay=MS[&n=N] (no
Content-Length, one byte every MS milliseconds, N bytes or until the client goes),
/redirect?to=URL (302). POST: /silent (reads the request, never answers), /trickle?delay=MS&n=N
(answers with one byte every MS milliseconds, N bytes), any other path answers with what it
received.
"""
import http.server
import json
import os
import sys
import threading
import time
import urllib.parse

root = sys.argv[1] if len(sys.argv) > 1 else "."
lifetime = float(sys.argv[2]) if len(sys.argv) > 2 else 300.0


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def _head(self, status, length=None, extra=()):
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        if length is not None:
            self.send_header("Content-Length", str(length))
        else:
            self.send_header("Connection", "close")
        for k, v in extra:
            self.send_header(k, v)
        self.end_headers()

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        q = {k: v[0] for k, v in urllib.parse.parse_qs(url.query).items()}
        n = int(q.get("n", "0"))
        try:
            if url.path.startswith("/files/"):
                path = os.path.join(root, os.path.basename(url.path))
                if not os.path.isfile(path):
                    return self._missing()
                size = os.path.getsize(path)
                self._head(200, size)
                with open(path, "rb") as f:
                    while True:
                        block = f.read(1 << 16)
                        if not block:
                            break
                        self.wfile.write(block)
            elif url.path == "/missing":
                self._missing()
            elif url.path == "/cut":
                self._head(200, int(q["length"]))
                self.wfile.write(b"c" * int(q["send"]))
                self.wfile.flush()
                self.close_connection = True
            elif url.path == "/nolength":
                self._head(200)
                self.wfile.write(b"n" * n)
                self.close_connection = True
            elif url.path == "/slow":
                chunk, delay = int(q.get("chunk", "100")), int(q.get("delay", "20"))
                self._head(200, n)
                sent = 0
                while sent < n:
                    part = min(chunk, n - sent)
                    self.wfile.write(b"s" * part)
                    self.wfile.flush()
                    sent += part
                    time.sleep(delay / 1000.0)
            elif url.path == "/stall":
                self._head(200, n + 1000)
                self.wfile.write(b"t" * n)
                self.wfile.flush()
                time.sleep(min(lifetime, 30))
                self.close_connection = True
            elif url.path == "/endless":
                self._head(200)
                block = b"e" * (1 << 16)
                while True:
                    self.wfile.write(block)
            elif url.path == "/trickle":
                self._trickle(q)
            elif url.path == "/redirect":
                self._head(302, 0, [("Location", q["to"])])
            else:
                self._missing()
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True

    def _missing(self):
        page = b"<html><body>Not Found</body></html>"
        self._head(404, len(page))
        self.wfile.write(page)

    def _trickle(self, q):
        delay, n = int(q.get("delay", "400")), int(q.get("n", "-1"))
        self._head(200)
        self.close_connection = True
        while n != 0:
            self.wfile.write(b"t")
            self.wfile.flush()
            n -= 1
            time.sleep(delay / 1000.0)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        url = urllib.parse.urlsplit(self.path)
        q = {k: v[0] for k, v in urllib.parse.parse_qs(url.query).items()}
        try:
            if url.path == "/silent":
                time.sleep(lifetime)
                self.close_connection = True
                return
            if url.path == "/trickle":
                return self._trickle(q)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True
            return
        answer = json.dumps({
            "path": self.path,
            "version": self.request_version,
            "type": self.headers.get("Content-Type", ""),
            "agent": self.headers.get("User-Agent", ""),
            "body": body.decode("latin-1"),
        }).encode()
        self._head(200, len(answer))
        self.wfile.write(answer)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
deadline = time.monotonic() + lifetime


def wait_stdin():
    sys.stdin.read()
    os._exit(0)


threading.Thread(target=wait_stdin, daemon=True).start()
while time.monotonic() < deadline:
    time.sleep(0.2)
os._exit(0)
