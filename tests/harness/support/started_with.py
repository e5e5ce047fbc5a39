#!/usr/bin/env python3
"""Starts COMMAND with the signals IGNORED (names without SIG, separated by
commas, or -) ignored and BLOCKED blocked, every other signal action as
this interpreter found it (SIGPIPE and SIGXFSZ at their defaults), the way
a shell, nohup or a job runner may start a program. With --report, COMMAND
runs as a child and what ended it is printed: "status N" when it exited
with N, "signal N" when the signal N ended it.

    started_with.py [--report] IGNORED BLOCKED COMMAND...
"""
import os
import signal
import subprocess
import sys


def signals(names):
    return [getattr(signal, "SIG" + name) for name in names.split(",") if name not in ("", "-")]


def main():
    arguments = sys.argv[1:]
    report = arguments[0] == "--report"
    if report:
        arguments = arguments[1:]
    ignored, blocked, *command = arguments
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
    for number in signals(ignored):
        signal.signal(number, signal.SIG_IGN)
    signal.pthread_sigmask(signal.SIG_BLOCK, signals(blocked))
    if not report:
        os.execvp(command[0], command)
    code = subprocess.run(command, restore_signals=False).returncode
    print(f"signal {-code}" if code < 0 else f"status {code}")


main()
