#!/usr/bin/env python3
"""The start-up count pass on a network-like share: the sample installation's data drive on a
FUSE pass-through that answers every operation after 1 ms (tests/e2e/slowfs.py), every data
source populated. For each program given, in turns: the time from its start to its first
window (on the accessibility bus), to its first answer to a window manager's ping, and to the
totals line (every row counted). Medians of the rounds, with their range.

Run by bench/share-count, which provides the X display and the session bus.
Usage: share_count.py [--files N] [--rounds R] PROGRAM [PROGRAM ...]
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))

from desktop import (Program, Scene, SlowShare, WindowManagerMessages,  # noqa: E402
                     start_accessibility_bus, wait_for)


def populate(data, files):
    """`files` small configuration files in every data source's folder."""
    daten = os.path.join(data, "Daten")
    for source in sorted(os.listdir(daten)):
        folder = os.path.join(daten, source, "bench")
        os.makedirs(folder)
        for i in range(files):
            with open(os.path.join(folder, "part%05d.ini" % i), "w") as f:
                f.write("[Part]\nNumber=%d\n" % i)


def totals(main):
    for node in main.descendants():
        if node.role == "label" and " files with a total of " in node.name:
            return node
    return None


def measure(binary, files):
    scene = Scene(REPO)
    data = os.path.join(scene.root, "data")
    populate(data, files)
    share = SlowShare(data, os.path.join(scene.root, "share"), 1)
    manager = WindowManagerMessages()
    program = None
    try:
        scene.map_drive("d", share.mountpoint)
        started = time.monotonic()
        program = Program(binary, scene.environment())
        main = program.main_window()
        window = time.monotonic() - started
        manager.ping(program.x_window(main), timeout=600)
        ping = time.monotonic() - started
        wait_for(lambda: totals(main), "the totals", timeout=600)
        counted = time.monotonic() - started
        return window, ping, counted
    finally:
        if program is not None:
            program.stop()
        manager.disconnect()
        share.unmount()
        scene.remove()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--files", type=int, default=300, help="files per data source")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("programs", nargs="+")
    args = parser.parse_args()
    start_accessibility_bus()
    figures = {program: [] for program in args.programs}
    for _ in range(args.rounds):
        for program in args.programs:
            figures[program].append(measure(os.path.abspath(program), args.files))
    print("start-up count pass, share answering after 1 ms, %d files in each data source, "
          "%d rounds (median [min, max] seconds after start)" % (args.files, args.rounds))
    for program, rounds in figures.items():
        columns = []
        for name, values in zip(("first window", "first ping answered", "every row counted"),
                                zip(*rounds)):
            columns.append("%s %.2f [%.2f, %.2f]" % (name, statistics.median(values),
                                                     min(values), max(values)))
        print("  %s: %s" % (program, "; ".join(columns)))


if __name__ == "__main__":
    main()
