#!/usr/bin/env python3
"""Runs COMMAND as the foreground job of a terminal of its own, types Ctrl-C
at that terminal once the file READY exists, then a newline once the file
THEN exists, and ends with COMMAND's status (128 + the signal that ended it).
What COMMAND writes to the terminal is copied to the standard output. Each
wait lasts LIMIT seconds at most; then COMMAND is killed and the status is
124.

    at_terminal.py LIMIT READY THEN COMMAND...
"""
import os
import pty
import select
import signal
import sys
import time


def main():
    limit, ready, then, *command = sys.argv[1:]
    pid, terminal = pty.fork()
    if pid == 0:
        os.execvp(command[0], command)

    terminal_open = [True]

    def copy_output(wait):
        """Copies what the terminal shows, noting when COMMAND has closed it."""
        if not select.select([terminal], [], [], wait)[0]:
            return
        try:
            shown = os.read(terminal, 4096)
        except OSError:
            shown = b""
        terminal_open[0] = bool(shown)
        sys.stdout.buffer.write(shown)

    def within_limit(done):
        deadline = time.monotonic() + float(limit)
        while not done():
            if time.monotonic() > deadline:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
                sys.exit(124)
            copy_output(0.05)

    within_limit(lambda: os.path.exists(ready))
    os.write(terminal, b"\x03")
    within_limit(lambda: os.path.exists(then))
    os.write(terminal, b"\n")
    within_limit(lambda: not terminal_open[0])
    _, status = os.waitpid(pid, 0)
    sys.stdout.flush()
    code = os.waitstatus_to_exitcode(status)
    sys.exit(code if code >= 0 else 128 - code)


main()
