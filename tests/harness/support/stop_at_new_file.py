#!/usr/bin/env python3
"""Stops the process PID (SIGSTOP) as it opens a file in FOLDER other than
those named KEEP (separated by commas), before the open returns, and prints
that file's name: a test can so hold a program right as it starts to write
a new file. Every open in FOLDER waits for this program's answer (fanotify
permission events, which need the rights of root; without them it ends
with status 2 at once). Makes the file READY (outside FOLDER) once it
watches. Ends with status 1 when no such file was opened within LIMIT
seconds.

    stop_at_new_file.py LIMIT READY FOLDER PID KEEP
"""
import ctypes
import os
import select
import signal
import struct
import sys

FAN_CLOEXEC = 0x1
FAN_CLASS_CONTENT = 0x4
FAN_MARK_ADD = 0x1
FAN_OPEN_PERM = 0x10000
FAN_EVENT_ON_CHILD = 0x08000000
FAN_ALLOW = 0x1
AT_FDCWD = -100
EVENT = struct.Struct("IBBHQii")


def main():
    limit, ready, folder, pid, keep = sys.argv[1:]
    libc = ctypes.CDLL(None, use_errno=True)
    libc.fanotify_mark.argtypes = [ctypes.c_int, ctypes.c_uint, ctypes.c_uint64, ctypes.c_int,
                                   ctypes.c_char_p]
    watch = libc.fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, os.O_RDONLY)
    if watch < 0 or libc.fanotify_mark(watch, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD,
                                       AT_FDCWD, folder.encode()) < 0:
        print(f"stop_at_new_file.py: cannot watch {folder}: {os.strerror(ctypes.get_errno())}",
              file=sys.stderr)
        sys.exit(2)
    kept = set(keep.split(","))
    open(ready, "w").close()
    while select.select([watch], [], [], float(limit))[0]:
        events = os.read(watch, 4096)
        while len(events) >= EVENT.size:
            length, _, _, _, _, opened, _ = EVENT.unpack_from(events)
            events = events[length:]
            path = os.readlink(f"/proc/self/fd/{opened}")
            name = os.path.basename(path)
            held = os.path.dirname(path) == os.path.realpath(folder) and name not in kept
            # Stopped first, the process stops as its open returns.
            if held:
                os.kill(int(pid), signal.SIGSTOP)
            os.write(watch, struct.pack("iI", opened, FAN_ALLOW))
            os.close(opened)
            if held:
                print(name)
                return
    sys.exit(1)


main()
