"""Starts the installed program from its menu entry (gio launch), as a desktop's menu does, and
checks what the window system sees of it: the window class that the entry's StartupWMClass
names and an icon at several sizes. Then runs the end-to-end packing scenario against the
installed program. Run by tests/package/in-overlay on an X display and a session bus of its own.

Usage: launch.py DESKTOP_FILE
"""

import os
import re
import subprocess
import sys
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))

from desktop import Scene, find_application, start_accessibility_bus, wait_for, xdotool  # noqa: E402


def running(pid):
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().split(") ")[1][0] != "Z"
    except FileNotFoundError:
        return False


def main(desktop_file):
    scene = Scene(REPO)
    try:
        start_accessibility_bus()
        started = time.monotonic()
        subprocess.run(["gio", "launch", desktop_file], env=scene.environment(), check=True)
        app = wait_for(lambda: find_application(lambda a: a.name == "TarvokZIP"),
                       "the program on the accessibility bus")
        wait_for(lambda: any(w.find(role="push button", name="Start") for w in app.children()),
                 "the main dialog")
        print("gio launch to the main dialog: %.2f s" % (time.monotonic() - started))

        pid = app.acc.get_process_id()
        window = wait_for(lambda: xdotool("search", "--onlyvisible", "--pid", pid).split(),
                          "the program's X window")[0]
        wm_class = subprocess.run(["xprop", "-id", window, "WM_CLASS"], check=True,
                                  capture_output=True, text=True).stdout
        icon = subprocess.run(["xprop", "-id", window, "_NET_WM_ICON"], check=True,
                              capture_output=True, text=True).stdout
        sizes = re.findall(r"Icon \((\d+) x (\d+)\)", icon)
        print("WM_CLASS:", wm_class.split("=", 1)[1].strip(), "/ icon sizes:",
              " ".join(w for w, _ in sizes))
        assert wm_class.strip() == 'WM_CLASS(STRING) = "TarvokZIP", "TarvokZIP"', wm_class
        assert len(sizes) >= 4, "the window icon has too few sizes: %s" % sizes

        xdotool("windowfocus", "--sync", window)
        xdotool("key", "--clearmodifiers", "Escape")
        wait_for(lambda: not running(pid), "the program to end")
    finally:
        scene.remove()

    subprocess.run(["/usr/bin/python3", os.path.join(REPO, "tests", "e2e", "test_program.py"),
                    "/usr/bin/TarvokZIP", "StartToArchive"], check=True)


if __name__ == "__main__":
    main(sys.argv[1])
