"""End-to-end tests: the built program on a real X server, driven through it and read from
outside. Run by tests/e2e/run, which provides the X display and the session bus.

Usage: test_program.py PROGRAM [TEST ...]
       test_program.py --list    (the scenarios, one per line, for CTest)
"""

import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

import pyatspi

from desktop import (DEADLINE, Compositor, Display, Program, Scene, SlowShare,
                     WindowManagerMessages, start_accessibility_bus, wait_for, xdotool)

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BINARY = None


class ProgramTest(unittest.TestCase):
    language = "en_US.UTF-8"
    arguments = ()

    def setUp(self):
        self.scene = Scene(REPO)
        self.prepare_scene()
        self.home_before = self.scene.home_files()
        self.program = Program(BINARY, self.environment(), self.arguments)
        self.main = self.program.main_window()
        # The first count is done once the totals line is there.
        wait_for(self.totals, "the totals of the first count")

    def tearDown(self):
        self.program.stop()
        self.scene.remove()

    def prepare_scene(self):
        """Changes the sample installation before the program starts."""

    def environment(self):
        return self.scene.environment(self.language)

    def totals(self):
        for node in self.main.descendants():
            if node.role == "label" and re.match(r"(\d+ files|Es werden \d+ Dateien) ",
                                                 node.name):
                return node
        return None

    def row_field(self, label):
        """The directory field of the row whose label reads `label`."""
        nodes = self.main.children()[0].children()
        for i, node in enumerate(nodes):
            if node.role == "label" and node.name == label:
                return nodes[i + 1]
        self.fail("no row " + label)

    def pickers(self):
        return [w for w in self.program.windows() if w.name != "TarvokZIP"]

    def open_folder_picker(self, label):
        """Clicks the browse button of a directory field and returns the picker."""
        browse = self.row_field(label).children()[0]
        xdotool("mousemove", *browse.center())
        xdotool("click", 1)
        return wait_for(self.pickers, "the folder picker")[0]

    def cancel_picker(self, picker):
        self.program.key(picker, "Escape")
        wait_for(lambda: not self.pickers(), "the picker to close")

    def focused(self):
        """The main dialog's node that has the keyboard focus, or None."""
        for node in self.main.descendants():
            if node.fresh().getState().contains(pyatspi.STATE_FOCUSED):
                return node
        return None

    def message_box(self, text):
        return wait_for(lambda: self.program.message_box(text), "a message box with " + text)

    def run_window(self):
        """The progress dialog of a run: the shown window that is not the main dialog. During a
        run the program answers the bus once a frame, so a scenario reads this small window
        rather than searching the main dialog's many controls."""
        main = self.main.extents
        return wait_for(lambda: next((w for w in self.program.windows() if w.extents != main),
                                     None), "the progress dialog")

    def close_program(self):
        self.program.key(self.main, "Escape")
        self.assertTrue(self.program.ended(), "the program did not end")


class MouseWheel(ProgramTest):
    def test_every_notch_scrolls_by_the_same_step(self):
        label = self.main.find(role="label", name="Config:")
        top = label.extents[1]
        xdotool("mousemove", *label.center())
        moved = []
        for notch in range(1, 4):
            before = label.extents[1]
            xdotool("click", 5)  # one notch down
            wait_for(lambda: label.extents[1] != before, "notch %d to scroll" % notch)
            moved.append(top - label.extents[1])
        self.assertGreater(moved[0], 0)
        self.assertEqual(moved, [moved[0], 2 * moved[0], 3 * moved[0]])


class HeldF8(ProgramTest):
    def test_only_the_release_unlocks_the_rows(self):
        config = self.row_field("Config:")
        self.assertFalse(config.enabled)
        wid = self.program.x_window(self.main)
        xdotool("windowfocus", "--sync", wid)
        xdotool("keydown", "F8")
        try:
            # Held as a user holds it: the keyboard repeats it meanwhile. Nothing may change.
            end = time.monotonic() + 2.5
            while time.monotonic() < end:
                self.assertFalse(config.enabled, "a held F8 unlocked the rows")
        finally:
            xdotool("keyup", "F8")
        wait_for(lambda: config.enabled, "the release of F8 to unlock the rows")


class Arguments(ProgramTest):
    # Options that Qt would take for its own: another platform, mirrored layout, a style.
    arguments = ("-platform", "offscreen", "-reverse", "-style", "fusion", "--anything")

    def test_the_program_starts_as_without_them(self):
        # On the X display (found there at all), laid out left to right.
        start = self.main.find(role="push button", name="Start")
        target = self.main.find(role="label", name="Target File:")
        self.assertLess(target.extents[0], start.extents[0])
        self.close_program()


class NothingLeftBehind(ProgramTest):
    def test_the_home_folder_gains_only_the_archive(self):
        # A folder picker opened and cancelled, a run, its message answered.
        self.cancel_picker(self.open_folder_picker("Data directory:"))
        self.program.key(self.main, "Return")  # Start
        box = self.message_box("Finished!")
        self.program.key(box, "Return")
        self.close_program()
        self.assertEqual(self.scene.home_files() - self.home_before,
                         {"Documents/TarvokZIP.zip"})


class WithoutADisplay(ProgramTest):
    """Started where it can open no display (none named, or one that names no server, on X or
    on Wayland): one line in the session's language that names what it needed, status 1, and
    nothing written to the home, temporary or runtime folder."""

    ENGLISH = ("TarvokZIP cannot open a display: DISPLAY or WAYLAND_DISPLAY must name one that"
               " is running.\n")
    GERMAN = ("TarvokZIP kann keine Anzeige öffnen: DISPLAY oder WAYLAND_DISPLAY muss eine"
              " laufende nennen.\n")

    def setUp(self):
        self.scene = Scene(REPO)

    def tearDown(self):
        self.scene.remove()

    def scene_files(self):
        return sorted(os.path.relpath(os.path.join(folder, name), self.scene.root)
                      for folder, dirs, files in os.walk(self.scene.root)
                      for name in dirs + files)

    def test_one_line_says_what_it_needed_and_the_status_is_1(self):
        cases = [
            ("en_US.UTF-8", {}, self.ENGLISH),
            ("de_DE.UTF-8", {}, self.GERMAN),
            ("de_AT.UTF-8", {"DISPLAY": ":987"}, self.GERMAN),
            ("en_US.UTF-8", {"WAYLAND_DISPLAY": "wayland-none"}, self.ENGLISH),
            ("en_US.UTF-8", {"WAYLAND_DISPLAY": "wayland-none", "QT_QPA_PLATFORM": "wayland"},
             self.ENGLISH),
        ]
        before = self.scene_files()
        for language, names, line in cases:
            with self.subTest(language=language, names=names):
                env = self.scene.environment(language)
                for name in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"):
                    env.pop(name, None)
                env.update(names)
                run = subprocess.run([BINARY], env=env, capture_output=True,
                                     encoding="utf-8", timeout=DEADLINE)
                self.assertEqual((run.returncode, run.stderr, run.stdout), (1, line, ""))
                self.assertEqual(self.scene_files(), before)


class StartToArchive(ProgramTest):
    def test_start_packs_the_sources_and_the_report(self):
        self.program.key(self.main, "Return")  # Start is the default button
        box = self.message_box("Finished!")
        self.program.key(box, "Return")
        self.close_program()
        with zipfile.ZipFile(self.scene.archive) as archive:
            self.assertIsNone(archive.testzip())
            names = archive.namelist()
            report = archive.read("TarvokZIP.txt")
        self.assertEqual(names[-1], "TarvokZIP.txt")
        self.assertIn("D/Daten/Config/Setup.ini", names)
        self.assertTrue(report.startswith(b"\xff\xfe"))
        self.assertIn("\tD:\\Daten\\Config\\Setup.ini\r\n", report[2:].decode("utf-16-le"))
        unzip = subprocess.run(["unzip", "-tq", self.scene.archive], capture_output=True)
        self.assertEqual(unzip.returncode, 0, unzip.stdout)


class SlowShareCounting(ProgramTest):
    """The suite's data drive on a share that answers every operation after 1 ms (a FUSE
    pass-through), with a few thousand files under Config: the window is there before the rows
    are counted, answers the window manager's ping and takes input while they are, closes at any
    moment, and shows the counts of the files as they are."""

    extra_files = 3000
    answer_within = 1.0  # seconds: desktops offer "Force Quit" after about five

    def setUp(self):
        self.scene = Scene(REPO)
        self.addCleanup(self.scene.remove)
        data = os.path.join(self.scene.root, "data")
        many = os.path.join(data, "Daten", "Config", "many")
        os.makedirs(many)
        for i in range(self.extra_files):
            with open(os.path.join(many, "part%05d.ini" % i), "w") as f:
                f.write("[Part]\nNumber=%d\n" % i)
        self.config_folder = os.path.join(data, "Daten", "Config")
        self.config_bytes = sum(os.path.getsize(os.path.join(folder, name))
                                for folder, _, names in os.walk(self.config_folder)
                                for name in names)
        self.share = SlowShare(data, os.path.join(self.scene.root, "share"), 1)
        self.addCleanup(self.share.unmount)
        self.scene.map_drive("d", self.share.mountpoint)
        self.manager = WindowManagerMessages()
        self.addCleanup(self.manager.disconnect)
        started = time.monotonic()
        self.program = Program(BINARY, self.environment())
        self.addCleanup(self.program.stop)
        self.main = self.program.main_window()
        self.report("first window after %.2f s" % (time.monotonic() - started))
        self.wid = self.program.x_window(self.main)

    def tearDown(self):
        """The cleanups stop the program, unmount the share and remove the scene."""

    def report(self, figure):
        print("%s: %s" % (self.id().split(".")[-1], figure), file=sys.stderr)

    def config_size(self):
        if not hasattr(self, "_config_size"):
            self._config_size = self.main.find(name="Config: Size")
        return self._config_size.text

    def ping_while_counting(self):
        """Pings the window until the Config row is counted; the answers' times."""
        answers = []
        started = time.monotonic()
        while self.config_size() == "...":
            answers.append(self.manager.ping(self.wid, timeout=DEADLINE))
            time.sleep(0.1)  # a ping every tenth of a second, as a busy desktop sends them
        self.assertGreaterEqual(len(answers), 3, "the count ended before it could be watched: "
                                "%s in %.1f s" % (answers, time.monotonic() - started))
        self.assertNotIn(None, answers)
        self.assertLess(max(answers), self.answer_within, answers)
        self.report("%d pings answered in %.1f ms at most, %.1f ms on average" % (
            len(answers), 1000 * max(answers), 1000 * sum(answers) / len(answers)))

    def test_the_window_answers_while_it_counts(self):
        started = time.monotonic()
        # The window came before the count, and shows no partial sum while Config is counted.
        totals = self.totals()
        self.assertEqual(self.config_size(), "...")
        self.assertIsNone(totals)
        self.ping_while_counting()
        totals = wait_for(self.totals, "the totals").name
        self.report("start-up count pass %.1f s after the first window" % (
            time.monotonic() - started))
        self.assertEqual(self.config_size(), "%.2f kB" % (self.config_bytes / 1024))
        files = int(totals.split()[0])
        self.assertGreater(files, self.extra_files, totals)  # Config's files and the others

    def test_a_recount_keeps_the_window_answering(self):
        wait_for(self.totals, "the totals of the first count")
        self.program.key(self.main, "F8")  # unlocks the masks of the built-in rows
        mask = self.main.find(name="Config: Filetype")
        wait_for(lambda: mask.enabled, "the Config row to be unlocked")
        xdotool("mousemove", *mask.center())
        xdotool("click", 1)
        wait_for(lambda: mask.fresh().getState().contains(pyatspi.STATE_FOCUSED),
                 "the mask field to take the focus")
        xdotool("key", "ctrl+a")
        xdotool("type", "*.ini")
        xdotool("key", "Tab")  # leaving the field counts the row again
        wait_for(lambda: self.config_size() == "...", "the recount")
        self.ping_while_counting()
        ini = sum(os.path.getsize(os.path.join(folder, name))
                  for folder, _, names in os.walk(self.config_folder)
                  for name in names if name.lower().endswith(".ini"))
        self.assertEqual(self.config_size(), "%.2f kB" % (ini / 1024))

    def close_while_counting(self, close):
        """Closes the window while a count hangs on the share. The program ends at once: its
        window goes and its main thread exits. A thread inside a request that the share has
        taken cannot be ended by anyone (the kernel waits for the share's answer; network file
        systems let a killed process go, a FUSE file system does not), so the process is gone
        for good once the share answers again."""
        self.assertEqual(self.config_size(), "...")
        self.share.freeze()  # the share stops answering, the count hangs
        asked = time.monotonic()
        close()
        wait_for(self.program.main_thread_ended, "the program to end")
        ended = time.monotonic() - asked
        self.assertFalse(self.program.has_x_window(self.wid))
        self.report("ended %.0f ms after the close" % (1000 * ended))
        self.assertLess(ended, self.answer_within)
        self.share.thaw()
        self.assertTrue(self.program.ended(), "the program did not end")
        self.assertEqual(self.program.process.returncode, 0, self.program.output())

    def test_the_close_button_ends_it_while_the_share_hangs(self):
        self.close_while_counting(lambda: self.manager.close(self.wid))

    def test_escape_ends_it_while_the_share_hangs(self):
        self.close_while_counting(lambda: self.program.key(self.main, "Escape"))


class SlowShareCancel(ProgramTest):
    """The suite's data drive on a share that answers every operation after 1 ms, with a few
    thousand files and one file too large for the workers under Config: Cancel ends the run
    within a second while the run still lists the sources, and while it reads the large file
    from the share after the share has stopped answering. Nothing is left either way."""

    extra_files = 3000
    large_bytes = 80 << 20  # more than a worker takes: the writer reads it itself
    cancel_within = 1.0

    def setUp(self):
        self.scene = Scene(REPO)
        self.addCleanup(self.scene.remove)
        data = os.path.join(self.scene.root, "data")
        config = os.path.join(data, "Daten", "Config")
        many = os.path.join(config, "many")
        os.makedirs(many)
        for i in range(self.extra_files):
            with open(os.path.join(many, "part%05d.ini" % i), "w") as f:
                f.write("[Part]\nNumber=%d\n" % i)
        with open(os.path.join(config, "big.bin"), "wb") as f:
            f.write(os.urandom(self.large_bytes))
        self.home_before = self.scene.home_files()
        self.share = SlowShare(data, os.path.join(self.scene.root, "share"), 1)
        self.addCleanup(self.share.unmount)
        self.scene.map_drive("d", self.share.mountpoint)
        self.program = Program(BINARY, self.environment())
        self.addCleanup(self.program.stop)
        self.main = self.program.main_window()
        wait_for(self.totals, "the totals of the first count")

    def tearDown(self):
        """The cleanups stop the program, unmount the share and remove the scene."""

    def held_open(self, match):
        """Whether the program holds open a file or folder whose path `match` accepts."""
        fds = "/proc/%d/fd" % self.program.process.pid
        for fd in os.listdir(fds):
            try:
                if match(os.readlink(os.path.join(fds, fd))):
                    return True
            except OSError:
                continue
        return False

    def holds_large_file(self):
        return self.held_open(lambda path: path.endswith("big.bin"))

    def holds_the_share(self):
        return self.held_open(lambda path: path.startswith(self.share.mountpoint))

    def cancel(self, window):
        """Clicks Cancel; the moment of the click, once "Cancelled!" came within a second."""
        cancel = window.find(role="push button", name="Cancel")
        xdotool("mousemove", *cancel.center())
        start = time.monotonic()
        xdotool("click", 1)
        box = self.message_box("Cancelled!")
        took = time.monotonic() - start
        print("\n%s: cancelled after %.0f ms" % (self.id().split(".")[-1], 1000 * took),
              file=sys.stderr)
        self.assertLess(took, self.cancel_within, "Cancel took %.2f s" % took)
        self.program.key(box, "Return")
        return start

    def assert_nothing_left(self):
        self.assertEqual(self.scene.home_files() - self.home_before, set())
        self.assertEqual(os.listdir(os.path.join(self.scene.root, "tmp")), [])

    def test_cancel_ends_the_run_while_it_lists_the_share(self):
        self.program.key(self.main, "Return")
        window = self.run_window()
        self.assertFalse(self.holds_large_file(), "the listing ended before it was cancelled")
        start = self.cancel(window)
        # The run itself stops listing: it lets the share go within the second too.
        wait_for(lambda: not self.holds_the_share(), "the run to let the share go")
        took = time.monotonic() - start
        self.assertLess(took, self.cancel_within, "the listing went on for %.2f s" % took)
        self.close_program()
        self.assert_nothing_left()

    def test_cancel_ends_the_run_while_a_read_hangs(self):
        self.program.key(self.main, "Return")
        window = self.run_window()
        wait_for(self.holds_large_file, "the run to read the large file")
        self.share.freeze()
        self.cancel(window)
        self.share.thaw()  # the read that the share held returns, and the run lets the file go
        wait_for(lambda: not self.holds_large_file(), "the run to let the file go")
        self.close_program()
        self.assert_nothing_left()


class StatusLine(ProgramTest):
    """A run of many files: the status line on the screen shows the file being packed, not just
    in the label's text (the label paints once per frame)."""

    def prepare_scene(self):
        many = os.path.join(self.scene.root, "data", "Daten", "Config", "many")
        os.makedirs(many)
        for i in range(20000):
            with open(os.path.join(many, "part%05d.ini" % i), "w") as f:
                f.write("[Part]\nNumber=%d\n" % i)

    def status(self):
        for node in self.run_window().descendants():
            if node.role == "label" and "\\many\\part" in node.name:
                return node
        return None

    def shows_text(self, node, shot):
        """Whether the lower half of the label's place on the screen (the path's line, below
        "Added to zip file:") holds dark pixels. A label that is not placed yet, or a screen
        that cannot be read this moment, shows nothing."""
        x, y, w, h = node.extents
        if w <= 0 or h < 3:
            return False
        grab = subprocess.run(["import", "-window", "root", "-crop",
                               "%dx%d+%d+%d" % (w, h - h * 45 // 100, x, y + h * 45 // 100), shot],
                              capture_output=True)
        darkest = subprocess.run(["convert", shot, "-format", "%[fx:minima]", "info:"],
                                 capture_output=True, text=True).stdout.strip()
        return grab.returncode == 0 and darkest != "" and float(darkest) < 0.5

    def test_the_status_line_is_drawn_while_the_files_are_packed(self):
        self.program.key(self.main, "Return")
        label = wait_for(self.status, "the status line of the run")
        self.assertTrue(any(node.role == "progress bar" and node.name == "Added to zip file"
                            for node in self.run_window().descendants()),
                        "no named progress bar")
        shot = os.path.join(self.scene.root, "status.png")
        wait_for(lambda: self.shows_text(label, shot), "the path drawn on the screen")
        self.program.key(self.message_box("Finished!"), "Return")


class RunEnd(ProgramTest):
    """A run of large files that ends otherwise than by itself: whatever ends it, nothing of it
    is left, neither the archive nor the report."""

    unnamed_files = True  # the folders' file system makes files without a name

    PARTS = 8
    PART_BYTES = 40 << 20  # noise: a run of a few seconds even on a fast machine
    _parts = None  # made once per suite, linked into each scene

    @classmethod
    def parts(cls):
        if cls._parts is None:
            folder = tempfile.mkdtemp(prefix="tarvok-e2e-parts-")
            cls._parts = []
            for i in range(cls.PARTS):
                path = os.path.join(folder, "part%d.bin" % i)
                with open(path, "wb") as f:
                    f.write(os.urandom(cls.PART_BYTES))
                cls._parts.append(path)
        return cls._parts

    def prepare_scene(self):
        big = os.path.join(self.scene.root, "data", "Daten", "Config", "big")
        os.makedirs(big)
        for part in self.parts():
            os.link(part, os.path.join(big, os.path.basename(part)))

    def bytes_read(self):
        with open("/proc/%d/io" % self.program.process.pid) as io:
            return int(next(line for line in io if line.startswith("rchar:")).split()[1])

    def packing(self, before):
        """Waits until the run has read a large file since `before` (bytes_read): the archive
        is being written. Read from outside: during a large file the program answers the
        accessibility bus only between files."""
        wait_for(lambda: self.bytes_read() - before >= self.PART_BYTES,
                 "the run to pack the large files")

    def assert_prompt(self, start):
        """The run, in the middle of a large file, ended within a second of `start`."""
        took = time.monotonic() - start
        self.assertLess(took, 1.0, "the program took %.2f s to end" % took)

    def temporary_files(self):
        return os.listdir(os.path.join(self.scene.root, "tmp"))

    def assert_nothing_left(self):
        self.assertEqual(self.scene.home_files() - self.home_before, set())
        self.assertEqual(self.temporary_files(), [])


class EndedBySignal(RunEnd):
    def end_by(self, number):
        before = self.bytes_read()
        self.program.key(self.main, "Return")
        self.packing(before)
        start = time.monotonic()
        self.program.process.send_signal(number)
        self.assertTrue(self.program.ended(), "the program did not end")
        self.assert_prompt(start)
        self.assertEqual(self.program.process.returncode, -number)
        self.assert_nothing_left()

    def test_sigterm(self):
        self.end_by(signal.SIGTERM)

    def test_sighup(self):
        self.end_by(signal.SIGHUP)

    def test_sigint(self):
        self.end_by(signal.SIGINT)


class KilledOutright(RunEnd):
    def test_the_next_run_leaves_only_its_archive(self):
        before = self.bytes_read()
        self.program.key(self.main, "Return")
        self.packing(before)
        self.program.process.kill()
        self.program.process.wait()
        if self.unnamed_files:
            self.assert_nothing_left()  # else the next run removes what is left
        self.program.stop()
        self.program = Program(BINARY, self.environment())
        self.main = self.program.main_window()
        wait_for(self.totals, "the totals of the first count")
        self.program.key(self.main, "Return")
        self.program.key(self.message_box("Finished!"), "Return")
        self.close_program()
        self.assertEqual(self.scene.home_files() - self.home_before, {"Documents/TarvokZIP.zip"})
        self.assertEqual(self.temporary_files(), [])


class WithoutUnnamedFiles:
    """Documents and the temporary folder on a file system that cannot make files without a
    name (FUSE, as FAT and some network shares), where the program uses hidden stand-ins."""

    unnamed_files = False

    def prepare_scene(self):
        super().prepare_scene()
        self.mounts = []
        for folder, source in ((self.scene.documents, "documents.mirrored"),
                               (os.path.join(self.scene.root, "tmp"), "tmp.mirrored")):
            source = os.path.join(self.scene.root, source)
            os.rename(folder, source)
            os.makedirs(folder)
            if subprocess.run(["bindfs", source, folder], capture_output=True).returncode != 0:
                self.skipTest("needs the right to mount a FUSE file system")
            self.mounts.append(folder)

    def tearDown(self):
        self.program.stop()
        for folder in self.mounts:
            subprocess.run(["fusermount", "-u", folder], check=True)
        super().tearDown()


class EndedBySignalWithoutUnnamedFiles(WithoutUnnamedFiles, EndedBySignal):
    pass


class KilledOutrightWithoutUnnamedFiles(WithoutUnnamedFiles, KilledOutright):
    pass


class DisplayLost(RunEnd):
    """The X server goes away during a run, as at most X11 logouts."""

    def prepare_scene(self):
        super().prepare_scene()
        self.display = Display()
        self.addCleanup(self.display.stop)

    def environment(self):
        env = self.scene.environment(self.language)
        env["DISPLAY"] = self.display.name
        return env

    def test_the_program_ends_and_leaves_nothing(self):
        start = wait_for(lambda: self.main.find(role="push button", name="Start"), "Start")
        before = self.bytes_read()
        start.press()
        self.packing(before)
        start = time.monotonic()
        self.display.stop()
        self.assertTrue(self.program.ended(), "the program did not end")
        self.assert_prompt(start)
        self.assert_nothing_left()


class LargeFileStatus(RunEnd):
    """A large file in a deep folder: the status line shows its path, shortened in the middle,
    for the whole time the file is packed."""

    PARTS = 2
    PART_BYTES = 100 << 20
    _parts = None
    DEEP = ("Sicherung_vor_Update", "Steuerung_Version_4711", "Maschine_Fraese_links",
            "Werkzeugdaten_und_Nullpunkte")

    def prepare_scene(self):
        deep = os.path.join(self.scene.root, "data", "Daten", "Config", *self.DEEP)
        os.makedirs(deep)
        for part in self.parts():
            os.link(part, os.path.join(deep, os.path.basename(part)))

    def progress_window(self):
        """The X window of the progress dialog: the program's smaller one."""
        def find():
            found = []
            for wid in xdotool("search", "--onlyvisible", "--pid",
                               self.program.process.pid).split():
                geometry = dict(line.split("=") for line in
                                xdotool("getwindowgeometry", "--shell", wid).split())
                found.append((int(geometry["WIDTH"]) * int(geometry["HEIGHT"]), wid))
            return sorted(found)[0][1] if len(found) == 2 else None
        return wait_for(find, "the progress dialog")

    def path_line_inked(self, wid, shot):
        """Whether the status line's third line (the path) holds dark pixels on the screen."""
        if subprocess.run(["import", "-window", wid, shot], capture_output=True).returncode:
            return False
        size = subprocess.run(["identify", "-format", "%w %h", shot], capture_output=True,
                              text=True).stdout.split()
        w, h = int(size[0]), int(size[1])
        crop = "%dx%d+%d+%d" % (w * 290 // 321, h * 22 // 86, w * 11 // 321, h * 22 // 86)
        darkest = subprocess.run(["convert", shot, "-crop", crop, "+repage", "-format",
                                  "%[fx:minima]", "info:"], capture_output=True,
                                 text=True).stdout.strip()
        return darkest != "" and float(darkest) < 0.5

    def test_the_path_is_on_the_screen_while_a_large_file_is_packed(self):
        before = self.bytes_read()
        self.program.key(self.main, "Return")
        wid = self.progress_window()
        wait_for(lambda: self.bytes_read() - before > (1 << 20), "the first large file")
        shot = os.path.join(self.scene.root, "status.png")
        seen = False
        while not seen and self.bytes_read() - before < self.PART_BYTES:
            seen = self.path_line_inked(wid, shot)
        self.assertTrue(seen, "no path on the screen during the first large file")
        self.program.key(self.message_box("Finished!"), "Return")


class LargeFileAnswers(RunEnd):
    """One large file of noise: while it is packed, the progress window answers the window
    manager's ping at once, its bar moves, and Cancel ends the run at once, leaving nothing."""

    PARTS = 1
    PART_BYTES = 400 << 20  # several seconds of deflate even on a fast machine
    _parts = None
    PING_LIMIT = 1.0  # seconds: GNOME and KDE offer to force the program to quit after 5
    CANCEL_LIMIT = 0.5

    def reading_part(self):
        """Whether the program holds the large file open."""
        fds = "/proc/%d/fd" % self.program.process.pid
        for fd in os.listdir(fds):
            try:
                if os.readlink(os.path.join(fds, fd)).endswith("part0.bin"):
                    return True
            except OSError:
                continue
        return False

    def ping(self, wid):
        """Sends _NET_WM_PING to the window as a window manager does; seconds to the reply."""
        from Xlib import X, display, protocol
        x = display.Display()
        try:
            root = x.screen().root
            # Qt answers to the root window for those that watch its structure.
            root.change_attributes(event_mask=X.StructureNotifyMask | X.SubstructureNotifyMask)
            protocols = x.intern_atom("WM_PROTOCOLS")
            ping = x.intern_atom("_NET_WM_PING")
            window = x.create_resource_object("window", int(wid))
            stamp = int(time.monotonic() * 1000) & 0xFFFFFFFF
            event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                                 data=(32, [ping, stamp, int(wid), 0, 0]))
            start = time.monotonic()
            window.send_event(event, event_mask=X.NoEventMask)
            x.flush()
            while time.monotonic() - start < 60:
                if x.pending_events() == 0:
                    time.sleep(0.001)
                    continue
                reply = x.next_event()
                if (reply.type == X.ClientMessage and reply.client_type == protocols
                        and reply.data[1][0] == ping and reply.data[1][1] == stamp):
                    return time.monotonic() - start
            self.fail("no answer to the ping")
        finally:
            x.close()

    def test_the_window_answers_and_cancel_acts_inside_the_file(self):
        self.program.key(self.main, "Return")
        window = self.run_window()
        wid = self.program.x_window(window)
        wait_for(self.reading_part, "the large file to be packed")
        bar = window.find(role="progress bar")
        first = bar.acc.queryValue().currentValue
        replies = [self.ping(wid) for _ in range(3)]
        self.assertLess(max(replies), self.PING_LIMIT, "ping replies %s" % replies)
        moved = wait_for(lambda: bar.acc.queryValue().currentValue > first or None,
                         "the progress bar to move")
        self.assertTrue(moved and self.reading_part(), "the bar moved only after the file")

        cancel = window.find(role="push button", name="Cancel")
        xdotool("mousemove", *cancel.center())
        start = time.monotonic()
        xdotool("click", 1)
        wait_for(lambda: not self.reading_part(), "the run to let the file go")
        latency = time.monotonic() - start
        self.assertLess(latency, self.CANCEL_LIMIT, "Cancel took %.2f s" % latency)
        self.program.key(self.message_box("Cancelled!"), "Return")
        self.close_program()
        self.assert_nothing_left()
        print("\nping replies %s s, cancel %.3f s" % (["%.3f" % r for r in replies], latency),
              file=sys.stderr)


class ScreenReaderNames(ProgramTest):
    """Every field is named as a screen reader reads it: by its label, a row's field by the
    row and the column, a browse button by what it picks; a form field's label is its
    labelled-by relation."""

    COLUMNS = ("Directory", "Filetype", "Max. number")
    expected = {
        ("text", "Target File:"): "Target File:",
        ("text", "Data directory:"): "Data directory:",
        ("text", "Config: Directory"): "Config:",
        ("text", "Config: Filetype"): None,
        ("text", "Config: Max. number"): None,
        ("text", "Config: Size"): None,
        ("check box", "Config"): None,
        ("check box", "Select all"): None,
        ("push button", "Browse: Target File"): None,
        ("push button", "Browse: Data directory"): None,
    }

    def labelled_by(self, node):
        for relation in node.acc.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                return relation.getTarget(0).name
        return None

    def test_fields_buttons_and_rows_are_named(self):
        found = {(node.role, node.name): node for node in self.main.descendants()}
        for (role, name), label in self.expected.items():
            self.assertTrue((role, name) in found, "no %s named %r" % (role, name))
            if label is not None:
                self.assertEqual(self.labelled_by(found[(role, name)]), label, name)
        unnamed = [node.role for node in found.values()
                   if node.role in ("text", "check box", "push button") and not node.name]
        self.assertEqual(unnamed, [])

    def test_tab_reads_every_field_by_a_name_of_its_own_left_to_right(self):
        """Once round the Tab order, as a screen reader reads it: no two names alike, and in
        every row the directory, the file type, the maximum number, the check box last."""
        xdotool("windowfocus", "--sync", self.program.x_window(self.main))
        heard = []
        first = wait_for(lambda: self.focused(), "the focus in the dialog")
        node = first
        for _ in range(200):
            heard.append((node.role, node.name))
            xdotool("key", "--clearmodifiers", "Tab")
            previous = node
            node = wait_for(lambda: (lambda n: n if n is not None and n != previous else None)(
                self.focused()), "the focus to move")
            if (node.role, node.name) == heard[0]:
                break
        names = [name for _, name in heard]
        self.assertGreaterEqual(sum(role == "check box" for role, _ in heard), 27, "every row")
        self.assertEqual(sorted(n for n in set(names) if names.count(n) > 1), [])
        for role, name in heard:
            if role != "check box" or ":" in name:
                continue
            columns = [names.index(name + ": " + column) for column in self.COLUMNS
                       if name + ": " + column in names]
            self.assertEqual(columns, sorted(columns), name)
            self.assertTrue(all(place < names.index(name) for place in columns), name)


class ScreenReaderNamesInGerman(ScreenReaderNames):
    language = "de_DE.UTF-8"
    COLUMNS = ("Verzeichnis", "Dateityp", "max. Anzahl")
    expected = {
        ("text", "Ziel-Datei:"): "Ziel-Datei:",
        ("text", "Config: Verzeichnis"): "Config:",
        ("text", "Config: Dateityp"): None,
        ("text", "Config: max. Anzahl"): None,
        ("text", "Config: Größe"): None,
        ("check box", "Alle auswählen"): None,
        ("push button", "Durchsuchen: Ziel-Datei"): None,
    }


class KeyboardOnly(ProgramTest):
    """Without a mouse: Tab reaches every row, the table scrolls to the focused field, Page
    Down scrolls it, and F4 opens a field's picker."""

    def tab_to(self, role, name):
        for _ in range(200):
            node = self.focused()
            if node is not None and (node.role, node.name) == (role, name):
                return node
            xdotool("key", "--clearmodifiers", "Tab")
            wait_for(lambda: self.focused() is not node, "the focus to move")
        self.fail("Tab never reached %s %r" % (role, name))

    def test_a_row_and_the_target_are_changed_by_keys_alone(self):
        xdotool("windowfocus", "--sync", self.program.x_window(self.main))
        window = self.main.extents
        mask = self.tab_to("text", "Additional files 1: Filetype")
        x, y, w, h = mask.extents
        self.assertTrue(window[1] <= y and y + h <= window[1] + window[3],
                        "the focused field is off the window: %s in %s" % (mask.extents, window))
        xdotool("key", "--clearmodifiers", "ctrl+a")
        xdotool("type", "--delay", "20", "*.ini")
        wait_for(lambda: mask.text == "*.ini", "the typed mask")

        label = self.main.find(role="label", name="Config:")
        top = label.extents[1]
        xdotool("key", "--clearmodifiers", "Prior")
        wait_for(lambda: label.extents[1] != top, "Page Up to scroll the table")

        target = self.tab_to("text", "Target File:")
        xdotool("key", "--clearmodifiers", "F4")
        picker = wait_for(lambda: [w for w in self.program.windows() if w.name != "TarvokZIP"],
                          "the target's picker")[0]
        other = os.path.join(self.scene.documents, "other.zip")
        name_field = wait_for(lambda: next((n for n in picker.descendants() if n.role == "text"
                                            and n.fresh().getState().contains(
                                                pyatspi.STATE_FOCUSED)), None),
                              "the picker's name field")
        xdotool("key", "--clearmodifiers", "ctrl+a")
        xdotool("type", "--delay", "10", other)
        wait_for(lambda: name_field.text == other, "the typed file name")
        xdotool("key", "--clearmodifiers", "Return")
        wait_for(lambda: target.text.endswith("\\Documents\\other.zip"), "the picked target")
        xdotool("key", "--clearmodifiers", "Return")  # Start
        self.program.key(self.message_box("Finished!"), "Return")
        self.close_program()
        with zipfile.ZipFile(other) as archive:
            self.assertIsNone(archive.testzip())


class LongPathQuestion(ProgramTest):
    """The overwrite question names a target whose path is wider than any box: the path wraps
    onto as many lines as it needs, all of it inside the box, and the box on the screen."""

    FOLDERS = ("Sicherung_vor_Update_der_Steuerung_Version_4711_Maschine_Fraese_links",
               "Werkzeugdaten_Nullpunkte_und_Korrekturwerte_aller_Spindeln_Stand_Dezember")

    def prepare_scene(self):
        documents = os.path.join(self.scene.home, *self.FOLDERS)
        os.makedirs(documents)
        config = os.path.join(self.scene.home, ".config")
        os.makedirs(config)
        with open(os.path.join(config, "user-dirs.dirs"), "w") as dirs:
            dirs.write('XDG_DOCUMENTS_DIR="$HOME/%s"\n' % "/".join(self.FOLDERS))
        self.target = os.path.join(documents, "TarvokZIP.zip")
        with open(self.target, "wb") as old:
            old.write(b"an older archive")

    def test_the_whole_path_is_in_the_question(self):
        self.program.key(self.main, "Return")  # Start: the target exists
        box = self.message_box("already exists")
        label = next(n for n in box.descendants()
                     if n.role == "label" and "already exists" in n.name)
        # The path as written: nothing inserted where the lines break.
        self.assertIn("\\".join(self.FOLDERS) + "\\TarvokZIP.zip", label.name)
        bx, by, bw, bh = box.extents
        lx, ly, lw, lh = label.extents
        self.assertTrue(bx <= lx and lx + lw <= bx + bw and by <= ly and ly + lh <= by + bh,
                        "the text is cut: label %s in box %s" % (label.extents, box.extents))
        self.assertTrue(0 <= bx and bx + bw <= 1280 and 0 <= by and by + bh <= 1024,
                        "the box is off the screen: %s" % (box.extents,))
        # Text that runs into the label's right edge is cut there: once the text is drawn,
        # the edge holds no ink.
        shot = os.path.join(self.scene.root, "question.png")

        def darkest(x, width):
            subprocess.run(["import", "-window", "root", "-crop",
                            "%dx%d+%d+%d" % (width, lh, x, ly), shot], check=True)
            return float(subprocess.run(["convert", shot, "+repage", "-format", "%[fx:minima]",
                                         "info:"], capture_output=True, text=True,
                                        check=True).stdout)
        wait_for(lambda: darkest(lx, lw) < 0.5, "the question's text on the screen")
        self.assertGreater(darkest(lx + lw - 2, 2), 0.5, "the path is cut at the box's edge")
        self.program.key(box, "Escape")
        self.close_program()


class Contrast(ProgramTest):
    """Every value the dialog draws is legible: read-only sizes, locked directories, text on
    the light-red highlight, the totals; measured on the screen as WCAG measures contrast."""

    # (row, place after the row's label): the size (read-only) and the locked directory of a
    # row, and of an empty row in light red; the first row is the template's own.
    FIELDS = (("Config", 4), ("Config", 1), ("Quibra3", 4), ("Quibra3", 1), ("KVR-Log", 1))

    def contrast(self, node, right=0):
        """(lightest + 0.05) / (darkest + 0.05) of the relative luminance of the pixels inside
        the node's frame, but `right` pixels at its right end (a browse button): the text's
        ink against its background."""
        x, y, w, h = node.extents
        inset = 3
        shot = os.path.join(self.scene.root, "contrast.png")
        subprocess.run(["import", "-window", "root", "-crop",
                        "%dx%d+%d+%d" % (w - 2 * inset - right, h - 2 * inset, x + inset,
                                         y + inset), shot], check=True)
        values = subprocess.run(
            ["convert", shot, "+repage", "-colorspace", "RGB", "-grayscale", "Rec709Luminance",
             "-format", "%[fx:minima] %[fx:maxima]", "info:"],
            capture_output=True, text=True, check=True).stdout.split()
        darkest, lightest = float(values[0]), float(values[1])
        return (lightest + 0.05) / (darkest + 0.05)

    def field(self, row, column):
        """A row's field by its place after the row's label (1 directory, 4 size)."""
        nodes = self.main.children()[0].children()
        for i, node in enumerate(nodes):
            if node.role == "label" and node.name == row + ":":
                return nodes[i + column]
        self.fail("no row " + row)

    def test_every_value_has_a_contrast_of_four_and_a_half(self):
        low = {}
        for row, column in self.FIELDS:
            ratio = self.contrast(self.field(row, column), 18 if column == 1 else 0)
            if ratio < 4.5:
                low[(row, column)] = round(ratio, 2)
        totals = self.contrast(self.totals())
        if totals < 4.5:
            low["totals"] = round(totals, 2)
        self.assertEqual(low, {}, "contrast below 4.5 : 1")


class ContrastInADarkPalette(Contrast):
    """The same under a dark palette (qt6ct's "darker" scheme), as a dark desktop sets it."""

    def prepare_scene(self):
        config = os.path.join(self.scene.home, ".config", "qt6ct")
        os.makedirs(config)
        with open(os.path.join(config, "qt6ct.conf"), "w") as conf:
            conf.write("[Appearance]\ncolor_scheme_path=/usr/share/qt6ct/colors/darker.conf\n"
                       "custom_palette=true\nstyle=Fusion\n")

    def environment(self):
        env = super().environment()
        env["QT_QPA_PLATFORMTHEME"] = "qt6ct"
        return env


class SmallScreen(ProgramTest):
    """A 1024 x 600 panel at a scale of 1.25 with a window manager, in German: the dialog with
    its frame opens wholly on the screen, as wide as the screen where the template is wider,
    with Start, Cancel, the target, the first row's label, directory and check box whole, and
    cannot be made so small that they go."""

    language = "de_DE.UTF-8"
    SCALE = 1.25  # the accessibility bus gives Qt's logical pixels
    SCREEN = (1024, 600)

    def prepare_scene(self):
        self.display = Display("%dx%d" % self.SCREEN)
        self.addCleanup(self.display.stop)
        self.display.start_window_manager()

    def frame(self):
        """The window with the frame the window manager put around it, in screen pixels."""
        wid = self.display.run("xdotool", "search", "--onlyvisible", "--pid",
                               str(self.program.process.pid)).split()[0]
        left, right, top, bottom = (int(v) for v in self.display.run(
            "xprop", "-id", wid, "_NET_FRAME_EXTENTS").split("=")[1].split(","))
        x, y, w, h = (round(v * self.SCALE) for v in self.main.extents)
        return x - left, y - top, w + left + right, h + top + bottom

    def test_the_frame_lies_on_the_screen(self):
        width, height = self.SCREEN
        x, y, w, h = wait_for(
            lambda: (lambda f: f if f[2] > 0 else None)(self.frame()), "the window's frame")
        self.assertTrue(0 <= x and x + w <= width and 0 <= y and y + h <= height,
                        "the frame %s is not wholly on the screen %s" % ((x, y, w, h), self.SCREEN))

    def environment(self):
        env = self.scene.environment(self.language)
        env.update({"DISPLAY": self.display.name, "QT_SCALE_FACTOR": str(self.SCALE)})
        return env

    def on_screen(self, node):
        x, y, w, h = (v * self.SCALE for v in node.extents)
        width, height = self.SCREEN
        return 0 <= x and x + w <= width and 0 <= y and y + h <= height

    def test_the_dialog_opens_on_the_screen_and_keeps_its_form(self):
        shown = [self.main.find(role="push button", name="Start"),
                 self.main.find(role="push button", name="Abbrechen"),
                 self.row_field("Ziel-Datei:"), self.row_field("KVR-Log:"),
                 self.main.find(role="label", name="KVR-Log:"),
                 self.main.find(role="check box", name="KVR-Log")]
        for node in shown:
            self.assertTrue(self.on_screen(node), "%s %r is off the screen: %s"
                            % (node.role, node.name, node.extents))
        wid = self.display.run("xdotool", "search", "--onlyvisible", "--pid",
                               str(self.program.process.pid)).split()[0]
        frame = self.display.run("xprop", "-id", wid, "_NET_FRAME_EXTENTS")
        top = int(frame.split("=")[1].split(",")[2])
        self.assertGreaterEqual(round(self.main.extents[1] * self.SCALE) - top, 0,
                                "the title bar is off the screen")

        height = self.main.extents[3]
        self.display.run("xdotool", "windowsize", wid, "200", "150")
        wait_for(lambda: self.main.extents[3] != height, "the window to be made smaller")
        x, y, w, h = self.main.extents
        for node in shown:
            nx, ny, nw, nh = node.extents
            self.assertTrue(x <= nx and nx + nw <= x + w and y <= ny and ny + nh <= y + h,
                            "%r is cut off at %s" % (node.name, self.main.extents))


class LaptopScreen(SmallScreen):
    """A 1366 x 768 laptop screen at 125 %."""

    SCREEN = (1366, 768)


class FullHdScreen(SmallScreen):
    """A 1920 x 1080 screen at 150 %."""

    SCALE = 1.5
    SCREEN = (1920, 1080)


class NarrowScreenWithoutAWindowManager(SmallScreen):
    """At a scale of 1.5 the template is wider than the screen, and no window manager places
    it: the dialog opens with its top left corner on the screen, where a window manager would
    put its title bar, as high and as wide as the screen, its columns narrowed to fit."""

    SCALE = 1.5

    def prepare_scene(self):
        self.display = Display("1024x600")
        self.addCleanup(self.display.stop)

    def frame(self):
        """No window manager, no frame: the window itself."""
        return tuple(round(v * self.SCALE) for v in self.main.extents)

    def test_the_dialog_opens_on_the_screen_and_keeps_its_form(self):
        x, y, w, h = (v * self.SCALE for v in self.main.extents)
        self.assertTrue(x >= 0 and y >= 0, "the corner is off the screen: %s" % ((x, y),))
        self.assertLessEqual(y + h, 600, "the dialog is higher than the screen")
        start = self.main.find(role="push button", name="Start")
        self.assertGreaterEqual(start.extents[1] * self.SCALE, 0, "Start is above the screen")
        # As wide as the screen, the columns narrowed to it: nothing of the form or a row is
        # beyond its right edge.
        for node in (start, self.main.find(role="push button", name="Abbrechen"),
                     self.row_field("Ziel-Datei:"), self.row_field("KVR-Log:"),
                     self.main.find(role="label", name="KVR-Log:"),
                     self.main.find(role="check box", name="KVR-Log"),
                     self.main.find(role="check box", name="Alle auswählen")):
            nx, _, nw, _ = (v * self.SCALE for v in node.extents)
            self.assertTrue(0 <= nx and nx + nw <= 1024, "%s %r is off the screen: %s"
                            % (node.role, node.name, node.extents))


class GermanSession(ProgramTest):
    language = "de_DE.UTF-8"

    def test_message_boxes_and_pickers_speak_german(self):
        self.assertIsNotNone(self.main.find(role="label", name="Ziel-Datei:"))
        picker = self.open_folder_picker("Daten-Verzeichnis:")
        buttons = wait_for(lambda: {n.name for n in picker.descendants()
                                    if n.role == "push button"} & {"Abbrechen", "Cancel"},
                           "the picker's buttons")
        self.assertEqual(buttons, {"Abbrechen"})
        self.cancel_picker(picker)
        with open(self.scene.archive, "wb") as old:
            old.write(b"an older archive")
        self.program.key(self.main, "Return")  # Start: the target exists
        box = self.message_box("existiert bereits")
        buttons = sorted(n.name for n in box.descendants() if n.role == "push button")
        self.assertEqual(buttons, ["Abbrechen", "OK"])
        self.program.key(box, "Escape")
        wait_for(lambda: self.program.message_box("existiert bereits") is None,
                 "the question to close")
        with open(self.scene.archive, "rb") as kept:
            self.assertEqual(kept.read(), b"an older archive")
        self.close_program()


class Wayland(ProgramTest):
    """The program on a Wayland compositor, as in Debian's GNOME session. xdotool cannot reach a
    Wayland window, so the run is driven over the accessibility bus."""

    def prepare_scene(self):
        self.compositor = Compositor(os.path.join(self.scene.root, "runtime"))
        self.addCleanup(self.compositor.stop)

    def environment(self):
        env = self.scene.environment(self.language)
        env.pop("DISPLAY", None)
        env.update({"WAYLAND_DISPLAY": self.compositor.socket, "QT_QPA_PLATFORM": "wayland",
                    "WAYLAND_DEBUG": "client"})
        return env

    def button(self, window, *names):
        return wait_for(lambda: next((n for n in window.descendants()
                                      if n.role == "push button" and n.name in names), None),
                        "a button " + " or ".join(names))

    def test_a_run_finishes_and_the_window_carries_the_app_id(self):
        self.assertIn('set_app_id("de.tarvok.tarvokzip")', self.program.output())
        self.button(self.main, "Start").press()
        box = self.message_box("Finished!")
        self.button(box, "OK").press()
        wait_for(lambda: self.program.message_box("Finished!") is None, "the message to close")
        self.button(self.main, "Cancel", "Close").press()
        self.assertTrue(self.program.ended(), "the program did not end")
        with zipfile.ZipFile(self.scene.archive) as archive:
            self.assertIsNone(archive.testzip())
            self.assertEqual(archive.namelist()[-1], "TarvokZIP.txt")


def scenarios():
    """The scenarios: every test class with tests to run, in the order of this file; the
    classes they share (ProgramTest, RunEnd, the mixins) are none."""
    loader = unittest.TestLoader()
    return [name for name, value in globals().items()
            if isinstance(value, type) and issubclass(value, ProgramTest)
            and value is not ProgramTest and loader.getTestCaseNames(value)]


if __name__ == "__main__":
    if sys.argv[1:] == ["--list"]:
        print("\n".join(scenarios()))
        sys.exit(0)
    BINARY = os.path.abspath(sys.argv[1])
    start_accessibility_bus()
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[2:]])
