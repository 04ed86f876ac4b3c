"""Key benchmark: how soon the pause ends after its key, next to bash's read.

For each of three keys, a letter ("x"), a whole F5 written at once
(ESC [ 1 5 ~) and a lone ESC, it measures the time from the key's write to
the end of the process that waits for it, each run on a new pseudo-terminal
(a pty) of its own:

  sq_stack    started on the terminal (its controlling one, in the
              foreground), answered "0" and Enter at the menu; the key is
              written once the pause has the terminal in raw mode (ICANON
              off) and the program is asleep;
  bash read   bash -c 'read -rsn1', the reference: the key is written once
              bash has the terminal in raw mode and is asleep.

The time runs from just before the write to the master to the moment the
process has ended (its pidfd is readable), then it is reaped. The runs are
interleaved, program and reference in turn for each key, and the table gives
the median, the least and the most of each, in milliseconds. There is no
target: the figures are for reading. A process that does not end within a
few seconds of its key, or does not get as far as the wait, is an error.

  bench/run.sh --keys               builds the program in build-bench/, runs this
  /usr/bin/python3 bench/keys.py --runs 21        the program of build/
  /usr/bin/python3 bench/keys.py --program PATH   another one

Exit status: 0 when every run ended, 1 when something could not run.
"""

import argparse
import os
import pty
import select
import shutil
import signal
import statistics
import sys
import termios
import time

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")

KEYS = [("x", b"x"), ("F5", b"\x1b[15~"), ("ESC", b"\x1b")]

# The end of the menu's prompt, in ASCII whatever the character set.
PROMPT_END = b"4): "

# How long, in seconds, a process may take to reach the wait, and to end
# once its key has been written.
LIMIT = 5.0


class Failure(Exception):
    """A run that could not be made, with what went wrong."""


def state(pid):
    """The one-letter state of process 'pid' in /proc/PID/stat."""
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()[0]


def drain(master, seen, timeout):
    """Read what the terminal has for the master within 'timeout' seconds
    and add it to 'seen' (a bytearray). A terminal whose other end is gone
    gives nothing."""
    if select.select([master], [], [], timeout)[0]:
        try:
            seen += os.read(master, 4096)
        except OSError:
            pass


def wait_for(what, done, master, seen, pid):
    """Drain the terminal until done() holds, or fail, naming 'what', when
    LIMIT passes or the process has ended first."""
    deadline = time.monotonic() + LIMIT
    while not done():
        if state(pid) == "Z":
            raise Failure(f"it ended before {what}; it wrote {bytes(seen)!r}")
        if time.monotonic() > deadline:
            raise Failure(f"waited {LIMIT:.0f} s for {what}; it wrote {bytes(seen)!r}")
        drain(master, seen, 0.001)


def raw_and_asleep(master, pid):
    """Whether the terminal is in raw mode (ICANON off) and 'pid' asleep."""
    return not termios.tcgetattr(master)[3] & termios.ICANON and state(pid) == "S"


def time_key(command, key, at_menu):
    """Start 'command' on a new terminal, answer "0" at the menu when
    'at_menu', wait for raw mode and sleep, write 'key', and give the
    seconds from the write to the process's end."""
    pid, master = pty.fork()
    if pid == 0:
        try:
            os.execv(command[0], command)
        except OSError as error:
            os.write(2, f"cannot run {command[0]}: {error}\r\n".encode())
        os._exit(127)
    ended = False
    seen = bytearray()
    try:
        if at_menu:
            wait_for("the menu", lambda: PROMPT_END in seen, master, seen, pid)
            os.write(master, b"0\r")
        wait_for("raw mode and sleep", lambda: raw_and_asleep(master, pid), master, seen, pid)
        end = os.pidfd_open(pid)
        try:
            start = time.perf_counter()
            os.write(master, key)
            while True:
                left = start + LIMIT - time.perf_counter()
                ready = select.select([end, master], [], [], max(left, 0))[0]
                if end in ready:
                    took = time.perf_counter() - start
                    break
                if not ready:
                    raise Failure(f"it did not end within {LIMIT:.0f} s of the key")
                drain(master, seen, 0)
        finally:
            os.close(end)
        _, status = os.waitpid(pid, 0)
        ended = True
        if os.waitstatus_to_exitcode(status) != 0:
            raise Failure(f"it ended with status {os.waitstatus_to_exitcode(status)}")
        return took
    finally:
        if not ended:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        os.close(master)


def main():
    """Run every key against both, interleaved, and print the table."""
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=9, help="runs of each (default 9)")
    parser.add_argument("--program", default=os.path.join(ROOT, "build", "sq_stack"),
                        help="the sq_stack executable (default: build/sq_stack)")
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs must be 1 or more")
    program = os.path.abspath(args.program)
    bash = shutil.which("bash")
    if not os.access(program, os.X_OK):
        sys.exit(f"keys.py: no program to run at {program}")
    if not bash:
        sys.exit("keys.py: bash not found")

    commands = [("sq_stack", [program], True), ("bash read", [bash, "-c", "read -rsn1"], False)]
    times = {(key, name): [] for key, _ in KEYS for name, _, _ in commands}
    for _ in range(args.runs):
        for key, sent in KEYS:
            for name, command, at_menu in commands:
                try:
                    times[key, name].append(time_key(command, sent, at_menu))
                except Failure as failure:
                    sys.exit(f"keys.py: {name}, key {key}: {failure}")

    print(f"time from the key's write to the end, {args.runs} runs each, interleaved")
    print(f"  sq_stack: {program}")
    print(f"  bash read: {bash} -c 'read -rsn1'")
    print(f"  {'key':<5} {'program':<10} {'median ms':>10} {'min':>8} {'max':>8}")
    for key, _ in KEYS:
        for name, _, _ in commands:
            ms = [t * 1000 for t in times[key, name]]
            print(f"  {key:<5} {name:<10} {statistics.median(ms):>10.1f} {min(ms):>8.1f}"
                  f" {max(ms):>8.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
