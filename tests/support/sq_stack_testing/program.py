"""The program under test, how a test runs a process and ends it, a
process's state and a wait for a condition with a deadline, the size of the
program's buffers, and the one comparison of the program's output with the
expected text. Every wait of the tests is wait_for, or one with the same
limit (finish, pexpect's: wait_limit): it fails after RUN_TIMEOUT, or
sooner where the test file's time runs short, saying what did not happen;
a test file's own time limit is ctest's (python_test.cmake), and its waits
end well inside it (the test file's time, below).
The Windows build is compared in its own form, with CRLF line breaks; its
error stream, on Wine, also carries Wine's own messages; a path is named to
it as Wine shows it."""

import contextlib
import functools
import ntpath
import os
import re
import resource
import selectors
import shlex
import subprocess
import time

import pytest

from sq_stack_testing.compare import describe_difference
from sq_stack_testing.settings import parsed_setting, setting

CHARSETS = ("GBK", "UTF-8")
PLATFORMS = ("linux", "windows")
# Seconds that anything a test waits for may take at most: a run of the
# program, a prompt, a change of the screen. A hang fails the test after that
# long, or sooner where the test file's time runs short (below).
RUN_TIMEOUT = 30
# Seconds between two looks of a wait.
POLL = 0.02


# ============================ The test file's time ===========================
# ctest kills a test file that outlives its time limit, and pytest, killed,
# prints nothing: neither which wait ran out nor any failure before it. So
# every wait gives up well inside the file's limit, however many waits the
# file holds, each with its own message:
#   - one wait takes at most WAIT_SHARE of the file's limit (and never more
#     than RUN_TIMEOUT), so that a hang leaves time for the tests after it;
#   - no wait runs past the file's deadline, DEADLINE_SHARE of its limit
#     after the file's start: the rest of the limit is pytest's, to end the
#     test in hand, print every failure and exit. A wait begun before the
#     deadline ends there at the latest; once the deadline has passed, no
#     further test starts (conftest.py), and a wait begun after it (the
#     cleanup of the test in hand) has GRACE seconds.
# ctest names the file's limit in SQ_STACK_TIME_LIMIT (python_test.cmake);
# run by hand, without it, each wait has RUN_TIMEOUT and the file no
# deadline.
WAIT_SHARE = 1 / 3
DEADLINE_SHARE = 0.8
GRACE = 2


@functools.cache
def time_limit():
    """The test file's time limit in seconds (SQ_STACK_TIME_LIMIT), or None
    when it has none."""
    return parsed_setting("SQ_STACK_TIME_LIMIT", lambda value: float(value) if value else None,
                          "a number of seconds", default="")


@functools.cache
def file_started():
    """When the test process started, on time.monotonic()'s clock: ctest's
    clock for the file starts with it, before Python has loaded pytest."""
    with open("/proc/self/stat") as f:
        ticks = int(f.read().rsplit(")", 1)[1].split()[19])  # starttime, since boot
    age = time.clock_gettime(time.CLOCK_BOOTTIME) - ticks / os.sysconf("SC_CLK_TCK")
    return time.monotonic() - age


def file_deadline():
    """The time (time.monotonic()'s) after which no wait of the test file
    runs and no test starts, or None when the file has no time limit."""
    limit = time_limit()
    return None if limit is None else file_started() + DEADLINE_SHARE * limit


def time_is_up():
    """Whether the test file's deadline has passed."""
    deadline = file_deadline()
    return deadline is not None and time.monotonic() >= deadline


def wait_limit():
    """The seconds that a wait beginning now may take, and what its failure
    adds to them: why it had no more, when the file's deadline cut it."""
    limit = time_limit()
    if limit is None:
        return RUN_TIMEOUT, ""
    longest = min(RUN_TIMEOUT, WAIT_SHARE * limit)
    left = file_deadline() - time.monotonic()
    if left >= longest:
        return longest, ""
    deadline = f"the test file's deadline, {DEADLINE_SHARE * limit:g} s into its {limit:g} s"
    if left > 0:
        return left, f" (all that was left before {deadline})"
    return GRACE, f" (begun past {deadline})"


def seconds(value):
    """'value' seconds as a failure message gives them."""
    return f"{round(value, 1):g} s"


# ============================ Running a process ==============================

@contextlib.contextmanager
def running(command, **popen):
    """Start 'command' (a list of words) with subprocess.Popen's 'popen'
    arguments and give the process; at the end, however the test went, it
    is killed if it still runs, waited for, and its pipes closed."""
    with subprocess.Popen(command, **popen) as process:
        try:
            yield process
        finally:
            if process.poll() is None:
                process.kill()


def finish(process, input=None):
    """Give 'process' the bytes 'input' (if any) and wait for its end and
    that of its pipes; the finished run, with what its pipes held. Fail
    unless both have come within wait_limit(), saying which has not."""
    limit, why = wait_limit()
    try:
        stdout, stderr = process.communicate(input, timeout=limit)
    except subprocess.TimeoutExpired:
        what = "the end of its pipes" if process.poll() is not None else "its end"
        pytest.fail(f"{shlex.join(map(str, process.args))}, {what}: "
                    f"not within {seconds(limit)}{why}")
    return subprocess.CompletedProcess(process.args, process.returncode, stdout, stderr)


def wait_for_exit(process):
    """Wait until 'process' (a subprocess.Popen) has ended, whatever its
    pipes hold; its exit status (-N for a death by signal N). Fail after
    wait_limit() (see wait_for)."""
    wait_for(f"the end of {shlex.join(map(str, process.args))}",
             lambda: process.poll() is not None)
    return process.returncode


def run(command, input=None, **popen):
    """Run 'command' to its end on the bytes 'input', its output and error
    stream captured unless 'popen' says otherwise; the finished run (see
    finish)."""
    popen = {"stdin": subprocess.PIPE if input is not None else subprocess.DEVNULL,
             "stdout": subprocess.PIPE, "stderr": subprocess.PIPE, **popen}
    with running(command, **popen) as process:
        return finish(process, input)


def read_with_deadline(pipe, size=None, pace=0.0):
    """Read from 'pipe' (a file or a descriptor) until 'size' bytes have
    come, or until its end without 'size'; with 'pace', at most 1000 bytes
    a read and 'pace' seconds between reads, as a slow reader. Fail unless
    that has come within wait_limit() (see wait_for)."""
    fd = pipe if isinstance(pipe, int) else pipe.fileno()
    data = bytearray()
    ended = False

    def done():
        nonlocal ended
        if readable(fd, 0):  # one read a look, so that the deadline holds
            chunk = os.read(fd, (1000 if pace else 65536) if size is None else size - len(data))
            ended = not chunk
            data.extend(chunk)
            time.sleep(pace)
        return ended or (size is not None and len(data) >= size)

    wait_for("all of the output", done, meanwhile=lambda: readable(fd, POLL),
             seen=lambda: f"; {len(data)} bytes came, ending {bytes(data[-80:])!r}")
    return bytes(data)


def readable(fd, seconds):
    """Whether 'fd' has something to read (or its end) within 'seconds'."""
    with selectors.DefaultSelector() as selector:
        selector.register(fd, selectors.EVENT_READ)
        return bool(selector.select(seconds))


def wait_for(what, condition, seen=lambda: "", meanwhile=lambda: time.sleep(POLL)):
    """The one wait of the tests: call condition() until it holds, doing
    meanwhile() between two calls (by default a short sleep; a terminal
    reads its output). Fail after wait_limit(), saying that 'what' did not
    happen and adding what seen() tells of the state at that time."""
    limit, why = wait_limit()
    deadline = time.monotonic() + limit
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"{what}: not within {seconds(limit)}{why}{seen()}")
        meanwhile()


def process_state(pid):
    """The state of process 'pid' as /proc shows it (S sleeping, T stopped,
    Z ended but not yet waited for...), or None when it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except (FileNotFoundError, ProcessLookupError):
        return None


def wait_until_asleep(pid, what="the program asleep", wait=wait_for):
    """Wait until process 'pid' is asleep: waiting in poll, a read or a
    write. 'what' names the wait in its failure; 'wait' is wait_for, or a
    wait of the same form that does more meanwhile (Terminal.wait_for)."""
    wait(what, lambda: process_state(pid) == "S",
         seen=lambda: f"; its state: {process_state(pid)}")


@contextlib.contextmanager
def every_wait_refused(pid):
    """Lower the limit of open descriptors of process 'pid' to 0 for the
    time of the block: its calls of poll then refuse to wait (EINVAL), as
    for any descriptor beyond the limit. Once the block has ended, and the
    process is asleep again, the limit is put back, so that a coverage
    build can still open its counters' files at the exit."""
    limit = resource.prlimit(pid, resource.RLIMIT_NOFILE)
    resource.prlimit(pid, resource.RLIMIT_NOFILE, (0, limit[1]))
    yield
    wait_until_asleep(pid)
    resource.prlimit(pid, resource.RLIMIT_NOFILE, limit)


# ============================ The program under test =========================

# The program's header that sets the size of its buffers, and the line
# there that sets it.
BUFFERS_HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                              "src", "console", "output.h")
BUFFER_SIZE_LINE = re.compile(r"^const size_t ConsoleBufferSize = (\d+)(?: << (\d+))?;$",
                              re.MULTILINE)


@functools.cache
def buffer_size():
    """The size in bytes of the program's output buffer (and of its buffer
    of standard input), read from the program's own source, where
    ConsoleBufferSize sets it: the tests of its edge follow it there."""
    with open(BUFFERS_HEADER) as f:
        found = BUFFER_SIZE_LINE.search(f.read())
    assert found, f"no line {BUFFER_SIZE_LINE.pattern} in {BUFFERS_HEADER}"
    size, shift = found.groups()
    return int(size) << int(shift or 0)


class Program:
    """How to start the program under test and what its output should be."""

    def __init__(self, command, charset, platform):
        """'command' is the list of words that starts the program; its texts
        are in 'charset' (GBK or UTF-8) on 'platform' (linux or windows)."""
        if charset not in CHARSETS or platform not in PLATFORMS:
            raise ValueError(f"charset {charset!r} or platform {platform!r} unknown")
        self.command = command
        self.charset = charset
        self.platform = platform

    @property
    def terminal_charset(self):
        """The character set its texts reach a terminal of the tests in,
        whose locale is C.UTF-8 (terminal.CLEAN_ENVIRONMENT): UTF-8, which
        the Linux program writes at a terminal whose locale speaks it, and
        into which Wine's console turns the .exe's GBK."""
        return "UTF-8"

    def encode(self, text):
        """The bytes the program should write for 'text'."""
        if self.platform == "windows":
            text = text.replace("\n", "\r\n")
        return text.encode(self.charset)

    def run(self, stdin_bytes, **popen):
        """Run the program on 'stdin_bytes' (see run); the finished run."""
        return run(self.command, stdin_bytes, **popen)


def windows_path(path):
    """'path' as Wine's Windows programs see it, on its drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", ntpath.sep)


@functools.cache
def under_test():
    """The program that ctest names: SQ_STACK_PROGRAM, the command that starts
    it (shell-quoted); SQ_STACK_CHARSET, GBK or UTF-8; SQ_STACK_PLATFORM,
    linux or windows."""
    return Program(parsed_setting("SQ_STACK_PROGRAM", shlex.split, "a shell-quoted command"),
                   setting("SQ_STACK_CHARSET", "GBK", choices=CHARSETS),
                   setting("SQ_STACK_PLATFORM", "linux", choices=PLATFORMS))


# ============================ Its output =====================================

def check_output(program, expected_text, output, note=""):
    """Fail unless 'output' is what 'program' should write for
    'expected_text', byte for byte (see check_bytes). 'note' is added to the
    failure message."""
    check_bytes(program, program.encode(expected_text), output, note)


def check_bytes(program, expected, output, note=""):
    """Fail unless 'output' is the bytes 'expected' in the form of
    'program', showing where the two first differ (describe_difference):
    a bare assert of two outputs would have pytest print its whole
    difference of them, which for a few hundred kilobytes runs for minutes.
    'note' is added to the failure message."""
    if output != expected:
        raise AssertionError(describe_difference(expected, output, program.charset) + note)


def check_output_ends(program, expected_text, output, note=""):
    """Fail unless 'output' ends with what 'program' should write for
    'expected_text': its end compared as check_bytes compares, the byte
    offsets counted from where that end starts."""
    expected = program.encode(expected_text)
    end = output[-len(expected):] if expected else b""
    check_bytes(program, expected, end,
                f"\n  the output's last {len(end)} bytes, of {len(output)}{note}")


def check_result(program, expected_text, result, note=""):
    """check_output on a finished run, then exit status 0 and, except on
    Windows, an unused error stream. 'note' is added to the failure
    message of the output."""
    check_output(program, expected_text, result.stdout,
                 f"\n  exit status: {result.returncode}{note}")
    assert result.returncode == 0, "exit status"
    if program.platform != "windows":
        assert result.stderr == b"", "the error stream stays unused"


def check_run(program, stdin_text, expected_text):
    """Run the program on 'stdin_text' (text or bytes) and check_result."""
    stdin_bytes = stdin_text if isinstance(stdin_text, bytes) else stdin_text.encode("ascii")
    result = program.run(stdin_bytes)
    check_result(program, expected_text, result)
    return result
