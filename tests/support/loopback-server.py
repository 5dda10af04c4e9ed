#!/usr/bin/env python3
"""A loopback HTTP server in a process of its own, for test programs that cannot run the
in-process one (the Windows tests under wine reach it on 127.0.0.1 like any other).

Usage: loopback-server.py start STATE_DIR   starts it in the background; returns once it listens
       loopback-server.py stop STATE_DIR    stops it by its process id

STATE_DIR gets `port` (the port of 127.0.0.1 it listens on), `pid`, and `log/TAG`: every
request to a path /TAG/... appended as `request LENGTH` + LF + the request's bytes (head and
body as received), and `hangup 0` + LF when a client hangs up on a held reply. The path
after the tag chooses the reply; each echoes the request body unless it says otherwise:
  /TAG/echo                   200
  /TAG/status/CODE            status CODE
  /TAG/pieces/COUNT/DELAY_MS  200 with the body in COUNT pieces, each after DELAY_MS
  /TAG/nobody                 200 without a body
  /TAG/cut                    200 whose Content-Length is twice the body: the connection
                              closes after the body, half-way through what was announced
  /TAG/close                  200 without a Content-Length: the body ends with the connection
  /TAG/moved                  302 to the URL that the request body names
  /TAG/hold                   nothing, until the client hangs up (also no TLS handshake for
                              an https URL)
  /TAG/nul                    200 with the body and a NUL byte in its middle
  /TAG/reset                  200 without a Content-Length, half the body, then a reset (RST)
  /TAG/hangup                 nothing: the connection closes once the request is read
  /TAG/drip/DELAY_MS          200 without a Content-Length, then one byte after each DELAY_MS,
                              until the client hangs up
  /TAG/endless                200 without a Content-Length, then 64 KiB pieces until the client
                              hangs up
  /TAG/big/LENGTH             200 announcing LENGTH bytes, then sending them
The server ends by itself after 30 minutes.
"""
import os
import select
import signal
import socket
import socketserver
import struct
import subprocess
import sys
import threading
import time

LIFETIME_S = 1800
HOLD_LIMIT_S = 300


def append_record(state, tag, kind, data=b""):
    log_dir = os.path.join(state, "log")
    with Handler.log_lock, open(os.path.join(log_dir, tag), "ab") as f:
        f.write(b"%s %d\n" % (kind, len(data)) + data)


class Handler(socketserver.BaseRequestHandler):
    log_lock = threading.Lock()
    state = ""

    def read_request(self):
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = self.request.recv(65536)
            if not chunk:
                return None
            data += chunk
        head, _, body = data.partition(b"\r\n\r\n")
        length = 0
        for line in head.split(b"\r\n")[1:]:
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"content-length":
                length = int(value.strip() or b"0")
        while len(body) < length:
            chunk = self.request.recv(65536)
            if not chunk:
                break
            body += chunk
        return head, body

    def handle(self):
        got = self.read_request()
        if got is None:
            return
        head, body = got
        path = head.split(b"\r\n")[0].split(b" ")[1].decode("latin-1")
        parts = [p for p in path.split("/") if p]
        tag = "".join(c for c in (parts[0] if parts else "none") if c.isalnum() or c in "-_")
        append_record(self.state, tag, b"request", head + b"\r\n\r\n" + body)
        mode, args = (parts[1], parts[2:]) if len(parts) > 1 else ("echo", [])
        try:
            if mode == "hold":
                self.hold(tag)
            elif mode == "nul":
                self.send(200, [body[:len(body) // 2] + b"\0" + body[len(body) // 2:]])
            elif mode == "reset":
                self.send(200, [body[:len(body) // 2]], length=-1)
                time.sleep(0.2)  # the client reads what came before the reset discards it
                self.request.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            elif mode == "hangup":
                pass
            elif mode == "drip":
                self.send(200, [], length=-1)
                self.stream(tag, b"d", int(args[0]) / 1000.0)
            elif mode == "endless":
                self.send(200, [], length=-1)
                self.stream(tag, b"e" * 65536, 0.0)
            elif mode == "big":
                self.send(200, [b"g" * int(args[0])])
            elif mode == "nobody":
                self.send(200, [b""])
            elif mode == "cut":
                self.send(200, [body], length=2 * len(body))
            elif mode == "close":
                self.send(200, [body], length=-1)
            elif mode == "moved":
                self.send(302, [body], extra=b"Location: %s\r\n" % body)
            elif mode == "status":
                self.send(int(args[0]), [body])
            elif mode == "pieces":
                count, delay = max(int(args[0]), 1), int(args[1]) / 1000.0
                size = max((len(body) + count - 1) // count, 1)
                self.send(200, [body[i:i + size] for i in range(0, len(body), size)], delay, len(body))
            else:
                self.send(200, [body])
        except (BrokenPipeError, ConnectionResetError):
            pass
        if mode == "reset":
            self.request.close()

    # length: the Content-Length to announce (by default the pieces' total); -1 announces none.
    # extra: more header lines.
    def send(self, status, pieces, delay=0.0, length=None, extra=b""):
        length = sum(len(p) for p in pieces) if length is None else length
        announced = b"Content-Length: %d\r\n" % length if length >= 0 else b""
        self.request.sendall(b"HTTP/1.0 %d Status\r\nContent-Type: text/xml\r\n%s%s\r\n"
                             % (status, announced, extra))
        for piece in pieces:
            if delay:
                time.sleep(delay)
            self.request.sendall(piece)

    # Sends piece after each delay until the client hangs up (or the hold limit).
    def stream(self, tag, piece, delay):
        deadline = time.monotonic() + HOLD_LIMIT_S
        try:
            while time.monotonic() < deadline:
                time.sleep(delay)
                self.request.sendall(piece)
        except OSError:
            append_record(self.state, tag, b"hangup")

    def hold(self, tag):
        deadline = time.monotonic() + HOLD_LIMIT_S
        while time.monotonic() < deadline:
            readable, _, _ = select.select([self.request], [], [], 0.05)
            if readable and not self.request.recv(65536):
                append_record(self.state, tag, b"hangup")
                return


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True
    # Tests send dozens of requests at once: a full backlog would drop connections, which
    # clients then see as connect time-outs.
    request_queue_size = 128


def serve(state):
    Handler.state = state
    server = Server(("127.0.0.1", 0), Handler)
    threading.Timer(LIFETIME_S, lambda: os._exit(0)).start()
    with open(os.path.join(state, "pid"), "w") as f:
        f.write("%d\n" % os.getpid())
    with open(os.path.join(state, "port.partial"), "w") as f:
        f.write("%d\n" % server.server_address[1])
    os.rename(os.path.join(state, "port.partial"), os.path.join(state, "port"))
    server.serve_forever()


def start(state):
    stop(state)
    os.makedirs(os.path.join(state, "log"), exist_ok=True)
    for name in os.listdir(os.path.join(state, "log")):
        os.remove(os.path.join(state, "log", name))
    # Detached, with no terminal or pipe of the caller: ctest waits for those to close.
    with open(os.devnull, "r+b") as null:
        subprocess.Popen([sys.executable, os.path.abspath(__file__), "serve", state],
                         stdin=null, stdout=null, stderr=null, start_new_session=True)
    port = os.path.join(state, "port")
    for _ in range(200):
        if os.path.exists(port):
            return 0
        time.sleep(0.05)
    print("loopback-server: did not start", file=sys.stderr)
    return 1


def stop(state):
    pid_file = os.path.join(state, "pid")
    if os.path.exists(pid_file):
        try:
            pid = int(open(pid_file).read())
            # Only our server: the number may belong to another process by now.
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                if os.path.basename(__file__).encode() in f.read():
                    os.kill(pid, signal.SIGTERM)
        except (OSError, ValueError):
            pass
    for name in ("port", "pid"):
        if os.path.exists(os.path.join(state, name)):
            os.remove(os.path.join(state, name))
    return 0


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop", "serve"):
        print(__doc__, file=sys.stderr)
        return 2
    command, state = sys.argv[1], os.path.abspath(sys.argv[2])
    if command == "serve":
        serve(state)
        return 0
    os.makedirs(state, exist_ok=True)
    return start(state) if command == "start" else stop(state)


if __name__ == "__main__":
    sys.exit(main())
