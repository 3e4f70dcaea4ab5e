#!/usr/bin/env python3
"""Another implementation's view of map archives, for the archive tests.

  zip_tool.py check ARCHIVE   tests every entry with zipfile, then prints one
                              line per file: name, size, SHA-256 (by name)
  zip_tool.py make ARCHIVE    writes the fixture archive; "-" writes it to
                              standard output, which as a pipe can't seek, so
                              every entry gets a data descriptor
"""

import hashlib
import sys
import zipfile

FILES = [
    ("map.json", b'{"format":2,"id":"oakvale"}' * 20, zipfile.ZIP_DEFLATED),
    ("theme.json", b"{}", zipfile.ZIP_STORED),
    ("models/", None, None),
    ("models/oak.obj", b"v 0 0 0\n" * 50, zipfile.ZIP_DEFLATED),
    ("textures/empty.png", b"", zipfile.ZIP_DEFLATED),
]


def check(path):
    with zipfile.ZipFile(path) as archive:
        bad = archive.testzip()
        if bad is not None:
            sys.stdout.write("damaged: %s\n" % bad)
            return 1
        for info in sorted(archive.infolist(), key=lambda i: i.filename):
            if info.is_dir():
                continue
            data = archive.read(info)
            sys.stdout.write("%s %d %s\n" % (info.filename, len(data), hashlib.sha256(data).hexdigest()))
    return 0


def make(path):
    target = sys.stdout.buffer if path == "-" else path
    with zipfile.ZipFile(target, "w") as archive:
        for name, data, method in FILES:
            if data is None:
                archive.mkdir(name)
            else:
                archive.writestr(zipfile.ZipInfo(name, (2026, 1, 2, 3, 4, 6)), data, compress_type=method)
        archive.comment = b"made by zipfile"
    return 0


if __name__ == "__main__":
    command, path = sys.argv[1], sys.argv[2]
    sys.exit(check(path) if command == "check" else make(path))
