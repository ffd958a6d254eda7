#!/usr/bin/env python3
"""The Windows program under Wine and Xvfb, acted on from outside as a user would.

  portable   the program of the portable folder counts a small installation, packs it on
             Start, says "Finished!" (and "Fertig!" in German), and its archive reads right
  manifest   TarvokZIP.exe carries its manifest: Common Controls 6, asInvoker, per-monitor DPI
             awareness and the supported Windows versions
  scaled     with the display at 144 dpi (150 %) the main window grows as high as wide, and its
             rows stand as far apart for the height of their labels' text as at 96 dpi
  release    the release set: its checksums verify, the licences are in the portable folder,
             and the portable ZIP unpacked to a folder with spaces and umlauts runs and packs
  installer  the installer installs silently for this user over an older version (whose files
             it removes first) and not while the program runs from the install folder; the
             installed program packs once, and the uninstaller leaves nothing of it in the prefix

Usage: test_windows.py BUILD PREFIX [SCENARIO ...], on a display (xvfb-run). PREFIX is a Wine
prefix made for the test; its Documents folder is where the archive goes.
"""

import os
import pathlib
import re
import struct
import subprocess
import sys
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


def pack_once(wine, program, finished, screenshot):
    """Starts the program, presses Start, answers the message box and closes it."""
    target = wine.documents() / "TarvokZIP.zip"
    if target.exists():
        target.unlink()
    process = wine.start(program)
    try:
        main = wait_for(lambda: next((w for w, n in windows_of().items() if n == "TarvokZIP"),
                                     None), "the main window")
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


LICENCES = ["LICENSE.txt", "LICENSES/TarvokZIP.txt", "LICENSES/Qt.txt", "LICENSES/LGPL-3.txt",
            "LICENSES/GPL-3.txt", "LICENSES/Qt-copyright.txt", "LICENSES/Poco-copyright.txt",
            "LICENSES/GCC-runtime-copyright.txt", "LICENSES/mingw-w64-runtime-copyright.txt"]


def check_licences(folder):
    missing = [name for name in LICENCES if not (folder / name).is_file()]
    assert not missing, "missing licences in %s: %s" % (folder, missing)
    notice = " ".join((folder / "LICENSES" / "Qt.txt").read_text().split())
    assert "LGPL-3.txt" in notice, notice
    assert "@QT_VERSION@" not in notice and "apt-get source qt6-base=" in notice, notice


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
    shot = subprocess.run(["import", "-window", window, "ppm:-"], check=True,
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
            wine.run("reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t",
                     "REG_DWORD", "/d", str(dpi), "/f")
            process = wine.start(build / "TarvokZIP" / "TarvokZIP.exe")
            try:
                main = wait_for(lambda: next((w for w, n in windows_of().items()
                                              if n == "TarvokZIP"), None), "the main window")

                def drawn():
                    # The four directory rows' labels, then the table's first rows'.
                    found = label_lines(main)
                    return found if len(found) >= 8 else None
                lines = wait_for(drawn, "the row labels at %d dpi" % dpi)
                seen[dpi] = (window_geometry(main), lines)
                press(main, "Escape")
                process.wait(timeout=DEADLINE)
            finally:
                if process.poll() is None:
                    process.kill()
            wine.wait_idle()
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
    check_licences(installed)
    assert (installed / "platforms" / "qwindows.dll").is_file()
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


def main():
    build, prefix = pathlib.Path(sys.argv[1]), sys.argv[2]
    scenarios = {"manifest": manifest, "scaled": scaled, "portable": portable,
                 "release": release, "installer": installer}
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
