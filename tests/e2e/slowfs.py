#!/usr/bin/env python3
"""A read-only pass-through file system that answers every operation after a delay, as a slow
network share does, and none at all while a flag file exists, as a share that stopped answering.

Usage: slowfs.py FOLDER MOUNTPOINT DELAY_MS FLAG   (runs in the foreground until unmounted)
"""

import errno
import os
import sys
import time

from fusepy import FUSE, FuseOSError, Operations

STAT_KEYS = ("st_mode", "st_nlink", "st_size", "st_uid", "st_gid", "st_atime", "st_mtime",
             "st_ctime")


class SlowPassThrough(Operations):
    def __init__(self, root, delay, flag):
        self.root = root
        self.delay = delay
        self.flag = flag

    def _host(self, path):
        self._answer_late()
        return os.path.join(self.root, path.lstrip("/"))

    def _answer_late(self):
        time.sleep(self.delay)
        while os.path.exists(self.flag):
            time.sleep(0.05)

    def __call__(self, op, *args):
        try:
            return super().__call__(op, *args)
        except OSError as error:
            raise FuseOSError(error.errno or errno.EIO) from error

    def getattr(self, path, fh=None):
        st = os.lstat(self._host(path))
        return {key: getattr(st, key) for key in STAT_KEYS}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._host(path))

    def readlink(self, path):
        return os.readlink(self._host(path))

    def open(self, path, flags):
        if flags & (os.O_WRONLY | os.O_RDWR):
            raise FuseOSError(errno.EROFS)
        return os.open(self._host(path), flags)

    def read(self, path, size, offset, fh):
        self._answer_late()
        return os.pread(fh, size, offset)

    def release(self, path, fh):
        os.close(fh)
        return 0

    def statfs(self, path):
        sv = os.statvfs(self._host(path))
        return {key: getattr(sv, key) for key in ("f_bavail", "f_bfree", "f_blocks", "f_bsize",
                                                  "f_favail", "f_ffree", "f_files", "f_flag",
                                                  "f_frsize", "f_namemax")}


def main():
    folder, mountpoint, delay_ms, flag = sys.argv[1:5]
    FUSE(SlowPassThrough(folder, float(delay_ms) / 1000, flag), mountpoint, foreground=True,
         allow_other=True, ro=True, fsname="slowfs")


if __name__ == "__main__":
    main()
