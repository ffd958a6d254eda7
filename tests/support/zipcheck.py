#!/usr/bin/env python3
"""Reads an archive with Python's zipfile and checks it as a reader we did not write.

Usage: zipcheck.py ARCHIVE [ENTRY=HOSTFILE ...]
Prints "entry <name>" for every entry in the order of the local headers, "time <name> <y m d H M S>" for each file,
then the run report (TarvokZIP.txt, decoded from UTF-16) after a line "report", if present.
Exits 1 when the archive is damaged or an entry differs from its host file.
"""
import sys
import zipfile


def main():
    archive = sys.argv[1]
    expected = dict(arg.split("=", 1) for arg in sys.argv[2:])
    problems = []
    with zipfile.ZipFile(archive) as z:
        bad = z.testzip()
        if bad is not None:
            problems.append("bad entry " + bad)
        # In the order of the local headers, which is the order of adding.
        for info in sorted(z.infolist(), key=lambda i: i.header_offset):
            print("entry", info.filename)
            if not info.is_dir():
                print("time", info.filename, *info.date_time)
        for name, host in expected.items():
            with open(host, "rb") as f:
                if z.read(name) != f.read():
                    problems.append("differs " + name)
        report = None
        if "TarvokZIP.txt" in z.namelist():
            data = z.read("TarvokZIP.txt")
            if not data.startswith(b"\xff\xfe"):
                problems.append("report without byte-order mark")
            text = data[2:].decode("utf-16-le")
            if "\n" in text.replace("\r\n", ""):
                problems.append("report line end without CR")
            report = text.replace("\r\n", "\n")
    for p in problems:
        print("problem", p)
    if report is not None:
        print("report")
        sys.stdout.write(report)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
