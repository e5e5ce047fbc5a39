#!/usr/bin/env python3
"""Runs COMMAND as the foreground job of a terminal of its own, as a
job-control shell would (a session with the terminal, the job in a process
group of its own that has the terminal), takes the STEPS in turn, and ends
with COMMAND's status (128 + the signal that ended it). What COMMAND writes
to the terminal is copied to the standard output. Each step waits LIMIT
seconds at most; then the job is killed and the status is 124.

    at_terminal.py LIMIT STEPS COMMAND...

STEPS, separated by commas:
    file:PATH   wait until the file PATH exists
    key:HEX     type the bytes HEX at the terminal (03 is Ctrl-C, 1a Ctrl-Z)
    stopped     wait until the job has stopped (the shell then has the terminal)
    fg          go on with the stopped job in the foreground
    tostop      have the terminal stop a background job that writes to it
"""
import os
import pty
import select
import signal
import sys
import termios
import time


def shell(command, told, asked):
    """The session leader: runs the job, says "S" on `told` when it stops
    and "E" with its status when it ends, and takes "f" from `asked` to go on
    with it in the foreground."""
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    job = os.fork()
    if job == 0:
        os.setpgid(0, 0)
        os.tcsetpgrp(0, os.getpid())
        signal.signal(signal.SIGTTOU, signal.SIG_DFL)
        os.execvp(command[0], command)
    os.setpgid(job, job)
    os.tcsetpgrp(0, job)
    while True:
        _, status = os.waitpid(job, os.WUNTRACED)
        if os.WIFSTOPPED(status):
            os.tcsetpgrp(0, os.getpgrp())
            os.write(told, b"S")
            if os.read(asked, 1) != b"f":
                os.killpg(job, signal.SIGKILL)
                os._exit(124)
            os.tcsetpgrp(0, job)
            os.killpg(job, signal.SIGCONT)
            continue
        code = os.waitstatus_to_exitcode(status)
        os._exit(code if code >= 0 else 128 - code)


def main():
    limit, steps, *command = sys.argv[1:]
    told_read, told = os.pipe()
    asked, asked_write = os.pipe()
    pid, terminal = pty.fork()
    if pid == 0:
        os.close(told_read)
        os.close(asked_write)
        shell(command, told, asked)
    os.close(told)
    os.close(asked)

    terminal_open = [True]

    def copy_output(wait):
        """Copies what the terminal shows, noting when it has closed."""
        if not terminal_open[0]:
            time.sleep(wait)
            return
        if not select.select([terminal], [], [], wait)[0]:
            return
        try:
            shown = os.read(terminal, 4096)
        except OSError:
            shown = b""
        terminal_open[0] = bool(shown)
        sys.stdout.buffer.write(shown)
        sys.stdout.flush()

    def within_limit(done):
        deadline = time.monotonic() + float(limit)
        while not done():
            if time.monotonic() > deadline:
                # A stopped job is killed by its shell; a running one is
                # hung up when the shell dies.
                os.close(asked_write)
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
                sys.exit(124)
            copy_output(0.05)

    def job_stopped():
        return bool(select.select([told_read], [], [], 0)[0]) and os.read(told_read, 1) == b"S"

    for step in steps.split(","):
        kind, _, value = step.partition(":")
        if kind == "file":
            within_limit(lambda: os.path.exists(value))
        elif kind == "key":
            os.write(terminal, bytes.fromhex(value))
        elif kind == "stopped":
            within_limit(job_stopped)
        elif kind == "fg":
            os.write(asked_write, b"f")
        elif kind == "tostop":
            modes = termios.tcgetattr(terminal)
            modes[3] |= termios.TOSTOP
            termios.tcsetattr(terminal, termios.TCSANOW, modes)
        else:
            sys.exit(f"at_terminal.py: unknown step {step}")

    # The shell's own status: the job's.
    ended = []

    def shell_ended():
        found, status = os.waitpid(pid, os.WNOHANG)
        if found == pid:
            ended.append(status)
        return bool(ended)

    within_limit(shell_ended)
    status = ended[0]
    while terminal_open[0] and select.select([terminal], [], [], 0)[0]:
        copy_output(0)
    sys.stdout.flush()
    sys.exit(os.waitstatus_to_exitcode(status))


main()
