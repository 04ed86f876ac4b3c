"""How a program that a test starts begins: the options of
terminal.Terminal.start, checked in the test's own process (checked), then
carried out in the new process just before the program (prepare). A
program the test process starts gets them as subprocess's preexec_fn (at a
terminal, or through pipes); a shell's job gets them from this file run as
a launcher, which then becomes the program:

    python3 start.py OPTIONS IGNORED COMMAND...

OPTIONS as JSON (see prepare, and "env", the variables the program gets
more); IGNORED, the SigIgn line of /proc/PID/status
of the shell that became the launcher, since Python ignores SIGPIPE and
SIGXFSZ from its start. It needs nothing but Python, so that a job starts
quickly."""

import json
import os
import resource
import signal
import sys

# The signals no process can catch, ignore or block.
UNCATCHABLE = {signal.SIGKILL, signal.SIGSTOP}

# Each option a test may give, and the kind of value it takes.
OPTIONS = {"ignore": "signals", "block": "signals", "own_session": "True or False",
           "nonblocking": "True or False", "output": "a folder"}


def checked(options, where):
    """The start options 'options' (a dict) given to 'where'
    (Terminal.start...), each known and of its kind; else a TypeError that
    names the option, raised in the test's own process before anything
    starts. Signals come back as numbers, for a launcher's JSON."""
    for name, value in options.items():
        if name not in OPTIONS:
            raise TypeError(f"{where}: no option {name!r}; the options are "
                            f"{', '.join(OPTIONS)} and env")
        if not of_its_kind(OPTIONS[name], value):
            raise TypeError(f"{where}: {name}={value!r}; it takes {OPTIONS[name]}")
    return {name: [int(sig) for sig in value] if OPTIONS[name] == "signals" else value
            for name, value in options.items()}


def of_its_kind(kind, value):
    """Whether 'value' is of 'kind', one of OPTIONS's: a list of signals
    that a process can catch, a folder that is there, or a truth value."""
    if kind == "signals":
        return isinstance(value, (list, tuple, set)) and all(
            sig in signal.valid_signals() - UNCATCHABLE for sig in value)
    if kind == "a folder":
        return isinstance(value, str) and os.path.isdir(value)
    return isinstance(value, bool)


def prepare(ignore=(), block=(), own_session=False, nonblocking=False, output=None,
            given=None, pid_file=None):
    """In the new process, before the program: the signals that its parent
    ignored, 'given', ignored again and every other at its usual action;
    without 'given' (the test's own process, whose Python ignores SIGPIPE
    and SIGXFSZ), none ignored and none blocked, as a shell starts a
    command. Then each signal of 'ignore' ignored and each of 'block'
    blocked.
    With 'own_session', a session of its own, which has no controlling
    terminal (a process group leader, such as a shell's job, forks first
    and waits for its child, as `setsid --wait` does); with 'nonblocking',
    standard input left in non-blocking mode; with 'output' (a folder),
    standard output and the error stream the files 'out' and 'err' there.
    No core files (SIGQUIT would write one). 'pid_file' gets the program's
    process number, written whole at once."""
    if given is None:
        signal.pthread_sigmask(signal.SIG_SETMASK, [])
    for sig in signal.valid_signals() - UNCATCHABLE:
        signal.signal(sig, signal.SIG_IGN if sig in (given or ()) else signal.SIG_DFL)
    for sig in ignore:
        signal.signal(sig, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    if own_session:
        if os.getpgrp() == os.getpid():
            child = os.fork()
            if child:
                _, status = os.waitpid(child, 0)
                os._exit(os.waitstatus_to_exitcode(status) & 0xFF)
        os.setsid()
    if nonblocking:
        os.set_blocking(0, False)
    if output is not None:
        for fd, name in [(1, "out"), (2, "err")]:
            file = os.open(os.path.join(output, name), os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
            os.dup2(file, fd)
            os.close(file)
    if pid_file is not None:
        with open(pid_file + ".new", "w") as f:
            f.write(str(os.getpid()))
        os.rename(pid_file + ".new", pid_file)
    signal.pthread_sigmask(signal.SIG_BLOCK, block)


def ignored(status_line):
    """The signals in a SigIgn line of /proc/PID/status (a mask in hex)."""
    mask = int(status_line.split()[1], 16)
    return {sig for sig in signal.valid_signals() if mask >> (sig - 1) & 1}


if __name__ == "__main__":
    options, status_line, *command = sys.argv[1:]
    options = json.loads(options)
    # The variables are the program's alone (a preloaded library, say).
    env = {**os.environ, **options.pop("env", {})}
    prepare(**options, given=ignored(status_line))
    os.execvpe(command[0], command, env)
