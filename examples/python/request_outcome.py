#!/usr/bin/env python3
"""Sends one SOAP request through VAVezova's C interface with the standard library's ctypes
alone, and prints how it ended: the library's outcome, not just a body or nothing.

Usage: request_outcome.py LIBRARY URL REQUEST_FILE [TIMEOUT_MS [MAX_BYTES]]
  LIBRARY is libvavezova.so (or vavezova.dll). TIMEOUT_MS bounds the whole request and
  MAX_BYTES the body (0 or none: no limit of the library's own). Prints one line,
  "answered: HTTP status STATUS, LENGTH bytes" followed by the body, or
  "failed: REASON (libcurl: TEXT)", with "after the LIMIT limit of MS ms" for a time-out;
  exits 0 for an answer, 1 for a failure.
"""
import ctypes
import sys
import threading

ANSWERED = 0
REASONS = ["none", "unsupported scheme", "libcurl missing", "host not resolved", "connection refused",
           "TLS handshake", "TLS certificate", "timed out", "cut short", "too large", "out of memory", "other"]
LIMITS = ["no", "connect", "whole", "stall"]


class Outcome(ctypes.Structure):
    _fields_ = [("kind", ctypes.c_int), ("reason", ctypes.c_int), ("http_status", ctypes.c_long),
                ("body", ctypes.c_void_p), ("length", ctypes.c_size_t), ("curl_code", ctypes.c_int),
                ("curl_message", ctypes.c_char_p), ("limit", ctypes.c_int), ("limit_ms", ctypes.c_long)]


class Limits(ctypes.Structure):
    _fields_ = [("connect_timeout_ms", ctypes.c_long), ("timeout_ms", ctypes.c_long),
                ("stall_ms", ctypes.c_long), ("stall_bytes", ctypes.c_long),
                ("max_bytes", ctypes.c_size_t)]


# On Windows the C functions are __cdecl: CFUNCTYPE fits both systems.
OUTCOME_FN = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_int, ctypes.POINTER(Outcome))


def describe(outcome):
    """The outcome in one line, and the body of an answer (copied: it is lent for the call)."""
    if outcome.kind == ANSWERED:
        body = ctypes.string_at(outcome.body, outcome.length) if outcome.length else b""
        return "answered: HTTP status %d, %d bytes" % (outcome.http_status, outcome.length), body
    line = "failed: %s (libcurl: %s)" % (REASONS[outcome.reason], outcome.curl_message.decode("utf-8", "replace"))
    if outcome.limit:
        line += " after the %s limit of %d ms" % (LIMITS[outcome.limit], outcome.limit_ms)
    return line, b""


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    lib = ctypes.CDLL(sys.argv[1])
    lib.vavezova_manager_create_ex.restype = ctypes.c_void_p
    lib.vavezova_manager_create_ex.argtypes = [ctypes.c_char_p, ctypes.POINTER(Limits), OUTCOME_FN, ctypes.c_void_p]
    lib.vavezova_manager_send.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_char_p]
    lib.vavezova_manager_destroy.argtypes = [ctypes.c_void_p]

    limits = Limits(timeout_ms=int(sys.argv[4]) if len(sys.argv) > 4 else 0,
                    max_bytes=int(sys.argv[5]) if len(sys.argv) > 5 else 0)
    ended = threading.Event()
    result = {}

    # Runs on the request's worker thread; ctypes takes the interpreter's lock for it.
    def on_outcome(_context, _id, outcome):
        result["line"], result["body"] = describe(outcome.contents)
        result["answered"] = outcome.contents.kind == ANSWERED
        ended.set()

    callback = OUTCOME_FN(on_outcome)  # kept alive until the request has ended
    manager = lib.vavezova_manager_create_ex(sys.argv[2].encode(), ctypes.byref(limits), callback, None)
    if not manager:
        sys.exit("out of memory")
    with open(sys.argv[3], "rb") as request:
        if lib.vavezova_manager_send(manager, 1, request.read()) != 0:
            sys.exit("the request could not be set up")
    ended.wait()
    lib.vavezova_manager_destroy(manager)
    print(result["line"])
    sys.stdout.flush()
    sys.stdout.buffer.write(result["body"])
    sys.exit(0 if result["answered"] else 1)


if __name__ == "__main__":
    main()
