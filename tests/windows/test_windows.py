#!/usr/bin/env python3
"""The Windows program under Wine and Xvfb, acted on from outside as a user would.

  portable   the program of the portable folder counts a small installation, packs it on
             Start, says "Finished!" (and "Fertig!" in German), and its archive reads right
  manifest   TarvokZIP.exe carries its manifest: Common Controls 6, asInvoker, per-monitor DPI
             awareness and the supported Windows versions
  scaled     with the display at 144 dpi (150 %) the main window grows as high as wide, and its
             rows stand as far apart for the height of their labels' text as at 96 dpi
  descenders at 96 and 144 dpi each label of the main window shows the ink that the same text
             shows in a static three lines high (tests/windows/LabelProbe.cpp): descenders whole
  release    the release set: its checksums verify, the licences are in the portable folder,
             and the portable ZIP unpacked to a folder with spaces and umlauts runs and packs
  installer  the installer installs silently for this user over an older version (whose files
             it removes first) and not while the program runs from the install folder; the
             installed program packs once, and the uninstaller leaves nothing of it in the prefix
  msi        the MSI installs silently for the machine over an older MSI (whose files go), an
             older one does not go over it, Apps & Features lists it once, the installed program
             packs, and a silent removal leaves nothing of it
  sbom       the bill of materials keeps SPDX 2.3's rules, lists every shipped file and the
             Debian source versions built, and follows a changed folder
  signed     the release signed and time-stamped with a certificate and a server made for the
             test: every signature verifies, the checksums are the signed files', the password
             shows nowhere, the signed program packs, and the published signatures rebuild it

Usage: test_windows.py BUILD PREFIX [SCENARIO ...], on a display (xvfb-run). PREFIX is a Wine
prefix made for the test; its Documents folder is where the archive goes.
"""

import contextlib
import hashlib
import http.server
import json
import os
import pathlib
import re
import secrets
import shutil
import struct
import subprocess
import sys
import threading
import time
import zipfile

DEADLINE = 60


def wait_for(condition, what, timeout=DEADLINE):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError("timed out waiting for " + what)


def german_locale(folder):
    """de_DE.UTF-8 compiled into a folder of the test's (LOCPATH): Wine takes the language of
    Windows from the host's locale, and the system's locales stay as they are."""
    target = folder / "locales" / "de_DE.UTF-8"
    if not target.exists():
        target.parent.mkdir(parents=True, exist_ok=True)
        made = subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8", str(target)],
                              capture_output=True)
        assert made.returncode in (0, 1), made.stderr  # 1: warnings only
    return str(target.parent)


REPO = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tests" / "support"))
from spdxcheck import check_spdx  # noqa: E402
# Wine with the tests' environment (tests/windows/wine-run).
WINE_RUN = pathlib.Path(__file__).resolve().parent / "wine-run"


class Wine:
    def __init__(self, prefix, language):
        self.prefix = pathlib.Path(prefix)
        self.env = dict(os.environ, TARVOK_WINE_PREFIX=str(self.prefix),
                        WINEPREFIX=str(self.prefix), LANG=language, LC_ALL=language)
        if language.startswith("de"):
            self.env["LOCPATH"] = german_locale(self.prefix.parent)

    def run(self, *command):
        return subprocess.run([WINE_RUN, *map(str, command)], env=self.env, check=True,
                              capture_output=True, text=True, errors="replace").stdout

    def start(self, *command):
        return subprocess.Popen([WINE_RUN, *map(str, command)], env=self.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def wait_idle(self):
        subprocess.run(["wineserver", "-w"], env=self.env, check=True)

    def user_folder(self, *parts):
        users = self.prefix / "drive_c" / "users"
        user = next(p for p in users.iterdir() if p.name != "Public")
        return user.joinpath(*parts)

    def documents(self):
        return self.user_folder("Documents").resolve()


def windows_of(pid_filter=None):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."],
                           capture_output=True, text=True).stdout.split()
    names = {}
    for wid in found:
        name = subprocess.run(["xdotool", "getwindowname", wid], capture_output=True,
                              text=True).stdout.strip()
        names[wid] = name
    return names


def press(window, key):
    subprocess.run(["xdotool", "windowactivate", "--sync", window], capture_output=True)
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True, capture_output=True)
    subprocess.run(["xdotool", "key", "--clearmodifiers", key], check=True, capture_output=True)


def install_suite(wine):
    data = wine.prefix / "drive_c" / "Daten"
    for name, text in {"Config/Setup.ini": "[Setup]\nx=1\n", "Config/Postprocessor.cfg": "p\n",
                       "Database/Materials.db": "db\n", "log/2026-12-01.log": "log\n"}.items():
        path = data / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    # Enough data that the progress dialog is on screen for a while: the test tells it from
    # the message box that follows by having seen it.
    (data / "Database" / "noise.bin").write_bytes(os.urandom(24 << 20))
    wine.run("reg", "add", r"HKCU\Software\Tarvok\Path", "/v", "DATEN", "/t", "REG_SZ", "/d",
             r"C:\Daten", "/f")


def main_window():
    """The program's main window, once it is shown."""
    return wait_for(lambda: next((w for w, n in windows_of().items() if n == "TarvokZIP"), None),
                    "the main window")


@contextlib.contextmanager
def program_at_dpi(wine, build, dpi):
    """The program started at `dpi` (the user's LogPixels), as (process, main window); killed
    if it still runs at the end."""
    wine.run("reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
             "/d", str(dpi), "/f")
    process = wine.start(build / "TarvokZIP" / "TarvokZIP.exe")
    try:
        yield process, main_window()
    finally:
        if process.poll() is None:
            process.kill()
    wine.wait_idle()


def pack_once(wine, program, finished, screenshot):
    """Starts the program, presses Start, answers the message box and closes it."""
    target = wine.documents() / "TarvokZIP.zip"
    if target.exists():
        target.unlink()
    process = wine.start(program)
    try:
        main = main_window()
        press(main, "Return")  # Start is the default button
        seen = {main}

        def archive_made():
            if target.exists():
                return True
            seen.update(windows_of())  # the progress dialog among them
            return False

        wait_for(archive_made, "the archive at " + str(target))
        box = wait_for(lambda: next((w for w in windows_of() if w not in seen), None),
                       "the message box saying " + finished)
        subprocess.run(["import", "-window", "root", str(screenshot)], check=False)
        press(box, "Return")
        # Escape goes to the main window once the box is gone and the main window has the
        # focus again; a key sent while the box closes can be lost.
        wait_for(lambda: box not in windows_of(), "the message box to close")
        press(main, "Escape")
        process.wait(timeout=DEADLINE)
    finally:
        if process.poll() is None:
            process.kill()
    return target


def check_archive(target, count_text="Number of files:"):
    with zipfile.ZipFile(target) as archive:
        assert archive.testzip() is None
        names = archive.namelist()
        assert names[-1] == "TarvokZIP.txt", names
        assert "C/Daten/Config/Setup.ini" in names, names
        report = archive.read("TarvokZIP.txt")
        assert report.startswith(b"\xff\xfe"), report[:4]
        text = report.decode("utf-16")
        assert "C:\\Daten\\Config\\Setup.ini" in text, text
        assert count_text in text, text  # the report speaks the user interface's language
    subprocess.run(["unzip", "-tq", str(target)], check=True, capture_output=True)


def portable(build, prefix):
    for language, finished, count_text in (("C.UTF-8", "Finished!", "Number of files:"),
                                           ("de_DE.UTF-8", "Fertig!", "Anzahl Dateien")):
        wine = Wine(prefix, language)
        install_suite(wine)
        target = pack_once(wine, build / "TarvokZIP" / "TarvokZIP.exe", finished,
                           build / ("screenshot-%s.png" % language.split(".")[0]))
        check_archive(target, count_text)


LICENCES = ["LICENSE.txt", "LICENSES/TarvokZIP.txt", "LICENSES/GPL-3.txt",
            "LICENSES/Poco-copyright.txt", "LICENSES/libdeflate-copyright.txt",
            "LICENSES/GCC-runtime-copyright.txt", "LICENSES/mingw-w64-runtime-copyright.txt"]


def check_licences(folder, *also):
    """The folder holds the program as one file: TarvokZIP.exe, the licences of what is in it
    and the guides, and ALSO (what an installer adds), nothing else."""
    missing = [name for name in LICENCES if not (folder / name).is_file()]
    assert not missing, "missing licences in %s: %s" % (folder, missing)
    top = sorted(p.name for p in folder.iterdir())
    assert top == sorted(["TarvokZIP.exe", "LICENSE.txt", "LICENSES", "TarvokZIP.html",
                          "TarvokZIP-de.html", *also]), top
    licences = sorted(p.name for p in (folder / "LICENSES").iterdir())
    assert licences == sorted(name.split("/")[1] for name in LICENCES[1:]), licences


def pe_resource(path, type_id, name_id):
    """The data of a resource of a PE file, by type and name (any language), read from its
    resource section as Windows' loader finds it."""
    data = path.read_bytes()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe:pe + 4] == b"PE\0\0", path
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    assert struct.unpack_from("<H", data, optional)[0] == 0x20B  # PE32+
    resource_rva = struct.unpack_from("<I", data, optional + 112 + 2 * 8)[0]

    def offset(rva):
        for i in range(sections):
            header = optional + optional_size + 40 * i
            size, address, _, raw = struct.unpack_from("<IIII", data, header + 8)
            if address <= rva < address + max(size, 1):
                return rva - address + raw
        raise AssertionError("RVA %#x in no section" % rva)

    base = offset(resource_rva)

    def entries(directory):
        named, ids = struct.unpack_from("<HH", data, base + directory + 12)
        for i in range(named + ids):
            yield struct.unpack_from("<II", data, base + directory + 16 + 8 * i)

    def child(directory, wanted):
        for key, target in entries(directory):
            if wanted is None or key == wanted:
                return target & 0x7FFFFFFF
        return None

    by_type = child(0, type_id)
    by_name = child(by_type, name_id) if by_type is not None else None
    leaf = child(by_name, None) if by_name is not None else None
    if leaf is None:
        return None
    rva, size = struct.unpack_from("<II", data, base + leaf)
    start = offset(rva)
    return data[start:start + size]


def manifest(build, prefix):
    text = pe_resource(build / "TarvokZIP" / "TarvokZIP.exe", 24, 1)
    assert text is not None, "TarvokZIP.exe has no manifest"
    text = text.decode("utf-8")
    for needed in ('name="Microsoft.Windows.Common-Controls" version="6.0.0.0"',
                   'level="asInvoker"', ">PerMonitorV2, PerMonitor</dpiAwareness>",
                   ">true/pm</dpiAware>", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"):
        assert needed in " ".join(text.split()), "the manifest lacks %s" % needed


def window_geometry(window):
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], check=True,
                         capture_output=True, text=True).stdout
    values = dict(line.split("=", 1) for line in out.split())
    return int(values["WIDTH"]), int(values["HEIGHT"])


def label_lines(window):
    """The text lines of the row labels' column (the left sixth of the window), from a
    screenshot: each as its first ink row and its height."""
    shot = subprocess.run(["import", "-window", window, "-depth", "8", "ppm:-"], check=True,
                          capture_output=True).stdout
    _, size, _, pixels = shot.split(b"\n", 3)
    width, height = map(int, size.split())
    lines, start = [], None
    for y in range(height + 1):
        row = pixels[3 * width * y:3 * width * (y + 1)] if y < height else b""
        ink = any(sum(row[3 * x:3 * x + 3]) < 300 for x in range(min(width // 6, len(row) // 3)))
        if ink and start is None:
            start = y
        elif not ink and start is not None:
            lines.append((start, y - start))
            start = None
    return lines


def scaled(build, prefix):
    wine = Wine(prefix, "C.UTF-8")
    install_suite(wine)
    seen = {}
    try:
        for dpi in (96, 144):
            with program_at_dpi(wine, build, dpi) as (process, main):

                def drawn():
                    # The four directory rows' labels, then the table's first rows'.
                    found = label_lines(main)
                    return found if len(found) >= 8 else None
                lines = wait_for(drawn, "the row labels at %d dpi" % dpi)
                seen[dpi] = (window_geometry(main), lines)
                press(main, "Escape")
                process.wait(timeout=DEADLINE)
    finally:
        wine.run("reg", "delete", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/f")
    (size96, lines96), (size144, lines144) = seen[96], seen[144]
    wider, higher = size144[0] / size96[0], size144[1] / size96[1]
    assert abs(higher - wider) < 0.08, "the window grew %.2f x wide, %.2f x high" % (wider, higher)

    def pitch_per_text(lines):
        # Config and Database, the first two rows of the table, apart; the tallest label's ink.
        return (lines[5][0] - lines[4][0]) / max(h for _, h in lines[:8])
    assert abs(pitch_per_text(lines144) / pitch_per_text(lines96) - 1) < 0.1, \
        "rows at 144 dpi stand %s, at 96 dpi %s" % (lines144[:8], lines96[:8])


def screenshot():
    """The screen as (width, height, RGB bytes, one byte each)."""
    shot = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], check=True,
                          capture_output=True).stdout
    _, size, _, pixels = shot.split(b"\n", 3)
    width, height = map(int, size.split())
    return width, height, pixels


def ink_box(shot, rect):
    """The first and last ink rows and columns of a screen rectangle, relative to its top left:
    the pixels darker than its top left one (the background), as the dialog suites count ink."""
    width, _, pixels = shot
    left, top, right, bottom = rect

    def level(x, y):
        at = 3 * (width * y + x)
        return sum(pixels[at:at + 3])
    background = level(left, top)
    rows, columns = set(), set()
    for y in range(top, bottom):
        for x in range(left, right):
            if level(x, y) + 150 < background:
                rows.add(y - top)
                columns.add(x - left)
    return (min(rows), max(rows), min(columns), max(columns)) if rows else None


def probe_labels(text):
    """Label lines of tests/windows/LabelProbe.cpp: (rect, text) each."""
    labels = []
    for line in text.splitlines():
        left, top, right, bottom, _, label = (line.split(" ", 5) + [""])[:6]
        labels.append(((int(left), int(top), int(right), int(bottom)), label))
    return labels


def descenders(build, prefix):
    wine = Wine(prefix, "C.UTF-8")
    install_suite(wine)
    probe = build / "tests" / "tests" / "label_probe.exe"
    try:
        for dpi in (96, 144):
            with program_at_dpi(wine, build, dpi) as (process, main):

                def drawn():
                    # The screen the same twice in a row (painted), and the labels in the same
                    # places before and after (laid out).
                    listed = wine.run(probe, "list")
                    labels = probe_labels(listed)
                    first = screenshot()
                    time.sleep(0.3)
                    again = screenshot()
                    ink = [ink_box(again, rect) for rect, _ in labels]
                    steady = all(ink_box(first, rect) == box
                                 for (rect, _), box in zip(labels, ink))
                    steady = steady and wine.run(probe, "list") == listed
                    return (listed, labels, ink) if len(labels) >= 8 and steady else None
                listed, labels, ink = wait_for(drawn, "the labels at %d dpi" % dpi)
                subprocess.run(["import", "-window", "root",
                                str(build / ("screenshot-labels-%d.png" % dpi))], check=False)
                press(main, "Escape")
                process.wait(timeout=DEADLINE)
            names = [text for _, text in labels]
            assert any(set(text) & set("gjpqy") for text in names), names
            # The same texts in statics three lines high, in a dialog of the program's font.
            shown = subprocess.Popen([WINE_RUN, str(probe), "show"], env=wine.env,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                     encoding="utf-8")
            try:
                shown.stdin.write(listed)
                shown.stdin.close()
                lines = []
                for line in shown.stdout:
                    if line.strip() == "ready":
                        break
                    lines.append(line)
                tall = probe_labels("".join(lines))
                assert len(tall) == len(labels), (lines, names)

                def tall_drawn():
                    first = screenshot()
                    time.sleep(0.3)
                    again = screenshot()
                    boxes = [ink_box(again, rect) for rect, _ in tall]
                    same = all(ink_box(first, rect) == box for (rect, _), box in zip(tall, boxes))
                    return boxes if same and all(boxes) else None
                tall_ink = wait_for(tall_drawn, "the tall labels at %d dpi" % dpi)
            finally:
                shown.kill()
                shown.wait()
            wine.wait_idle()
            cut = [(text, box, reference) for text, box, reference in zip(names, ink, tall_ink)
                   if box != reference]
            assert not cut, "at %d dpi these labels lack ink that three lines high show " \
                "(text, ink rows and columns, three lines high's): %s" % (dpi, cut)
    finally:
        wine.run("reg", "delete", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/f")


def check_guide(folder):
    """The user guide in English and German, from the manual pages: both say what Windows the
    program needs."""
    for name, needs in (("TarvokZIP.html", "64-bit Windows 10 or later"),
                        ("TarvokZIP-de.html", "64-Bit-Windows 10 oder neuer")):
        text = " ".join((folder / name).read_text(errors="replace").split())
        assert needs in text, "%s does not say %r" % (name, needs)


def version_of(build):
    """The version that the release set's names carry: CMakeLists.txt's."""
    text = (pathlib.Path(__file__).resolve().parents[2] / "CMakeLists.txt").read_text()
    return re.search(r"project\(TarvokZIP VERSION ([0-9.]+)", text).group(1)


def release(build, prefix):
    folder = build / "release"
    sums = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=folder, capture_output=True,
                          text=True)
    assert sums.returncode == 0, sums.stdout + sums.stderr
    listed = sorted(line.split()[1] for line in (folder / "SHA256SUMS").read_text().splitlines())
    version = version_of(build)
    assert listed == sorted("TarvokZIP-" + version + end for end in
                            ("-setup.exe", ".msi", "-portable.zip", ".spdx.json")), listed
    assert sorted(p.name for p in folder.iterdir()) == sorted(listed + ["SHA256SUMS"])
    zipped = folder / ("TarvokZIP-%s-portable.zip" % version)
    check_licences(build / "TarvokZIP")
    check_guide(build / "TarvokZIP")

    wine = Wine(prefix, "C.UTF-8")
    install_suite(wine)
    unpacked = wine.prefix / "drive_c" / "Werkzeuge für den Kundendienst" / "Tarvok ZIP"
    if unpacked.exists():
        subprocess.run(["rm", "-rf", str(unpacked)], check=True)
    unpacked.mkdir(parents=True)
    with zipfile.ZipFile(zipped) as archive:
        archive.extractall(unpacked)
    (program_folder,) = list(unpacked.iterdir())
    assert program_folder.name == zipped.name[:-len("-portable.zip")], program_folder.name
    check_licences(program_folder)
    target = pack_once(wine, program_folder / "TarvokZIP.exe", "Finished!",
                       build / "screenshot-unpacked.png")
    check_archive(target)


def snapshot(wine):
    drive = wine.prefix / "drive_c"
    return {p.relative_to(drive) for p in drive.rglob("*")}


def older_installer(build, work):
    """An installer of the same program as an older version would have shipped it: one file
    more, which this version no longer has."""
    work.mkdir(parents=True, exist_ok=True)
    (work / "Obsolete.txt").write_text("shipped by 0.9\n")
    files = (build / "installer-files.nsh").read_text().splitlines()
    first_end = files.index("!endif")
    files[first_end:first_end] = ['  SetOutPath "$INSTDIR"', '  File "%s"' % (work / "Obsolete.txt")]
    files.insert(len(files) - 1, '  Delete "$INSTDIR\\Obsolete.txt"')
    (work / "files.nsh").write_text("\n".join(files) + "\n")
    setup = work / "TarvokZIP-0.9.0-setup.exe"
    repo = pathlib.Path(__file__).resolve().parents[2]
    subprocess.run(["makensis", "-V2", "-DVERSION=0.9.0", "-DFILES=%s" % (work / "files.nsh"),
                    "-DICON=%s" % (build / "program" / "icons" / "TarvokZIP.ico"),
                    "-DLICENSEFILE=%s" % (repo / "LICENSE"), "-DOUTFILE=%s" % setup,
                    str(repo / "windows" / "installer" / "TarvokZIP.nsi")], check=True,
                   capture_output=True)
    return setup


def installer(build, prefix):
    wine = Wine(prefix, "C.UTF-8")
    install_suite(wine)
    setup = next((build / "release").glob("TarvokZIP-*-setup.exe"))
    older = older_installer(build, build / "older-installer")
    before = snapshot(wine)
    installed = wine.user_folder("AppData", "Local", "Programs", "TarvokZIP")
    wine.run(older, "/S")
    wine.wait_idle()
    assert (installed / "Obsolete.txt").is_file()

    # Not while the program runs from the install folder: the silent installer gives up.
    process = wine.start(installed / "TarvokZIP.exe")
    try:
        wait_for(lambda: "TarvokZIP" in windows_of().values(), "the installed program")
        refused = subprocess.run([WINE_RUN, str(setup), "/S"], env=wine.env, capture_output=True)
        assert refused.returncode != 0, "the installer went on while the program ran"
        assert (installed / "Obsolete.txt").is_file()
    finally:
        process.kill()
        process.wait()
    wine.wait_idle()

    wine.run(setup, "/S")
    wine.wait_idle()
    assert (installed / "TarvokZIP.exe").is_file()
    assert not (installed / "Obsolete.txt").exists(), "the older version's file stayed"
    check_licences(installed, "Uninstall.exe")
    check_guide(installed)
    menu = wine.user_folder("AppData", "Roaming", "Microsoft", "Windows", "Start Menu",
                            "Programs")
    assert (menu / "TarvokZIP.lnk").is_file(), menu
    assert (menu / "TarvokZIP user guide.lnk").is_file(), sorted(menu.iterdir())
    key = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\TarvokZIP"
    assert "Uninstall.exe" in wine.run("reg", "query", key, "/v", "UninstallString")
    entry = wine.run("reg", "query", key)
    assert "The TarvokZIP developers" in entry, entry
    assert "EstimatedSize" in entry and "0x0\r" not in entry, entry
    assert "0.9.0" not in entry, entry
    assert "HelpLink" in entry and "TarvokZIP.html" in entry, entry

    target = pack_once(wine, installed / "TarvokZIP.exe", "Finished!",
                       build / "screenshot-installed.png")
    check_archive(target)
    target.unlink()

    wine.run(installed / "Uninstall.exe", "/S")
    wine.wait_idle()  # the uninstaller runs from a copy of itself
    # That copy is deleted at the next restart, as Windows does it (MoveFileEx's delay).
    subprocess.run(["wineboot", "-r"], env=wine.env, check=True, capture_output=True)
    wine.wait_idle()
    # Of that copy's folder (%TEMP%\~nsuN.tmp) only the empty folder stays, as on Windows
    # until the temporary folder is cleaned.
    drive = wine.prefix / "drive_c"

    def nsis_helper(path):
        full = drive / path
        return path.parts[-1].startswith("~nsu") and full.is_dir() and not any(full.iterdir())

    left = sorted(str(p) for p in snapshot(wine) - before if not nsis_helper(p))
    assert not left, "left behind: %s" % left
    assert not installed.exists()
    query = subprocess.run([WINE_RUN, "reg", "query", key], env=wine.env, capture_output=True)
    assert query.returncode != 0, "the uninstall key is still there"


def windows_path(path):
    """A host path as Windows programs under Wine name it (drive Z: maps /)."""
    return "Z:" + str(pathlib.Path(path).resolve()).replace("/", "\\")


def msi_property(package, name):
    table = subprocess.run(["msiinfo", "export", str(package), "Property"], check=True,
                           capture_output=True, text=True).stdout
    return dict(line.split("\t", 1) for line in table.splitlines()[3:])[name]


def older_msi(build, work):
    """The MSI of the same program as an older version would have shipped it: one file more,
    which this version no longer has."""
    folder = work / "TarvokZIP"
    shutil.rmtree(work, ignore_errors=True)
    shutil.copytree(build / "TarvokZIP", folder)
    (folder / "Obsolete.txt").write_text("shipped by 0.9\n")
    package = work / "TarvokZIP-0.9.0.msi"
    subprocess.run([sys.executable, str(REPO / "scripts" / "windows-msi"), str(folder), "0.9.0",
                    str(build / "program" / "icons" / "TarvokZIP.ico"), str(package)],
                   check=True, capture_output=True)
    return package


def msi(build, prefix):
    wine = Wine(prefix, "C.UTF-8")
    install_suite(wine)
    package = build / "release" / ("TarvokZIP-%s.msi" % version_of(build))
    older = older_msi(build, build / "older-msi")
    before = snapshot(wine)
    installed = wine.prefix / "drive_c" / "Program Files" / "TarvokZIP"
    uninstall = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
    wine.run("msiexec", "/i", windows_path(older), "/qn")
    wine.wait_idle()
    assert (installed / "Obsolete.txt").is_file(), "the older MSI did not install"

    wine.run("msiexec", "/i", windows_path(package), "/qn")
    wine.wait_idle()
    assert not (installed / "Obsolete.txt").exists(), "the older version's file stayed"
    assert (installed / "TarvokZIP.exe").is_file()
    check_licences(installed)
    check_guide(installed)
    # ProgramMenuFolder: on Windows, with ALLUSERS=1, the Start menu of all users; Wine 8 puts
    # a per-machine package's shortcuts into the installing user's.
    menus = [wine.prefix / "drive_c" / "ProgramData" / "Microsoft" / "Windows" / "Start Menu" /
             "Programs",
             wine.user_folder("AppData", "Roaming", "Microsoft", "Windows", "Start Menu",
                              "Programs")]
    menu = next((m for m in menus if (m / "TarvokZIP.lnk").is_file()), None)
    assert menu, "no Start-menu entry in %s" % menus
    assert (menu / "TarvokZIP user guide.lnk").is_file(), sorted(menu.iterdir())
    # One entry in Apps & Features, the new version's: the older one went with its product.
    old_key = uninstall + "\\" + msi_property(older, "ProductCode")
    gone = subprocess.run([WINE_RUN, "reg", "query", old_key], env=wine.env, capture_output=True)
    assert gone.returncode != 0, "the older version is still listed"
    entry = wine.run("reg", "query", uninstall + "\\" + msi_property(package, "ProductCode"))
    for value in ("The TarvokZIP developers", version_of(build), "https://tarvok.de/",
                  "DisplayName", "EstimatedSize", "C:\\Program Files\\TarvokZIP\\"):
        assert value in entry, "the Apps & Features entry lacks %s: %s" % (value, entry)

    # The older MSI does not go over the newer installation.
    refused = subprocess.run([WINE_RUN, "msiexec", "/i", windows_path(older), "/qn"],
                             env=wine.env, capture_output=True)
    wine.wait_idle()
    assert refused.returncode != 0, "the older MSI went over the newer installation"
    assert not (installed / "Obsolete.txt").exists() and (installed / "TarvokZIP.exe").is_file()

    target = pack_once(wine, installed / "TarvokZIP.exe", "Finished!",
                       build / "screenshot-msi.png")
    check_archive(target)
    target.unlink()

    wine.run("msiexec", "/x", windows_path(package), "/qn")
    wine.wait_idle()
    # C:\Windows\Installer, Windows Installer's cache of installed packages, is the system's
    # own (Wine makes it at the first MSI); of the packages cached there none may stay.
    cache = pathlib.Path("windows", "Installer")
    left = sorted(str(p) for p in snapshot(wine) - before if p != cache)
    assert not left, "left behind: %s" % left
    query = subprocess.run([WINE_RUN, "reg", "query", uninstall + "\\" +
                            msi_property(package, "ProductCode")], env=wine.env,
                           capture_output=True)
    assert query.returncode != 0, "the uninstall entry is still there"


def sbom_components(document):
    """Each shipped file's SPDX file entry, and the Debian source packages by identifier."""
    files = {f["fileName"][2:]: f for f in document["files"]}
    packages = {p["SPDXID"]: p for p in document["packages"]}
    origin = {}
    for relation in document["relationships"]:
        if relation["relationshipType"] == "GENERATED_FROM":
            origin[relation["spdxElementId"]] = packages[relation["relatedSpdxElement"]]
    return files, packages, origin


def dpkg_source_version(binary):
    return subprocess.run(["dpkg-query", "-W", "-f=${source:Version}", binary], check=True,
                          capture_output=True, text=True).stdout


def sbom(build, prefix):
    version = version_of(build)
    document = json.loads((build / "release" / ("TarvokZIP-%s.spdx.json" % version)).read_text())
    check_spdx(document)
    files, packages, origin = sbom_components(document)
    portable = build / "TarvokZIP"
    for path in sorted(p for p in portable.rglob("*") if p.is_file()):
        rel = path.relative_to(portable).as_posix()
        assert rel in files, "%s is shipped but not listed" % rel
        sha256 = next(c["checksumValue"] for c in files[rel]["checksums"]
                      if c["algorithm"] == "SHA256")
        assert sha256 == hashlib.sha256(path.read_bytes()).hexdigest(), rel
        if rel.endswith(".dll"):
            package = origin.get(files[rel]["SPDXID"])
            assert package, "%s comes from no package" % rel
            purl = package["externalRefs"][0]["referenceLocator"]
            assert purl.startswith("pkg:deb/debian/%s@" % package["name"]), purl
    by_name = {p["name"]: p for p in packages.values()}
    # The versions that the libraries were built from: the machine's, as scripts/windows-deps
    # fetches them.
    for source, binary in (("poco", "libpoco-dev"), ("libdeflate", "libdeflate-dev"),
                           ("mingw-w64", "mingw-w64-x86-64-dev")):
        assert by_name[source]["versionInfo"] == dpkg_source_version(binary), source
    # One file: what the program is made of is linked in, and nothing but it is shipped.
    statically = {packages[r["relatedSpdxElement"]]["name"] for r in document["relationships"]
                  if r["relationshipType"] == "STATIC_LINK"}
    assert statically == {"poco", "libdeflate", "mingw-w64", "gcc-mingw-w64"}, statically
    assert not [r for r in document["relationships"] if r["relationshipType"] == "DYNAMIC_LINK"]
    assert not [p for p in by_name if p.startswith("qt")], sorted(by_name)
    contained = {(packages[r["spdxElementId"]]["name"], packages[r["relatedSpdxElement"]]["name"])
                 for r in document["relationships"] if r["relationshipType"] == "CONTAINS"
                 and r["relatedSpdxElement"] in packages}
    assert ("poco", "zlib") in contained, contained

    # The document and the licences follow what is shipped: a DLL more of a known source is
    # listed as made from it; a DLL of a source without a known licence stops the build.
    pthread = next(pathlib.Path("/usr/x86_64-w64-mingw32/lib").glob("libwinpthread-1.dll"))
    tables = [("runtime-dll", pthread, "libwinpthread-1.dll", None),
              ("unknown", pathlib.Path("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/"
                                       "kernel32.dll"), "kernel32.dll", "wine")]
    for name, source_file, shipped, refused in tables:
        work = build / ("sbom-" + name)
        shutil.rmtree(work, ignore_errors=True)
        shutil.copytree(portable, work / "TarvokZIP")
        (work / "program").mkdir()
        shutil.copyfile(build / "program" / "TarvokZIP.map", work / "program" / "TarvokZIP.map")
        shutil.copyfile(source_file, work / "TarvokZIP" / shipped)
        (work / "origins").write_text((build / "origins").read_text() +
                                      "%s\t%s\n" % (shipped, source_file))
        made = []
        for mode in (["licences"], ["sbom", str(work / "sbom.json")]):
            made.append(subprocess.run([sys.executable, str(REPO / "scripts" /
                                                            "windows-components"),
                                        mode[0], str(work)] + mode[1:], capture_output=True,
                                       text=True, env=dict(os.environ,
                                                           TARVOK_WINDOWS_PREFIX=str(windows_prefix()))))
        if refused:
            assert made[0].returncode != 0 and refused in made[0].stderr, made[0].stderr
            continue
        assert all(m.returncode == 0 for m in made), [m.stderr for m in made]
        extended = json.loads((work / "sbom.json").read_text())
        check_spdx(extended)
        files2, _, origin2 = sbom_components(extended)
        assert origin2[files2[shipped]["SPDXID"]]["name"] == "mingw-w64"


def throwaway_certificate(work, name, usage):
    """A self-signed certificate of the test's own for USAGE, made now, valid for two days."""
    key, pem = work / (name + ".key"), work / (name + ".pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-subj", "/CN=TarvokZIP test " + name, "-keyout", str(key), "-out", str(pem),
                    "-addext", "keyUsage=critical,digitalSignature",
                    "-addext", "extendedKeyUsage=critical," + usage],
                   check=True, capture_output=True)
    return key, pem


class TimeStampAuthority(http.server.BaseHTTPRequestHandler):
    """An RFC 3161 time-stamp server on the loopback: openssl ts answers each request."""

    def do_POST(self):
        work = self.server.work
        (work / "request.tsq").write_bytes(self.rfile.read(int(self.headers["Content-Length"])))
        subprocess.run(["openssl", "ts", "-reply", "-config", str(work / "tsa.cnf"),
                        "-queryfile", str(work / "request.tsq"), "-signer", str(work / "tsa.pem"),
                        "-inkey", str(work / "tsa.key"), "-out", str(work / "reply.tsr")],
                       check=True, capture_output=True)
        reply = (work / "reply.tsr").read_bytes()
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, *args):
        pass


def time_stamp_server(work):
    throwaway_certificate(work, "tsa", "timeStamping")
    (work / "tsa.serial").write_text("01\n")
    (work / "tsa.cnf").write_text(
        "[ tsa ]\ndefault_tsa = tsa_config\n[ tsa_config ]\nserial = %s\n"
        "signer_digest = sha256\ndefault_policy = 1.3.6.1.4.1.99999.1\n"
        "digests = sha256, sha384, sha512\naccuracy = secs:1\ness_cert_id_alg = sha256\n"
        % (work / "tsa.serial"))
    server = http.server.HTTPServer(("127.0.0.1", 0), TimeStampAuthority)
    server.work = work
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def check_signature(path, work):
    verified = subprocess.run(["osslsigncode", "verify", "-CAfile", str(work / "signing.pem"),
                               "-TSA-CAfile", str(work / "tsa.pem"), "-in", str(path)],
                              capture_output=True, text=True)
    text = verified.stdout + verified.stderr
    assert verified.returncode == 0 and "Signature verification: ok" in text, (path, text)
    assert "Timestamp Server Signature verification: ok" in text, (path, text)
    assert "Subject: /CN=TarvokZIP test signing" in text, text


def signed(build, prefix):
    """The release signed with a certificate of the test's own and time-stamped by a server of
    its own: every signature verifies, the checksums are the signed files', the password shows
    nowhere, and the signed program runs and packs."""
    work = build / "signing"
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir()
    key, pem = throwaway_certificate(work, "signing", "codeSigning")
    password = secrets.token_urlsafe(24)
    password_file = work / "password"
    password_file.write_text(password + "\n")
    password_file.chmod(0o600)
    subprocess.run(["openssl", "pkcs12", "-export", "-inkey", str(key), "-in", str(pem),
                    "-out", str(work / "signing.p12"), "-passout", "file:" + str(password_file)],
                   check=True, capture_output=True)
    server = time_stamp_server(work)
    try:
        # The libraries of the cache that the tests were built with (HOME is the test's own).
        env = dict(os.environ, BUILD_WINDOWS=str(build.resolve()), NO_PROXY="127.0.0.1",
                   TARVOK_WINDOWS_CACHE=str(windows_prefix().parent),
                   TARVOK_SIGN_PKCS12=str(work / "signing.p12"),
                   TARVOK_SIGN_PASSWORD_FILE=str(password_file),
                   TARVOK_SIGN_TIMESTAMP_URL="http://127.0.0.1:%d" % server.server_port)
        made = subprocess.run(["bash", str(REPO / "scripts" / "build-windows")], env=env,
                              capture_output=True, text=True)
    finally:
        server.shutdown()
    output = made.stdout + made.stderr
    assert made.returncode == 0, output[-3000:]
    assert password not in output and "unsigned" not in output, output[-3000:]

    version = version_of(build)
    release = build / "release"
    sums = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=release, capture_output=True,
                          text=True)
    assert sums.returncode == 0, sums.stdout + sums.stderr
    with zipfile.ZipFile(release / ("TarvokZIP-%s-portable.zip" % version)) as archive:
        (work / "zipped.exe").write_bytes(
            archive.read("TarvokZIP-%s/TarvokZIP.exe" % version))
    for path in (build / "TarvokZIP" / "TarvokZIP.exe", work / "zipped.exe",
                 release / ("TarvokZIP-%s-setup.exe" % version),
                 release / ("TarvokZIP-%s.msi" % version)):
        check_signature(path, work)

    # Anyone can rebuild the signed release to the same bytes: the published signatures,
    # attached to a rebuild in a folder of its own, give the published checksums.
    published = work / "published"
    with zipfile.ZipFile(release / ("TarvokZIP-%s-signatures.zip" % version)) as archive:
        assert sorted(archive.namelist()) == sorted(
            n + ".p7" for n in ("TarvokZIP.exe", "Uninstall.exe", "TarvokZIP-%s.msi" % version,
                                "TarvokZIP-%s-setup.exe" % version)), archive.namelist()
        archive.extractall(published)
    rebuilt = build / "rebuilt"
    shutil.rmtree(rebuilt, ignore_errors=True)
    again = subprocess.run(["bash", str(REPO / "scripts" / "build-windows")], env=dict(
        os.environ, BUILD_WINDOWS=str(rebuilt), TARVOK_WINDOWS_CACHE=env["TARVOK_WINDOWS_CACHE"],
        TARVOK_SIGN_ATTACH=str(published), TARVOK_SIGN_CAFILE=str(pem)),
        capture_output=True, text=True)
    assert again.returncode == 0, (again.stdout + again.stderr)[-3000:]
    assert (rebuilt / "release" / "SHA256SUMS").read_text() == \
        (release / "SHA256SUMS").read_text(), "the rebuild differs from the signed release"
    shutil.rmtree(rebuilt)

    wine = Wine(prefix, "C.UTF-8")
    install_suite(wine)
    target = pack_once(wine, build / "TarvokZIP" / "TarvokZIP.exe", "Finished!",
                       build / "screenshot-signed.png")
    check_archive(target)
    # The uninstaller that the installer writes is signed too.
    installed = wine.user_folder("AppData", "Local", "Programs", "TarvokZIP")
    wine.run(release / ("TarvokZIP-%s-setup.exe" % version), "/S")
    wine.wait_idle()
    check_signature(installed / "Uninstall.exe", work)
    wine.run(installed / "Uninstall.exe", "/S")
    wine.wait_idle()


def windows_prefix():
    """The Windows libraries' prefix that the build used (scripts/windows-deps)."""
    return pathlib.Path(os.environ["TARVOK_WINDOWS_PREFIX"])


def main():
    build, prefix = pathlib.Path(sys.argv[1]), sys.argv[2]
    scenarios = {"manifest": manifest, "scaled": scaled, "descenders": descenders,
                 "portable": portable,
                 "release": release, "installer": installer, "msi": msi, "sbom": sbom,
                 "signed": signed}
    failed = 0
    for name in sys.argv[3:] or scenarios:
        try:
            scenarios[name](build, prefix)
            print("windows e2e %s: passed" % name)
        except Exception as error:  # report every scenario, then fail
            failed += 1
            print("windows e2e %s: FAILED: %s" % (name, error), file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
