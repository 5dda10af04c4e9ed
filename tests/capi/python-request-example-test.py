#!/usr/bin/env python3
"""Runs the ctypes request example (examples/python/request_outcome.py) against servers of
its own on 127.0.0.1 and checks the outcome it prints: an answer of status 500 with its
fault, a refused connection, and a silent server under a whole-request time-out.

Usage: python-request-example-test.py SOURCE_DIR LIBRARY
"""
import http.server
import pathlib
import socket
import subprocess
import sys
import tempfile
import threading

source, library = sys.argv[1:3]
script = pathlib.Path(source) / "examples/python/request_outcome.py"
FAULT = b"<soapenv:Envelope><soapenv:Body><soapenv:Fault/></soapenv:Body></soapenv:Envelope>"


class Faulting(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length") or 0))
        self.send_response(500)
        self.send_header("Content-Length", str(len(FAULT)))
        self.end_headers()
        self.wfile.write(FAULT)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Faulting)
threading.Thread(target=server.serve_forever, daemon=True).start()
silent = socket.socket()
silent.bind(("127.0.0.1", 0))
silent.listen(4)  # accepts (in the kernel) and never answers

with tempfile.NamedTemporaryFile(suffix=".xml") as request:
    request.write(b"<q/>")
    request.flush()
    cases = [
        (["http://127.0.0.1:%d/soap" % server.server_address[1]], 0,
         b"answered: HTTP status 500, %d bytes\n" % len(FAULT) + FAULT),
        (["http://127.0.0.1:1/soap"], 1, b"failed: connection refused (libcurl: "),
        (["http://127.0.0.1:%d/soap" % silent.getsockname()[1], "300"], 1, b"failed: timed out (libcurl: "),
    ]
    for arguments, status, start in cases:
        run = subprocess.run([sys.executable, str(script), library, arguments[0], request.name] + arguments[1:],
                             capture_output=True, timeout=60)
        if run.returncode != status or not run.stdout.startswith(start):
            sys.exit("python-request-example-test: %s gave %d and %r" % (arguments, run.returncode, run.stdout))
        if arguments[1:] and not run.stdout.rstrip().endswith(b"after the whole limit of 300 ms"):
            sys.exit("python-request-example-test: no limit named in %r" % run.stdout)
print("python-request-example-test: %d outcomes through ctypes" % len(cases))
