#!/usr/bin/env python3
"""Reads a .rivokmap container from its format's description alone, so the
tests can check that what Rivok writes is what the format says.

Prints one line per entry, in file order: name, unpacked size, SHA-256.
Exits non-zero on anything that breaks the format."""

import hashlib
import struct
import sys
import zlib


def fail(message):
    sys.stderr.write(message + "\n")
    sys.exit(1)


def main(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"RIVOKMAP":
        fail("bad magic")
    version, count = struct.unpack(">II", data[8:16])
    if version != 1:
        fail("version %d" % version)
    at = 16
    names = []
    for _ in range(count):
        (name_length,) = struct.unpack(">H", data[at:at + 2])
        at += 2
        name = data[at:at + name_length].decode("ascii")
        at += name_length
        encoding = data[at]
        stored_size, unpacked_size = struct.unpack(">II", data[at + 1:at + 9])
        at += 9
        stored = data[at:at + stored_size]
        if len(stored) != stored_size:
            fail("%s is cut short" % name)
        at += stored_size
        if encoding == 0:
            raw = stored
        elif encoding == 1:
            inflater = zlib.decompressobj(-15)
            raw = inflater.decompress(stored) + inflater.flush()
            if not inflater.eof:
                fail("%s: the stream doesn't end" % name)
        else:
            fail("%s: encoding %d" % (name, encoding))
        if len(raw) != unpacked_size:
            fail("%s: %d bytes, not %d" % (name, len(raw), unpacked_size))
        if name in names:
            fail("%s twice" % name)
        names.append(name)
        sys.stdout.write("%s %d %s\n" % (name, len(raw), hashlib.sha256(raw).hexdigest()))
    if at != len(data):
        fail("%d bytes after the last entry" % (len(data) - at))
    if not names or names[0] != "map.json":
        fail("map.json isn't first")


if __name__ == "__main__":
    main(sys.argv[1])
