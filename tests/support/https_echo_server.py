#!/usr/bin/env python3
"""Runs a command beside an HTTPS server of its own on 127.0.0.1.

    https_echo_server.py [--windows-paths] -- COMMAND [ARG...]

For each run it makes a fresh self-signed certificate (EC P-256) for 127.0.0.1 with openssl,
serves HTTPS on an ephemeral port of 127.0.0.1 with it, and runs COMMAND with

    VAVEZOVA_TEST_HTTPS_URL            https://127.0.0.1:<port>
    VAVEZOVA_TEST_HTTPS_CA_FILE        that certificate (PEM): a client trusting it accepts the server
    VAVEZOVA_TEST_HTTPS_OTHER_CA_FILE  a certificate that did not sign the server's (PEM)
    VAVEZOVA_TEST_HTTPS_NO_TLS_URL     https://127.0.0.1:<port> of the same echo in plain HTTP,
                                       where every TLS handshake fails
    VAVEZOVA_TEST_HTTP_URL             http://127.0.0.1:<port> of that plain echo
    VAVEZOVA_TEST_HTTPS_CA_FOLDER      a folder holding the server's certificate under its
                                       OpenSSL hash name (c_rehash's form)
    VAVEZOVA_TEST_HTTPS_PIN            sha256//<base64> of the server's public key
    VAVEZOVA_TEST_HTTPS_OTHER_PIN      the same of the other certificate's key
    VAVEZOVA_TEST_HTTPS_MTLS_URL       https://127.0.0.1:<port> of the same echo with the same
                                       certificate, which demands a client certificate
    VAVEZOVA_TEST_HTTPS_CLIENT_CERT    a client certificate (RSA) that server accepts (PEM),
    VAVEZOVA_TEST_HTTPS_CLIENT_KEY     its key (PEM),
    VAVEZOVA_TEST_HTTPS_CLIENT_P12     and both in a PKCS#12 file without password

then stops the server and exits with COMMAND's status. Every request is answered 200 with
its own body (Content-Type text/xml), over HTTP/1.0, and then the connection is closed
without a TLS close_notify; the path chooses the Content-Length and how the reply ends:
    /close          none: the body ends with the connection
    /cut            twice the body's length: the connection closes half-way through
    /notify         none, and the TLS close_notify before the connection closes
    /half-close     none, half of the body, then the connection closes
    /half-reset     none, half of the body, then a TCP reset
    /half-noise     none, half of the body, then 37 bytes on the TCP connection that are no
                    TLS record (in plain HTTP: more body), then the connection closes
    /chunked        HTTP/1.1, the body as one chunk and the last chunk, then the connection closes
    /chunked-reset  HTTP/1.1, half of the body as one chunk, then a TCP reset
    other           the body's length
and these keep the connection for the next request (HTTP/1.1):
    /kept           the body's length
    /kept-chunked   the body in chunks of 7000 bytes and the last chunk
    /kept-close     the body's length and "Connection: close", then the connection closes
    /kept-slow      for the body "slow", 4000 bytes in pieces of 400 after each 100 ms;
                    for any other, as /kept
A second segment of the path (/kept/TAG, /anything/TAG) tags the request: the server counts
the connections whose first request had each tag, and of those the ones whose TLS handshake
resumed an earlier session; /count/TAG answers "CONNECTIONS RESUMED" for TAG.
The certificate names 127.0.0.1 as an IP address and as a DNS name: libcurl's Schannel
back end matches DNS names only.
--windows-paths gives the files as wine sees them (the Z: drive that every prefix maps to /),
for a COMMAND that runs under wine. Nothing is added to any trust store.
"""
import base64
import hashlib
import http.server
import os
import shutil
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import threading
import time

NOISE = b"37 bytes that are not any TLS record."
# How long a reply that ends in a reset waits first, so that the client has read what came
# before it: a reset throws away what the sender has not sent yet.
RESET_PAUSE_S = 0.05


def make_certificate(folder, name, key_options=("-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1")):
    cert = os.path.join(folder, name + ".pem")
    key = os.path.join(folder, name + ".key")
    subprocess.run(
        ["openssl", "req", "-x509", *key_options,
         "-nodes", "-days", "2", "-keyout", key, "-out", cert, "-subj", "/CN=127.0.0.1",
         "-addext", "subjectAltName=IP:127.0.0.1,DNS:127.0.0.1"],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


def rsa_key_wine_signs_with(folder, name):
    """A 2048-bit RSA key whose private exponent has the modulus's full 256 bytes: wine's
    Schannel imports a PKCS#12 key with a shorter one (a leading zero byte, about one key in
    thirty) but then fails every signature with it ("Public key signing has failed")."""
    key = os.path.join(folder, name + ".rsa")
    while True:
        subprocess.run(["openssl", "genrsa", "-out", key, "2048"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        text = subprocess.run(["openssl", "rsa", "-in", key, "-noout", "-text"], check=True,
                              capture_output=True, text=True).stdout
        exponent = text.split("privateExponent:")[1].split("prime1:")[0]
        octets = exponent.replace(":", " ").split()
        if octets[0] == "00":  # the sign octet of a number whose top bit is set
            octets = octets[1:]
        if len(octets) == 256:
            return key


def public_key_pin(cert):
    key = subprocess.run(["openssl", "x509", "-in", cert, "-noout", "-pubkey"], check=True,
                         capture_output=True).stdout
    der = subprocess.run(["openssl", "pkey", "-pubin", "-outform", "DER"], input=key, check=True,
                         capture_output=True).stdout
    return "sha256//" + base64.b64encode(hashlib.sha256(der).digest()).decode()


def hashed_folder(folder, cert):
    """A folder holding cert under the name OpenSSL looks for (its subject hash, ".0")."""
    hashed = os.path.join(folder, "hashed")
    os.mkdir(hashed)
    name = subprocess.run(["openssl", "x509", "-in", cert, "-noout", "-hash"], check=True,
                          capture_output=True, text=True).stdout.strip()
    shutil.copy(cert, os.path.join(hashed, name + ".0"))
    return hashed


def pkcs12(folder, cert, key):
    """cert and key in one PKCS#12 file without password, in the SHA-1 and 3DES form that
    every Schannel imports."""
    out = os.path.join(folder, "client.p12")
    subprocess.run(["openssl", "pkcs12", "-export", "-in", cert, "-inkey", key, "-out", out,
                    "-passout", "pass:", "-certpbe", "PBE-SHA1-3DES", "-keypbe", "PBE-SHA1-3DES",
                    "-macalg", "sha1"], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return out


KEPT_CHUNK = 7000
SLOW_BODY, SLOW_PIECE, SLOW_DELAY_S = b"s" * 4000, 400, 0.1


class EchoHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def setup(self):
        super().setup()
        self.counted = False

    def echo(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        half = body[:len(body) // 2]
        mode, _, tag = self.path.partition("/")[2].partition("/")
        mode = "/" + mode
        if mode == "/count":
            self.reply(b"%d %d" % self.server.counts(tag))
            return
        if tag and not self.counted:
            self.counted = True
            self.server.count(tag, isinstance(self.connection, ssl.SSLSocket) and self.connection.session_reused)
        if mode.startswith("/kept"):
            self.kept(mode, body)
            return
        if mode.startswith("/chunked"):
            sent = body if mode == "/chunked" else half
            self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n"
                             + b"%x\r\n%s\r\n" % (len(sent), sent))
            if self.path == "/chunked":
                self.wfile.write(b"0\r\n\r\n")
            else:
                self.reset()
            return
        self.send_response(200)
        self.send_header("Content-Type", "text/xml")
        if mode not in ("/close", "/notify") and not mode.startswith("/half"):
            self.send_header("Content-Length", str(len(body) * (2 if mode == "/cut" else 1)))
        self.end_headers()
        self.wfile.write(half if mode.startswith("/half") else body)
        if mode == "/half-reset":
            self.reset()
        elif mode == "/half-noise":
            os.write(self.connection.fileno(), NOISE)
        elif mode == "/notify" and isinstance(self.connection, ssl.SSLSocket):
            # Sends the alert without waiting for the client's own.
            self.connection.setblocking(False)
            try:
                self.connection.unwrap()
            except (ssl.SSLWantReadError, OSError):
                pass

    # 200 with body and its length, over HTTP/1.0: the connection closes after it.
    def reply(self, body):
        self.wfile.write(b"HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nContent-Length: %d\r\n\r\n%s"
                         % (len(body), body))

    # The HTTP/1.1 replies; all but /kept-close leave the connection open for the next request.
    def kept(self, mode, body):
        head = b"HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n"
        if mode == "/kept-chunked":
            chunks = [body[i:i + KEPT_CHUNK] for i in range(0, len(body), KEPT_CHUNK)]
            self.wfile.write(head + b"Transfer-Encoding: chunked\r\n\r\n"
                             + b"".join(b"%x\r\n%s\r\n" % (len(c), c) for c in chunks) + b"0\r\n\r\n")
        elif mode == "/kept-slow" and body == b"slow":
            self.wfile.write(head + b"Content-Length: %d\r\n\r\n" % len(SLOW_BODY))
            for at in range(0, len(SLOW_BODY), SLOW_PIECE):
                time.sleep(SLOW_DELAY_S)
                self.wfile.write(SLOW_BODY[at:at + SLOW_PIECE])
        else:
            closing = b"Connection: close\r\n" if mode == "/kept-close" else b""
            self.wfile.write(head + closing + b"Content-Length: %d\r\n\r\n%s" % (len(body), body))
        self.close_connection = mode == "/kept-close"

    # Ends the connection with a TCP reset (RST) instead of a close.
    def reset(self):
        time.sleep(RESET_PAUSE_S)
        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.connection.close()

    do_POST = echo
    do_GET = echo

    def log_message(self, *args):
        pass


class EchoServer(http.server.ThreadingHTTPServer):
    """The echo on an ephemeral port of 127.0.0.1, in TLS when given an SSL context."""
    daemon_threads = True

    def __init__(self, context=None):
        super().__init__(("127.0.0.1", 0), EchoHandler)
        self.context = context
        self.tally_lock = threading.Lock()
        self.tally = {}  # tag: [connections, resumed]

    def count(self, tag, resumed):
        with self.tally_lock:
            counts = self.tally.setdefault(tag, [0, 0])
            counts[0] += 1
            counts[1] += bool(resumed)

    def counts(self, tag):
        with self.tally_lock:
            return tuple(self.tally.get(tag, (0, 0)))

    # An https URL in either case: on the plain server, one whose TLS handshake fails.
    def url(self):
        return "https://127.0.0.1:%d" % self.server_address[1]

    # The handshake runs on the connection's own thread, so that a client that stalls or
    # refuses the certificate holds up nobody else.
    def finish_request(self, request, client_address):
        if self.context:
            try:
                request = self.context.wrap_socket(request, server_side=True)
            except (ssl.SSLError, OSError):
                return
        super().finish_request(request, client_address)

    def handle_error(self, request, client_address):
        pass

    def __enter__(self):
        # A short poll interval, because shutdown() waits for the loop to look again.
        threading.Thread(target=self.serve_forever, args=(0.02,), daemon=True).start()
        return self

    def __exit__(self, *exc):
        self.shutdown()
        self.server_close()


def main(argv):
    windows_paths = False
    while argv and argv[0] != "--":
        if argv[0] != "--windows-paths":
            sys.exit(__doc__)
        windows_paths = True
        argv = argv[1:]
    command = argv[1:]
    if not command:
        sys.exit(__doc__)

    def as_seen(path):
        return "Z:" + path.replace("/", "\\") if windows_paths else path

    with tempfile.TemporaryDirectory(prefix="vavezova-https-") as folder:
        cert, key = make_certificate(folder, "server")
        other, _ = make_certificate(folder, "other")
        # An RSA key: wine's Schannel imports no EC key from a PKCS#12 file.
        client_cert, client_key = make_certificate(
            folder, "client", ("-key", rsa_key_wine_signs_with(folder, "client")))
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        demanding = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        demanding.load_cert_chain(cert, key)
        demanding.verify_mode = ssl.CERT_REQUIRED
        demanding.load_verify_locations(client_cert)
        with EchoServer(context) as https, EchoServer() as plain, EchoServer(demanding) as mtls:
            env = dict(os.environ,
                       VAVEZOVA_TEST_HTTPS_URL=https.url(),
                       VAVEZOVA_TEST_HTTPS_CA_FILE=as_seen(cert),
                       VAVEZOVA_TEST_HTTPS_OTHER_CA_FILE=as_seen(other),
                       VAVEZOVA_TEST_HTTPS_NO_TLS_URL=plain.url(),
                       VAVEZOVA_TEST_HTTP_URL=plain.url().replace("https:", "http:", 1),
                       VAVEZOVA_TEST_HTTPS_CA_FOLDER=as_seen(hashed_folder(folder, cert)),
                       VAVEZOVA_TEST_HTTPS_PIN=public_key_pin(cert),
                       VAVEZOVA_TEST_HTTPS_OTHER_PIN=public_key_pin(other),
                       VAVEZOVA_TEST_HTTPS_MTLS_URL=mtls.url(),
                       VAVEZOVA_TEST_HTTPS_CLIENT_CERT=as_seen(client_cert),
                       VAVEZOVA_TEST_HTTPS_CLIENT_KEY=as_seen(client_key),
                       VAVEZOVA_TEST_HTTPS_CLIENT_P12=as_seen(pkcs12(folder, client_cert, client_key)))
            return subprocess.run(command, env=env).returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
