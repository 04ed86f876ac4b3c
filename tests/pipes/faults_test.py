"""Faults are reported, never hidden. A write to standard output that fails
ends the run at once, with one line on the error stream and exit status 1,
as `cat` does; a read of standard input that fails ends the input, and the
run ends after the pause with status 1 and one line on the error stream. A
descriptor left in non-blocking mode is no fault: a full pipe is waited
out, and every byte arrives; a wait that the system refuses is a failed
read or write. SIGXFSZ at its default ends the run, as it ends `cat`.

The .exe under Wine meets the same faults through msvcrt, which names them
in its own words: there the line's text after the colon is not compared."""

import contextlib
import errno
import fcntl
import os
import resource
import signal
import struct
import subprocess
import tempfile
import termios

import pytest

from sq_stack_testing import texts
from sq_stack_testing.model import expected_output
from sq_stack_testing.program import (buffer_size, check_bytes, check_output,
                                      every_wait_refused, finish, read_with_deadline, running,
                                      under_test, wait_for, wait_until_asleep)
from sq_stack_testing.start import prepare
from sq_stack_testing.steps import end_at_value_step, session


def check_error_line(stderr, what, code):
    """'stderr' is the one line "sq_stack: WHAT: " and the system's text for
    errno 'code' (on Windows, msvcrt's text for the error it met)."""
    if under_test().platform == "windows":
        # Wine's own messages, if any, come first; the program's line last.
        last = stderr.replace(b"\r\n", b"\n").splitlines(keepends=True)[-1:]
        assert last and last[0].startswith(texts.error_prefix(what).encode()) \
            and last[0].endswith(b"\n"), stderr
    else:
        assert stderr == texts.error_line(what, code).encode(), "one line on the error stream"


def endless_input():
    """A pipe that never runs dry: `yes 4` lists the stack for as long as the
    program reads, so a run that does not stop at a failed write never ends."""
    return running(["yes", "4"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)


def start(stdin, stdout, preexec_fn=None):
    """Start the program under test (see running); its error stream is a
    pipe of ours."""
    return running(under_test().command, stdin=stdin, stdout=stdout, stderr=subprocess.PIPE,
                   preexec_fn=preexec_fn)


def ignore(sig):
    """For preexec_fn: start the program with 'sig' ignored, as a shell's
    `trap '' SIG` leaves it (start.prepare)."""
    return lambda: prepare(ignore=[sig])


# The largest file the program may make, where a test limits it.
FILE_SIZE_LIMIT = 8192


def limit_file_size():
    """For preexec_fn: start the program with FILE_SIZE_LIMIT as the limit of
    the size of the files it writes, as `ulimit -f` sets it."""
    resource.setrlimit(resource.RLIMIT_FSIZE, (FILE_SIZE_LIMIT, FILE_SIZE_LIMIT))


# Each way standard output fails: a context that starts the program on the
# input 'producer' gives, with its output files in 'folder', and gives the
# running program and the path of a file its output went to (or None).

@contextlib.contextmanager
def full_device(producer, folder):
    with open("/dev/full", "wb") as out, start(producer.stdout, out) as process:
        yield process, None


@contextlib.contextmanager
def closed_output(producer, folder):
    # A descriptor 1 that is not open at all, as `>&-` leaves it.
    with start(producer.stdout, subprocess.DEVNULL, preexec_fn=lambda: os.close(1)) as process:
        yield process, None


@contextlib.contextmanager
def size_limited_file(producer, folder):
    """A file the program may not make larger than FILE_SIZE_LIMIT, with
    SIGXFSZ ignored so that the write itself says so."""
    path = os.path.join(folder, "out")

    def limit():
        ignore(signal.SIGXFSZ)()
        limit_file_size()

    with open(path, "wb") as out, start(producer.stdout, out, preexec_fn=limit) as process:
        yield process, path


@contextlib.contextmanager
def reader_gone(producer, folder):
    """A pipe whose reader has read the first menu and gone, with SIGPIPE
    ignored so that the write fails instead of ending the program."""
    read_end, write_end = os.pipe()
    with start(producer.stdout, write_end, preexec_fn=ignore(signal.SIGPIPE)) as process:
        os.close(write_end)
        menu = under_test().encode(texts.MENU)
        got = read_with_deadline(read_end, len(menu))
        os.close(read_end)
        assert got == menu, "the first menu arrived before the reader went"
        yield process, None


# Each case: how standard output fails, the errno the write then meets; the
# .exe under Wine meets the first and the last too.
FAILED_WRITES = [
    pytest.param(full_device, errno.ENOSPC, id="a full device"),
    pytest.param(closed_output, errno.EBADF, id="standard output closed",
                 marks=pytest.mark.linux),
    pytest.param(size_limited_file, errno.EFBIG, id="a file at its size limit",
                 marks=pytest.mark.linux),
    pytest.param(reader_gone, errno.EPIPE, id="the reader gone, SIGPIPE ignored"),
]


@pytest.mark.parametrize("output, code", FAILED_WRITES)
def test_a_failed_write_ends_the_run_at_once_with_status_1(output, code, tmp_path):
    with endless_input() as producer, output(producer, str(tmp_path)) as (process, path):
        result = finish(process)
    check_error_line(result.stderr, "write error", code)
    assert 1 == result.returncode, "exit status"
    if path is not None:
        assert FILE_SIZE_LIMIT == os.path.getsize(path), "the file holds what fitted"


@pytest.mark.linux
def test_a_file_at_its_size_limit_with_sigxfsz_at_its_default_ends_the_run_by_it(tmp_path):
    """As it ends `cat`: SIGXFSZ's default action, with nothing on the error
    stream; the file holds what fitted."""
    path = tmp_path / "out"
    with endless_input() as producer, open(path, "wb") as out, \
            start(producer.stdout, out, preexec_fn=limit_file_size) as process:
        result = finish(process)
    assert (-signal.SIGXFSZ, b"") == (result.returncode, result.stderr), \
        "ended by SIGXFSZ, the error stream unused"
    assert FILE_SIZE_LIMIT == os.path.getsize(path), "the file holds what fitted"


def full_pipe():
    """A small pipe that is full already, as (read end, write end, what it
    holds): the first write to it waits until its reader takes the bytes."""
    read_end, write_end = os.pipe()
    fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, 4096)
    os.set_blocking(write_end, False)
    held = b""
    try:
        while True:
            held += b"." * os.write(write_end, b"." * 4096)
    except BlockingIOError:
        pass
    os.set_blocking(write_end, True)
    return read_end, write_end, held


@contextlib.contextmanager
def with_full_error_stream(stdin, stdout):
    """Start the program (see running) with an error stream that is full
    already, so that the line it writes there waits for the test. Gives the
    process, the error stream's read end and the bytes it held before; the
    read end is closed at the end. 'stdin' and 'stdout' given as descriptors
    are the program's ends of pipes, closed here once it has them."""
    error_read, error_write, held = full_pipe()
    ends = [fd for fd in (stdin, stdout, error_write) if isinstance(fd, int)]
    with contextlib.ExitStack() as stack:
        errors = stack.enter_context(os.fdopen(error_read, "rb", buffering=0))
        try:
            process = stack.enter_context(running(under_test().command, stdin=stdin,
                                                  stdout=stdout, stderr=error_write))
        finally:
            for fd in ends:
                os.close(fd)
        yield process, errors, held


@pytest.mark.linux
def test_a_wait_for_input_that_poll_refuses_is_a_failed_read():
    """Standard input is an empty pipe left non-blocking, so the program
    waits for its answers in poll. Once poll refuses to wait, the next read
    that would wait has failed: the input ends there, as at its end."""
    program = under_test()
    expected_text = session(end_at_value_step())
    expected = program.encode(expected_text)
    input_read, input_write = os.pipe()
    output_read, output_write = os.pipe()
    os.set_blocking(input_read, False)
    with os.fdopen(input_write, "wb", buffering=0) as answers, \
            os.fdopen(output_read, "rb", buffering=0) as output:
        with with_full_error_stream(input_read, output_write) as (process, errors, held):
            wait_until_asleep(process.pid)
            with every_wait_refused(process.pid):
                answers.write(b"1\n")
                stdout = read_with_deadline(output, len(expected))
            stderr = read_with_deadline(errors)
            stdout += read_with_deadline(output)
            status = finish(process).returncode
    check_output(program, expected_text, stdout,
                 "\n  the run as at the end of input at the value prompt")
    assert stderr.startswith(held), "the error stream's bytes from before"
    check_error_line(stderr[len(held):], "read error", errno.EINVAL)
    assert 1 == status, "exit status"


@pytest.mark.linux
def test_a_wait_for_room_that_poll_refuses_is_a_failed_write():
    """Standard output is a small pipe left non-blocking, full, so the
    program waits in poll for room. Once poll refuses to wait, the next write
    that would wait has failed: the run ends at once."""
    program = under_test()
    data = b"1 -2147483648\n" * 100 + b"4\n" * 200 + b"0\n"
    expected = program.encode(expected_output(data))
    output_read, output_write = os.pipe()
    capacity = fcntl.fcntl(output_write, fcntl.F_SETPIPE_SZ, 4096)
    os.set_blocking(output_write, False)
    with tempfile.TemporaryFile() as stdin, os.fdopen(output_read, "rb", buffering=0) as output:
        stdin.write(data)
        stdin.seek(0)
        with with_full_error_stream(stdin, output_write) as (process, errors, held):
            wait_until_asleep(process.pid)
            with every_wait_refused(process.pid):
                # Room for more: the program fills the pipe again, and waits.
                stdout = os.read(output_read, 65536)
                wait_for("the pipe full again", lambda: unread(output_read) == capacity)
            stderr = read_with_deadline(errors)
            stdout += read_with_deadline(output)
            status = finish(process).returncode
    assert stderr.startswith(held), "the error stream's bytes from before"
    check_error_line(stderr[len(held):], "write error", errno.EINVAL)
    assert 1 == status, "exit status"
    assert len(stdout) < len(expected), "the run ended before all of its output"
    check_bytes(program, expected[:len(stdout)], stdout, "\n  what left came in order")


def unread(fd):
    """How many bytes wait in the pipe 'fd' to be read."""
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0]


# Each way standard input fails, in 'folder': what the program's standard
# input is, what runs in the child before the program, and the errno the
# read then meets.

def directory_input(folder):
    return os.open(folder, os.O_RDONLY | os.O_DIRECTORY), None, errno.EISDIR


def closed_input(folder):
    # A descriptor 0 that is not open at all, as `<&-` leaves it.
    return subprocess.DEVNULL, lambda: os.close(0), errno.EBADF


# Each case: how standard input fails; the .exe under Wine meets the first
# too.
FAILED_READS = [
    pytest.param(directory_input, id="a directory"),
    pytest.param(closed_input, id="standard input closed", marks=pytest.mark.linux),
]


@pytest.mark.parametrize("make_input", FAILED_READS)
def test_a_failed_read_ends_the_input_and_the_run_ends_with_status_1(make_input, tmp_path):
    program = under_test()
    stdin, preexec_fn, code = make_input(str(tmp_path))
    with start(stdin, subprocess.PIPE, preexec_fn) as process:
        if isinstance(stdin, int) and stdin >= 0:
            os.close(stdin)
        result = finish(process)
    check_output(program, expected_output(b""), result.stdout,
                 "\n  the run as at the end of input")
    check_error_line(result.stderr, "read error", code)
    assert 1 == result.returncode, "exit status"


@pytest.mark.linux
def test_a_non_blocking_pipe_to_a_slow_reader_gets_every_byte_in_order():
    """Standard output is a small pipe in non-blocking mode, read slowly: the
    program's writes meet a full pipe and write only part of what they
    hold, again and again. Nothing may be dropped or repeated."""
    program = under_test()
    data = b"1 -2147483648\n" * 100 + b"4\n" * 200 + b"0\n"
    expected = program.encode(expected_output(data))
    assert len(expected) > 4 * buffer_size(), "more than the output buffer holds, several times"
    read_end, write_end = os.pipe()
    fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, 4096)
    os.set_blocking(write_end, False)
    with tempfile.TemporaryFile() as stdin:
        stdin.write(data)
        stdin.seek(0)
        with start(stdin, write_end) as process:
            os.close(write_end)
            got = read_with_deadline(read_end, pace=0.001)  # slower than the program writes
            os.close(read_end)
            result = finish(process)
    check_bytes(program, expected, got, "\n  every byte, in order")
    assert (0, b"") == (result.returncode, result.stderr)
