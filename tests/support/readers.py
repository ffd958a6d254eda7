#!/usr/bin/env python3
"""Extracts one of our archives with the readers that support engineers use and compares what
each gives with what was packed: names as bytes, contents and modes.

Usage: readers.py ARCHIVE MANIFEST
MANIFEST holds one line per file entry: the entry name and the host file, each as hex of its
bytes, separated by a tab. The folders above the entries are expected as folders.
Prints one line per reader that differs and exits 1 then; Java is left out where it is missing.
"""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

FILE_MODE = 0o644
FOLDER_MODE = 0o755
JAVA_LISTER = r"""
import java.security.MessageDigest;
import java.util.zip.ZipFile;
public class List {
    public static void main(String[] args) throws Exception {
        try (ZipFile zip = new ZipFile(args[0])) {
            var entries = zip.entries();
            while (entries.hasMoreElements()) {
                var entry = entries.nextElement();
                if (entry.isDirectory()) continue;
                var digest = MessageDigest.getInstance("SHA-256");
                try (var in = zip.getInputStream(entry)) { digest.update(in.readAllBytes()); }
                StringBuilder out = new StringBuilder();
                for (byte b : entry.getName().getBytes("UTF-8")) out.append(String.format("%02x", b));
                out.append('\t');
                for (byte b : digest.digest()) out.append(String.format("%02x", b));
                System.out.println(out);
            }
        }
    }
}
"""


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def german_locale(scratch):
    """de_DE.UTF-8 compiled into a folder of our own (LOCPATH), leaving the system as it is."""
    folder = os.path.join(scratch, "locales")
    os.makedirs(folder)
    made = subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8",
                           os.path.join(folder, "de_DE.UTF-8")], capture_output=True)
    if made.returncode not in (0, 1):  # 1: warnings only
        sys.exit("readers.py: cannot make the de_DE.UTF-8 locale: %s" % made.stderr)
    return {"LOCPATH": folder, "LC_ALL": "de_DE.UTF-8", "LANG": "de_DE.UTF-8"}


def extracted(root):
    """{relative path as bytes: (is folder, mode, sha256 or None)} below root."""
    found = {}
    base = os.fsencode(root)
    for folder, dirs, files in os.walk(base):
        for name in dirs + files:
            path = os.path.join(folder, name)
            info = os.lstat(path)
            is_folder = os.path.isdir(path)
            found[os.path.relpath(path, base)] = (
                is_folder, info.st_mode & 0o777, None if is_folder else digest(path))
    return found


def main():
    archive, manifest = sys.argv[1], sys.argv[2]
    expected = {}
    with open(manifest) as f:
        for line in f:
            entry, host = (bytes.fromhex(part) for part in line.rstrip("\n").split("\t"))
            expected[entry] = (False, FILE_MODE, digest(host))
            parts = entry.split(b"/")
            for i in range(1, len(parts)):
                expected[b"/".join(parts[:i])] = (True, FOLDER_MODE, None)

    os.umask(0o022)
    scratch = tempfile.mkdtemp(prefix="tarvok-readers-")
    problems = []
    try:
        utf8 = {"LC_ALL": "C.UTF-8", "LANG": "C.UTF-8"}
        readers = {
            "unzip (C.UTF-8)": (["unzip", "-q", archive, "-d", "{out}"], utf8),
            "unzip (de_DE.UTF-8)": (["unzip", "-q", archive, "-d", "{out}"],
                                    german_locale(scratch)),
            "bsdtar": (["bsdtar", "-xf", archive, "-C", "{out}"], utf8),
            "7z": (["7z", "x", "-y", "-bd", "-o{out}", archive], utf8),
            "zipfile": (None, None),
        }
        for index, (name, (command, env)) in enumerate(readers.items()):
            out = os.path.join(scratch, "out%d" % index)
            os.makedirs(out)
            if command is None:
                with zipfile.ZipFile(archive) as z:
                    z.extractall(out)
            else:
                run = subprocess.run([part.replace("{out}", out) for part in command],
                                     env={**os.environ, **env}, capture_output=True)
                if run.returncode != 0:
                    problems.append("%s failed: %s" % (name, run.stdout + run.stderr))
                    continue
            got = extracted(out)
            got.pop(b"TarvokZIP.txt", None)
            if name == "zipfile":  # it sets no modes: umask's
                got = {k: (f, FOLDER_MODE if f else FILE_MODE, d) for k, (f, m, d) in got.items()}
            for path in sorted(set(got) | set(expected)):
                if got.get(path) != expected.get(path):
                    problems.append("%s: %r is %s, packed %s"
                                    % (name, path, got.get(path), expected.get(path)))

        java = shutil.which("java")
        if java is not None:
            source = os.path.join(scratch, "List.java")
            with open(source, "w") as f:
                f.write(JAVA_LISTER)
            run = subprocess.run([java, source, archive], capture_output=True, text=True)
            files = {bytes.fromhex(line.split("\t")[0]): line.split("\t")[1]
                     for line in run.stdout.splitlines()}
            files.pop(b"TarvokZIP.txt", None)
            packed = {k: d for k, (f, m, d) in expected.items() if not f}
            if run.returncode != 0 or files != packed:
                problems.append("java: %s %s" % (sorted(files), run.stderr))
    finally:
        shutil.rmtree(scratch)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
