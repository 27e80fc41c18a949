#!/usr/bin/env python3
"""Loopback HTTP server for the network tests and the benchmark.

Listens on 127.0.0.1 at an ephemeral port, prints the port on stdout and
serves until its standard input closes. Every request line and header block
it receives is kept; GET /_log answers them (one request per block, blocks
separated by a line "--") and is itself not kept.

Paths:
  /echo...        200, the request line and headers as received
  /status/404     404 Not Found with a body
  /nolength       200 without Content-Length, body then close
  /overlong       Content-Length 5 but a 12-byte body
  /dup            header X-Dup twice ("first", then "second")
  /reason         status 299 with the reason "Very Fine Indeed"
  /text           Content-Type "text"
  /empty          200 with Content-Length 0
  /slow           waits 2.5 seconds, then 200 "hello"
  /stall          waits 30 seconds before answering
  /bytes/N        200 with a body of N bytes (N up to 64 MiB)
  anything else   200 "hello"
"""
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LOG = []
LOG_LOCK = threading.Lock()
BODY_PATTERN = bytes(range(251))


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def raw(self, head, body=b""):
        self.wfile.write(head.encode("latin-1") + b"\r\n" + body)

    def do_GET(self):
        received = self.requestline + "\n" + "".join(
            f"{k}: {v}\n" for k, v in self.headers.items())
        if self.path == "/_log":
            with LOG_LOCK:
                body = "--\n".join(LOG).encode("latin-1")
            self.raw(f"HTTP/1.0 200 OK\r\nContent-Length: {len(body)}\r\n", body)
            return
        with LOG_LOCK:
            LOG.append(received)
        p = self.path
        if p.startswith("/echo"):
            body = received.encode("latin-1")
            self.raw(f"HTTP/1.0 200 OK\r\nContent-Length: {len(body)}\r\n", body)
        elif p == "/status/404":
            self.raw("HTTP/1.0 404 Not Found\r\nContent-Length: 7\r\n", b"missing")
        elif p == "/nolength":
            self.raw("HTTP/1.0 200 OK\r\n", b"streamed to the end")
        elif p == "/overlong":
            self.raw("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n", b"0123456789AB")
        elif p == "/dup":
            self.raw("HTTP/1.0 200 OK\r\nX-Dup: first\r\nX-Dup: second\r\n"
                     "X-Colons: a:b:c\r\nX-Empty:\r\nContent-Length: 2\r\n", b"ok")
        elif p == "/reason":
            self.raw("HTTP/1.0 299 Very Fine Indeed\r\nContent-Length: 2\r\n", b"ok")
        elif p == "/text":
            self.raw("HTTP/1.0 200 OK\r\nContent-Type: text\r\nContent-Length: 4\r\n", b"abcd")
        elif p == "/empty":
            self.raw("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n")
        elif p == "/slow":
            time.sleep(2.5)
            self.raw("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n", b"hello")
        elif p == "/stall":
            time.sleep(30)
        elif p.startswith("/bytes/") and p[7:].isdigit() and int(p[7:]) <= 64 << 20:
            n = int(p[7:])
            body = BODY_PATTERN * (n // len(BODY_PATTERN)) + BODY_PATTERN[:n % len(BODY_PATTERN)]
            self.raw(f"HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n"
                     f"Content-Length: {n}\r\n", body)
        else:
            self.raw("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n", b"hello")

    do_POST = do_GET
    do_HEAD = do_GET


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    sys.stdin.read()  # until the test closes our input
    server.shutdown()


if __name__ == "__main__":
    main()
