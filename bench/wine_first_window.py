#!/usr/bin/env python3
"""Time from starting TarvokZIP.exe under Wine to its main dialog on the screen.

Run under an X server (xvfb-run -a bench/wine_first_window.py ...). Each program named is a
TarvokZIP.exe (or the folder that holds it); the programs are started in turn, round after round,
in one Wine prefix whose server is kept running, so that every program meets the same warm Wine.
Prints the median and the range per program, and the size of its folder.
"""

import argparse
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

TITLE = "TarvokZIP"
DEADLINE = 60.0


def visible_window(name, env):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^" + name + "$"],
                           capture_output=True, text=True, env=env)
    return found.stdout.split()[0] if found.stdout.split() else None


def first_window(program, env):
    start = time.monotonic()
    process = subprocess.Popen(["wine", str(program)], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        while time.monotonic() - start < DEADLINE:
            if visible_window(TITLE, env):
                return time.monotonic() - start
            if process.poll() is not None:
                raise RuntimeError(f"{program} ended before its window showed")
            time.sleep(0.01)
        raise RuntimeError(f"no window of {program} within {DEADLINE} s")
    finally:
        process.kill()
        process.wait()
        gone = time.monotonic()
        while visible_window(TITLE, env) and time.monotonic() - gone < DEADLINE:
            time.sleep(0.01)


def folder_size(folder):
    return sum(p.stat().st_size for p in folder.rglob("*") if p.is_file())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--prefix", help="a Wine prefix to use (default: a new one)")
    parser.add_argument("programs", nargs="+", type=pathlib.Path)
    args = parser.parse_args()

    programs = [p / "TarvokZIP.exe" if p.is_dir() else p for p in args.programs]
    with tempfile.TemporaryDirectory(prefix="wine-first-window-") as work:
        prefix = args.prefix or os.path.join(work, "prefix")
        env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all",
                   WINEDLLOVERRIDES="mscoree,mshtml=", LC_ALL="C.UTF-8")
        subprocess.run(["wineboot", "-i"], env=env, check=True, capture_output=True)
        subprocess.run(["wineserver", "-w"], env=env, check=True)
        fonts = pathlib.Path(prefix, "drive_c/windows/Fonts")
        for font in pathlib.Path("/usr/share/wine/fonts").glob("tahoma*.ttf"):
            (fonts / font.name).write_bytes(font.read_bytes())
        keeper = subprocess.Popen(["wineserver", "-f", "-p"], env=env)
        try:
            times = {p: [] for p in programs}
            first_window(programs[0], env)  # Wine's own first start, not counted
            for _ in range(args.rounds):
                for program in programs:
                    times[program].append(first_window(program, env))
        finally:
            subprocess.run(["wineserver", "-k"], env=env, check=False)
            keeper.wait()
    print(f"wine_first_window: {args.rounds} rounds, {os.cpu_count()} processors")
    for program, values in times.items():
        print(f"{program}: first window after {statistics.median(values):.2f} s "
              f"[{min(values):.2f}, {max(values):.2f}]; exe {program.stat().st_size / 1e6:.2f} MB,"
              f" folder {folder_size(program.parent) / 1e6:.1f} MB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
