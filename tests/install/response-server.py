#!/usr/bin/env python3
"""A loopback HTTP server that answers every POST with the bytes of one file.

Usage: response-server.py RESPONSE_FILE PORT_FILE
Binds 127.0.0.1 on a free port, writes the port to PORT_FILE, and serves until it is
stopped (by its process id) or 300 seconds have passed.
"""
import http.server
import os
import sys
import threading


def main():
    response_file, port_file = sys.argv[1], sys.argv[2]
    with open(response_file, "rb") as f:
        body = f.read()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def do_POST(self):
            self.rfile.read(int(self.headers.get("Content-Length", "0")))
            self.send_response(200)
            self.send_header("Content-Type", "text/xml; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Timer(300, lambda: os._exit(0)).start()
    with open(port_file + ".partial", "w") as f:
        f.write("%d\n" % server.server_address[1])
    os.rename(port_file + ".partial", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
