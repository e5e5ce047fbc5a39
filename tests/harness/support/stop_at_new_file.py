#!/usr/bin/env python3
"""Stops the process PID (SIGSTOP) as soon as a file other than those
named KEEP (separated by commas) is made in FOLDER, and prints that file's
name: a test can so hold a program while it writes a new file. Makes the
file READY once it watches. Ends with status 1 when no file was made
within LIMIT seconds.

    stop_at_new_file.py LIMIT READY FOLDER PID KEEP
"""
import ctypes
import os
import select
import signal
import struct
import sys

IN_CREATE = 0x100


def main():
    limit, ready, folder, pid, keep = sys.argv[1:]
    libc = ctypes.CDLL(None, use_errno=True)
    watch = libc.inotify_init1(os.O_CLOEXEC)
    if watch < 0 or libc.inotify_add_watch(watch, folder.encode(), IN_CREATE) < 0:
        sys.exit(f"stop_at_new_file.py: cannot watch {folder}")
    kept = set(keep.split(","))
    open(ready, "w").close()
    while select.select([watch], [], [], float(limit))[0]:
        events = os.read(watch, 65536)
        while events:
            _, _, _, length = struct.unpack_from("iIII", events)
            name = events[16:16 + length].rstrip(b"\0").decode(errors="replace")
            events = events[16 + length:]
            if name not in kept:
                os.kill(int(pid), signal.SIGSTOP)
                print(name)
                return
    sys.exit(1)


main()
