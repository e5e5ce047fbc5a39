#!/usr/bin/env python3
"""Drives an interactive bash (job control on, no line editing, the prompt
"@P@ ") on a terminal of its own through the STEPS, in turn, as a user at
the keyboard would, and copies what the terminal shows to the standard
output. Each step waits LIMIT seconds at most; when one is not met, the
session's processes are killed and the status is 1, with the step named on
the standard error. After the last step the shell is told to exit.

    at_prompt.py LIMIT STEP...

STEPS:
    type:TEXT          type the line TEXT
    key:HEX            type the bytes HEX (03 is Ctrl-C, 1a Ctrl-Z)
    prompt             wait for the shell's next prompt after what was typed
    file:PATH          wait until the file PATH exists
    state:PIDFILE:STATES wait until the process whose id PIDFILE holds is in
                       one of STATES (letters of ps: T stopped, S or R running)
    job:PIDFILE:STATES wait until the process whose id PIDFILE holds, and
                       each of its parents up to the shell, are in one of
                       STATES
    gone:PIDFILE       wait until that process has ended
    fg:PIDFILE         wait until the terminal's foreground process group is
                       that process's group
    fgjob:PIDFILE      wait until it is the group of that process or of one
                       of its parents up to the shell (its job's)
    shown:TEXT         wait until TEXT is shown after what was typed last
    signal:PIDFILE:SIG send that process the signal SIG (STOP, CONT...)
    forked:NAME        wait until a process started as NAME has a parent
                       started so too (a child not yet executed anew)
    settled:NAME       wait until no process started as NAME has a SIGCHLD
                       waiting (it has seen to its child's last change)
    watching:NAME      wait until a process started as NAME blocks SIGCHLD (it
                       supervises a child)
    quiet              wait until the shell alone is left in the session
    hangup             close the terminal, then wait until no process of
                       the session is left
"""
import os
import pty
import select
import signal
import sys
import time

PROMPT = b"@P@ "


def stat_of(pid):
    """(state, parent, session) of `pid`, None when it is gone."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as stat:
            text = stat.read()
    except OSError:
        return None
    fields = text[text.rindex(b")") + 2:].split()
    return fields[0].decode(), int(fields[1]), int(fields[3])


def named(pid):
    """The name `pid` was started by (the last part of its first word)."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            return os.path.basename(cmdline.read().split(b"\0")[0]).decode()
    except (OSError, UnicodeDecodeError):
        return None


def sigchld_in(pid, fields):
    """Whether SIGCHLD is in any of the signal sets `fields` of /proc/PID/status."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                name, _, value = line.partition(":")
                if name in fields and (int(value, 16) >> (signal.SIGCHLD - 1)) & 1:
                    return True
    except OSError:
        pass
    return False


def session_members(session):
    members = []
    for name in os.listdir("/proc"):
        if name.isdigit():
            found = stat_of(int(name))
            if found and found[2] == session and found[0] not in "ZX":
                members.append((int(name), found[0]))
    return members


def main():
    limit, *steps = sys.argv[1:]
    environment = dict(os.environ, PS1=PROMPT.decode(), PS2="", TERM="dumb", HISTFILE="/dev/null")
    shell, terminal = pty.fork()
    if shell == 0:
        os.execvpe("bash", ["bash", "--norc", "--noprofile", "--noediting", "-i"], environment)

    shown = bytearray()
    open_terminal = [True]
    prompts_before = [0]
    shown_before = [0]

    def copy_output(wait):
        if not open_terminal[0]:
            time.sleep(wait)
            return
        if select.select([terminal], [], [], wait)[0]:
            try:
                got = os.read(terminal, 4096)
            except OSError:
                got = b""
            if not got:
                open_terminal[0] = False
            shown.extend(got)
            sys.stdout.buffer.write(got)
            sys.stdout.flush()

    def give_up(step):
        sys.stderr.write(f"at_prompt.py: not within {limit} s: {step}\n")
        for pid, _ in session_members(shell):
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        os.waitpid(shell, 0)
        sys.exit(1)

    def within_limit(step, done):
        deadline = time.monotonic() + float(limit)
        while not done():
            if time.monotonic() > deadline:
                give_up(step)
            copy_output(0.005)

    def pid_in(path):
        try:
            with open(path) as told:
                return int(told.read().split()[0])
        except (OSError, ValueError, IndexError):
            return None

    def job_in(path, states):
        pid = pid_in(path)
        if pid is None:
            return False
        while pid != shell:
            found = stat_of(pid)
            if found is None or found[0] not in states:
                return False
            pid = found[1]
        return True

    def ended(path):
        pid = pid_in(path)
        found = stat_of(pid) if pid is not None else None
        return pid is not None and (found is None or found[0] in "ZX")

    def typed(data):
        prompts_before[0] = shown.count(PROMPT)
        shown_before[0] = len(shown)
        os.write(terminal, data)

    def foreground_of(path):
        pid = pid_in(path)
        try:
            return pid is not None and os.tcgetpgrp(terminal) == os.getpgid(pid)
        except OSError:
            return False

    def job_has_terminal(path):
        pid = pid_in(path)
        try:
            foreground = os.tcgetpgrp(terminal)
            while pid is not None and pid != shell:
                if os.getpgid(pid) == foreground:
                    return True
                pid = (stat_of(pid) or (None, None))[1]
        except OSError:
            pass
        return False

    def forked(name):
        for pid, _ in session_members(shell):
            found = stat_of(pid)
            if named(pid) == name and found and named(found[1]) == name:
                return True
        return False

    def watching(name):
        return any(named(pid) == name and sigchld_in(pid, ("SigBlk",)) for pid, _ in session_members(shell))

    def settled(name):
        return not any(named(pid) == name and sigchld_in(pid, ("SigPnd", "ShdPnd"))
                       for pid, _ in session_members(shell))

    within_limit("first prompt", lambda: shown.count(PROMPT) >= 1)
    for step in steps:
        kind, _, value = step.partition(":")
        if kind == "type":
            typed(value.encode() + b"\n")
        elif kind == "key":
            typed(bytes.fromhex(value))
        elif kind == "prompt":
            within_limit(step, lambda: shown.count(PROMPT) > prompts_before[0])
        elif kind == "file":
            within_limit(step, lambda: os.path.exists(value))
        elif kind == "job":
            path, _, states = value.rpartition(":")
            within_limit(step, lambda: job_in(path, states))
        elif kind == "gone":
            within_limit(step, lambda: ended(value))
        elif kind == "state":
            path, _, states = value.rpartition(":")
            within_limit(step, lambda: pid_in(path) is not None and (stat_of(pid_in(path)) or "Z")[0] in states)
        elif kind == "fg":
            within_limit(step, lambda: foreground_of(value))
        elif kind == "fgjob":
            within_limit(step, lambda: job_has_terminal(value))
        elif kind == "shown":
            within_limit(step, lambda: shown.find(value.encode(), shown_before[0]) >= 0)
        elif kind == "signal":
            path, _, name = value.rpartition(":")
            os.kill(pid_in(path), getattr(signal, "SIG" + name))
        elif kind == "forked":
            within_limit(step, lambda: forked(value))
        elif kind == "settled":
            within_limit(step, lambda: settled(value))
        elif kind == "watching":
            within_limit(step, lambda: watching(value))
        elif kind == "quiet":
            within_limit(step, lambda: [pid for pid, _ in session_members(shell)] == [shell])
        elif kind == "hangup":
            os.close(terminal)
            open_terminal[0] = False
            within_limit(step, lambda: not session_members(shell))
            os.waitpid(shell, 0)
            return
        else:
            sys.exit(f"at_prompt.py: unknown step {step}")

    # Stopped jobs keep bash from exiting at the first "exit": it warns and
    # prompts again.
    ended_shell = []

    def shell_ended():
        if os.waitpid(shell, os.WNOHANG)[0] == shell:
            ended_shell.append(True)
        elif shown.count(PROMPT) > prompts_before[0] and open_terminal[0]:
            typed(b"exit\n")
        return bool(ended_shell)

    typed(b"exit\n")
    within_limit("exit", shell_ended)


main()
