#!/usr/bin/env python3
"""Writes the ZIP fixtures of the codec tests into the folder given as the only argument.

Every archive is made by a real tool: Info-ZIP's zip (deflated, stored, streamed to a pipe
so that it writes a data descriptor, with a directory entry) and Python's zipfile (stored,
deflated, several entries, a comment, empty archives and entries, bzip2 entries, many
entries). The payloads are written beside them for comparison.
"""
import base64
import os
import random
import subprocess
import sys
import zipfile

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def path(name):
    return os.path.join(out, name)


def write(name, data):
    with open(path(name), "wb") as f:
        f.write(data)


small = b"<string>Hello from a zipped payload</string>"
rng = random.Random(4)
words = [b"alpha", b"beta", b"gamma", b"delta", b"omega", b"sigma", b"kappa", b"zeta"]
# Random enough that its deflated form spans several 16 KiB input chunks.
big = b"<list>" + b"".join(
    b"<string>" + b" ".join(rng.choice(words) + str(rng.randrange(10**6)).encode()
                            for _ in range(6)) + b"</string>\n"
    for _ in range(3000)) + b"</list>"
write("small.xml", small)
write("big.xml", big)

# Info-ZIP zip. -X leaves out extra attributes, so the fixtures do not depend on the clock.
for name in ("zip_deflated.zip", "zip_stored.zip", "zip_dir.zip"):
    if os.path.exists(path(name)):
        os.remove(path(name))
subprocess.run(["zip", "-q", "-X", "zip_deflated.zip", "big.xml"], cwd=out, check=True)
subprocess.run(["zip", "-q", "-X", "-0", "zip_stored.zip", "big.xml"], cwd=out, check=True)


# Written to a pipe zip cannot seek back, so it follows the data with a data descriptor.
def zip_to_pipe(source, name):
    with open(path(source), "rb") as src, open(path(name), "wb") as dst:
        zipper = subprocess.Popen(["zip", "-q", "-X", "-", "-"], stdin=src, stdout=subprocess.PIPE)
        cat = subprocess.Popen(["cat"], stdin=zipper.stdout, stdout=dst)
        zipper.stdout.close()
        if zipper.wait() or cat.wait():
            sys.exit("zip - - | cat failed")


zip_to_pipe("big.xml", "zip_stream.zip")
zip_to_pipe("small.xml", "zip_stream_small.zip")
os.makedirs(path("dir"), exist_ok=True)
write(os.path.join("dir", "small.xml"), small)
subprocess.run(["zip", "-q", "-X", "-r", "zip_dir.zip", "dir"], cwd=out, check=True)


def pyzip(name, entries, comment=b""):
    """entries: (name, data, compression) in order."""
    with zipfile.ZipFile(path(name), "w") as z:
        for entry, data, method in entries:
            z.writestr(zipfile.ZipInfo(entry, date_time=(2020, 1, 1, 0, 0, 0)), data,
                       compress_type=method)
        z.comment = comment


S, D, B = zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED, zipfile.ZIP_BZIP2
pyzip("py_stored.zip", [("small.xml", small, S)])
pyzip("py_deflated.zip", [("small.xml", small, D)])
pyzip("py_multi.zip", [("a.xml", b"<string>first</string>", D),
                       ("b.xml", b"<string>second</string>", S),
                       ("small.xml", small, D)])
pyzip("py_comment.zip", [("small.xml", small, D)], comment=b"c" * 1000)
pyzip("py_empty.zip", [])
pyzip("py_empty_last.zip", [("small.xml", small, D), ("empty.txt", b"", S)])
pyzip("py_bzip2_second.zip", [("small.xml", small, D), ("more.xml", small, B)])
pyzip("py_bzip2_only.zip", [("small.xml", small, B)])
pyzip("py_zeros.zip", [("zeros.bin", bytes(1 << 20), D)])
pyzip("py_many.zip", [(str(i), b"", S) for i in range(65534)] +
      [("last.xml", b"<string>last</string>", S)])



def overstated(name, source, zeros):
    """The archive `source` with `zeros` zero bytes after its only entry's data, and a
    central directory that claims 0xFFFFFFFF for both of the entry's sizes."""
    with open(path(source), "rb") as f:
        z = bytearray(f.read())
    data_end = 30 + int.from_bytes(z[26:28], "little") + int.from_bytes(z[28:30], "little") \
        + int.from_bytes(z[18:22], "little")
    z[data_end:data_end] = bytes(zeros)
    end = z.rindex(b"PK\x05\x06")
    central = int.from_bytes(z[end + 16:end + 20], "little") + zeros
    z[end + 16:end + 20] = central.to_bytes(4, "little")
    z[central + 20:central + 28] = b"\xff" * 8
    write(name, bytes(z))


pyzip("py_tiny.zip", [("tiny.xml", b"<string>x</string>", D)])
overstated("py_overstated.zip", "py_tiny.zip", 1 << 16)

# The same deflated archive as Python's base64 module writes it for MIME: CR LF every 76.
with open(path("zip_deflated.zip"), "rb") as f:
    write("zip_deflated.mime.b64", base64.encodebytes(f.read()).replace(b"\n", b"\r\n"))
