"""Drives the built program from outside, as a user at a desktop does.

Input goes through the X server (xdotool: keys, clicks, the wheel); what the program shows is
read from Qt's accessibility bridge on the AT-SPI bus, and what it writes from the disk. Every
wait is for a condition, with a deadline that only a fault reaches.
"""

import os
import select
import shutil
import subprocess
import tempfile
import time
import unittest

import pyatspi
from gi.repository import GLib
from Xlib import X
from Xlib import display as xdisplay
from Xlib.protocol import event as xevent

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAM_NAME = "TarvokZIP"
DEADLINE = 60  # seconds; a loaded two-core machine is slow, a fault is slower still


def wait_for(condition, what, timeout=DEADLINE):
    """Returns the first true value of condition(), polling until the deadline. A window that
    closes while it is being read counts as not there yet."""
    end = time.monotonic() + timeout
    while True:
        try:
            value = condition()
        except GLib.Error:
            value = None
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


def xdotool(*args):
    return subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True,
                          text=True).stdout


def start_accessibility_bus():
    """Starts the AT-SPI bus before the program, so that Qt's bridge finds it at once."""
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                    "/org/a11y/bus", "org.a11y.Bus.GetAddress"], check=True,
                   capture_output=True)
    # Asking the registry starts it: an application registers with it when it starts.
    wait_for(lambda: pyatspi.Registry.getDesktop(0) is not None, "the accessibility registry")
    pyatspi.Registry.getDesktop(0).childCount


def find_application(matches):
    """The application on the accessibility bus for which matches(accessible) holds."""
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and matches(app):
                app.clear_cache()
                return Node(app)
        except Exception:  # an application that left the bus meanwhile
            continue
    return None


class Node:
    """One accessible object, read fresh on every question."""

    def __init__(self, accessible):
        self.acc = accessible

    def fresh(self):
        self.acc.clear_cache()
        return self.acc

    @property
    def role(self):
        return self.acc.getRoleName()

    @property
    def name(self):
        return self.fresh().name or ""

    @property
    def text(self):
        try:
            t = self.acc.queryText()
            return t.getText(0, -1)
        except NotImplementedError:
            return ""

    @property
    def enabled(self):
        return self.fresh().getState().contains(pyatspi.STATE_ENABLED)

    @property
    def extents(self):
        e = self.acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return e.x, e.y, e.width, e.height

    def children(self):
        """The children that are still there: one that left meanwhile reads as None."""
        found = (self.acc.getChildAtIndex(i) for i in range(self.acc.childCount))
        return [Node(child) for child in found if child is not None]

    def descendants(self):
        for child in self.children():
            yield child
            yield from child.descendants()

    def find(self, role=None, name=None, text=None):
        for node in self.descendants():
            if ((role is None or node.role == role) and (name is None or node.name == name)
                    and (text is None or text in node.text)):
                return node
        return None

    def center(self):
        x, y, w, h = self.extents
        return x + w // 2, y + h // 2

    def press(self):
        """Presses a button through its accessible action, as a screen reader's user does; the
        way in where no X server carries input (Wayland)."""
        self.acc.queryAction().doAction(0)


class Scene:
    """The sample installation of examples/, copied into a temporary folder, with a home
    folder, a temporary folder and a runtime folder of its own."""

    def __init__(self, repo):
        self.root = tempfile.mkdtemp(prefix="tarvok-e2e-")
        shutil.copytree(os.path.join(repo, "examples"), self.root, symlinks=True,
                        dirs_exist_ok=True)
        # The prefix's drive links, which the repository cannot hold (a colon in a name).
        os.makedirs(os.path.join(self.root, "prefix", "dosdevices"))
        self.map_drive("c", "../drive_c")
        self.map_drive("d", "../../data")
        self.home = os.path.join(self.root, "home")
        self.documents = os.path.join(self.home, "Documents")
        for folder in (self.documents, os.path.join(self.root, "tmp"),
                       os.path.join(self.root, "runtime")):
            os.makedirs(folder)
        os.chmod(os.path.join(self.root, "runtime"), 0o700)
        self.archive = os.path.join(self.documents, "TarvokZIP.zip")

    def map_drive(self, letter, folder):
        """Points the prefix's drive `letter` at `folder` (relative to dosdevices/ or absolute)."""
        link = os.path.join(self.root, "prefix", "dosdevices", letter + ":")
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(folder, link)

    def environment(self, language="en_US.UTF-8"):
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("LC_", "QT_", "XDG_")) and key not in ("LANGUAGE", "LANG")}
        env.update({
            "WINEPREFIX": os.path.join(self.root, "prefix"),
            "HOME": self.home,
            "TMPDIR": os.path.join(self.root, "tmp"),
            "XDG_RUNTIME_DIR": os.path.join(self.root, "runtime"),
            "APPDATA": "C:\\users\\demo\\AppData\\Roaming",
            "LANG": language,
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "ASAN_OPTIONS": "detect_leaks=0",
        })
        return env

    def home_files(self):
        found = set()
        for folder, dirs, files in os.walk(self.home):
            for name in dirs + files:
                found.add(os.path.relpath(os.path.join(folder, name), self.home))
        return found

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class Compositor:
    """A headless Wayland compositor (weston) with its socket in `runtime`, the session's
    runtime folder."""

    SOCKET = "wayland-tarvok"

    def __init__(self, runtime):
        self.socket = os.path.join(runtime, self.SOCKET)
        self.log = tempfile.TemporaryFile()
        env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
        env.pop("DISPLAY", None)
        self.process = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--socket=" + self.SOCKET,
             "--idle-time=0", "--width=1280", "--height=1024"],
            env=env, stdout=self.log, stderr=subprocess.STDOUT)
        wait_for(lambda: os.path.exists(self.socket) or self.process.poll() is not None,
                 "the compositor's socket")
        if self.process.poll() is not None:
            self.log.seek(0)
            raise AssertionError("weston did not start: " + self.log.read().decode())

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait()
        self.log.close()


class Display:
    """An X server of its own (Xvfb), for a scenario that takes it away."""

    def __init__(self, size="1280x1024"):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", size + "x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as reader:
            number = reader.readline().strip()
        if not number:
            raise AssertionError("Xvfb did not start")
        self.name = ":" + number

        self.manager = None

    def run(self, *command):
        """Runs an X client on this display; its output."""
        return subprocess.run(command, env=dict(os.environ, DISPLAY=self.name), check=True,
                              capture_output=True, text=True).stdout

    def start_window_manager(self):
        """Openbox, as a desktop's window manager frames and places windows."""
        self.manager = subprocess.Popen(["openbox", "--sm-disable"],
                                        env=dict(os.environ, DISPLAY=self.name),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: "window id" in self.run("xprop", "-root",
                                                  "_NET_SUPPORTING_WM_CHECK"),
                 "the window manager")

    def stop(self):
        for process in (self.manager, self.process):
            if process is not None and process.poll() is None:
                process.kill()
                process.wait()


class Program:
    """The program running on the X display, found on the accessibility bus by its process."""

    def __init__(self, binary, env, args=()):
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen([binary, *args], env=env, stdout=self.log,
                                        stderr=subprocess.STDOUT)

    def application(self):
        return find_application(lambda app: app.get_process_id() == self.process.pid)

    def windows(self):
        app = self.application()
        if app is None:
            return []
        return [w for w in app.children()
                if w.acc.getState().contains(pyatspi.STATE_SHOWING)]

    def window_with(self, **what):
        """The shown window that holds a node like `what` (role, name, text)."""
        for window in self.windows():
            if window.find(**what) is not None:
                return window
        return None

    def message_box(self, text):
        """The shown message box whose text holds `text`."""
        for window in self.windows():
            if window.role == "alert" and any(
                    node.role == "label" and text in node.name for node in window.descendants()):
                return window
        return None

    def main_window(self):
        return wait_for(lambda: self.window_with(role="push button", name="Start"),
                        "the main dialog")

    def x_window(self, node):
        """The X window whose frame is where the accessible window is."""
        x, y, w, h = node.extents
        for wid in xdotool("search", "--onlyvisible", "--pid", self.process.pid).split():
            geometry = xdotool("getwindowgeometry", "--shell", wid)
            values = dict(line.split("=") for line in geometry.split())
            if (int(values["X"]), int(values["Y"]), int(values["WIDTH"]),
                    int(values["HEIGHT"])) == (x, y, w, h):
                return wid
        raise AssertionError("no X window at %s" % ((x, y, w, h),))

    def key(self, window_node, *keys):
        wid = self.x_window(window_node)
        xdotool("windowfocus", "--sync", wid)
        xdotool("key", "--clearmodifiers", *keys)

    def main_thread_ended(self):
        """Whether the program's main thread has exited: the process has ended, or only threads
        that the kernel holds in a file system request are left of it."""
        try:
            with open("/proc/%d/stat" % self.process.pid) as stat:
                return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
        except FileNotFoundError:
            return True

    def has_x_window(self, wid):
        return subprocess.run(["xdotool", "getwindowname", str(wid)],
                              capture_output=True).returncode == 0

    def ended(self, timeout=DEADLINE):
        try:
            return self.process.wait(timeout) is not None
        except subprocess.TimeoutExpired:
            return False

    def output(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()


class WindowManagerMessages:
    """What a window manager sends a window: the ping by which it tells whether the program
    still answers (_NET_WM_PING, answered to the root window), and the close button's
    WM_DELETE_WINDOW."""

    def __init__(self):
        self.display = xdisplay.Display()
        self.root = self.display.screen().root
        # The answer goes to the root window for those who watch its structure.
        self.root.change_attributes(event_mask=X.StructureNotifyMask)
        self.protocols = self.display.intern_atom("WM_PROTOCOLS")
        self.ping_atom = self.display.intern_atom("_NET_WM_PING")
        self.delete_atom = self.display.intern_atom("WM_DELETE_WINDOW")
        self.stamp = 0

    def _send(self, wid, data):
        window = self.display.create_resource_object("window", int(wid))
        message = xevent.ClientMessage(window=window, client_type=self.protocols,
                                       data=(32, data))
        window.send_event(message, event_mask=X.NoEventMask)
        self.display.flush()

    def ping(self, wid, timeout=DEADLINE):
        """Seconds until the window answers a ping, or None when it does not within timeout."""
        self.stamp += 1
        self._send(wid, [self.ping_atom, self.stamp, int(wid), 0, 0])
        sent = time.monotonic()
        while time.monotonic() - sent < timeout:
            while self.display.pending_events():
                answer = self.display.next_event()
                if (answer.type == X.ClientMessage and answer.window == self.root
                        and answer.data[1][0] == self.ping_atom
                        and answer.data[1][1] == self.stamp):
                    return time.monotonic() - sent
            select.select([self.display.fileno()], [], [], 0.01)
        return None

    def close(self, wid):
        """The close button of the window's frame."""
        self._send(wid, [self.delete_atom, X.CurrentTime, 0, 0, 0])

    def disconnect(self):
        self.display.close()


class SlowShare:
    """`folder` seen at `mountpoint` through a FUSE pass-through (slowfs.py) that answers every
    operation after `delay_ms`, as a network share does; frozen, it answers none until thawed.
    Skips the scenario where no FUSE file system can be mounted."""

    def __init__(self, folder, mountpoint, delay_ms):
        self.mountpoint = mountpoint
        self.flag = mountpoint + ".frozen"
        os.makedirs(mountpoint)
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(HERE, "slowfs.py"), folder, mountpoint,
             str(delay_ms), self.flag], stdout=self.log, stderr=subprocess.STDOUT)
        wait_for(lambda: os.path.ismount(mountpoint) or self.process.poll() is not None,
                 "the share to be mounted")
        if self.process.poll() is not None:
            self.log.seek(0)
            raise unittest.SkipTest("no FUSE mount here: " + self.log.read().decode())

    def freeze(self):
        with open(self.flag, "w"):
            pass

    def thaw(self):
        if os.path.exists(self.flag):
            os.remove(self.flag)

    def unmount(self):
        self.thaw()
        if self.process.poll() is None:
            subprocess.run(["fusermount", "-u", "-z", self.mountpoint], check=False,
                           capture_output=True)
            try:
                self.process.wait(DEADLINE)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()
