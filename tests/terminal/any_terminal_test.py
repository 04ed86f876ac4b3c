"""The pause on the terminal it was given, with no shell in between. Most
cases start the program beside a terminal of the test's own, with the
terminal's far end as its standard input (as `sq_stack < /dev/pts/N` from
another terminal) and standard output and the error stream pipes of the
test's.

In a session of its own (as under `setsid` or `su -c`) or in the test's,
that terminal is not the program's controlling terminal: no job control
applies there, so the terminal is the program's own, and the pause takes
raw mode and gives it back, whatever signal comes, as it does in the
foreground of its controlling terminal. Some cases start the program on the
terminal itself, which is then its controlling one, with the program in its
foreground and its output in files.

The terminal's settings are read from the test's end of it; what the
program is doing, from its process state. A hang-up is the test closing its
end of the terminal."""

import contextlib
import errno
import os
import signal
import subprocess
import time

import pytest

from sq_stack_testing.pause import (PAUSE_HOLDS, an_ending_signal_gives_them_back, continued,
                                    hung_up_while_stopped, raw_mode_taken, stopped,
                                    the_key_ends_the_pause, the_pause_holds,
                                    the_settings_are_as_they_were)
from sq_stack_testing.program import (check_output, every_wait_refused, read_with_deadline,
                                      under_test, wait_until_asleep)
from sq_stack_testing.preload import no_terminal_name
from sq_stack_testing.settings import skip_unless
from sq_stack_testing.steps import end_at_value_step, quit_step, session
from sq_stack_testing.terminal import ENTER
from sq_stack_testing.texts import PAUSE, error_line

pytestmark = pytest.mark.linux

# The terminal's settings as a crashed full-screen program may leave them: a
# read returns at once, with nothing when nothing has been typed.
READS_NOTHING_YET = ["-icanon", "min", "0", "time", "0"]


def start(terminal, folder, typed="0" + ENTER, stty=(), on_it=False, **options):
    """Type 'typed' at 'terminal', whose settings 'stty' gives first, then
    start the program under test: beside it (the default) or, with 'on_it',
    on it, its output in files in 'folder'; 'options' are Terminal.start's.
    Gives the run."""
    if stty:
        terminal.stty(*stty)
    terminal.type(typed)
    if on_it:
        return terminal.start(under_test().command, output=str(folder), **options)
    return terminal.start(under_test().command, beside=True, **options)


def check_quit_run(result, steps=(quit_step(),), status=0, stderr=b""):
    """The finished run's output is the session of 'steps' after the first
    menu, with exit status 'status' and 'stderr' on the error stream."""
    check_output(under_test(), session(*steps), result.stdout)
    assert (status, stderr) == (result.returncode, result.stderr), \
        "exit status and the error stream"


def read_error_line(code):
    """The line on the error stream for a failed read with errno 'code'."""
    return error_line("read error", code).encode()


# ---------------------------------------------------------------- the key

# Each case: where the program runs, relative to the terminal, and the
# signals it starts with ignored.
KEY_CASES = [
    pytest.param({"own_session": True}, id="in a session of its own"),
    pytest.param({"own_session": True, "ignore": [signal.SIGTTOU]},
                 id="in a session of its own, SIGTTOU ignored"),
    pytest.param({}, id="in the test's session"),
    pytest.param({"on_it": True}, id="in the foreground of its controlling terminal"),
    pytest.param({"on_it": True, "ignore": [signal.SIGTTOU]},
                 id="in the foreground of its controlling terminal, SIGTTOU ignored"),
]


@pytest.mark.parametrize("where", KEY_CASES)
def test_the_pause_waits_for_one_key_and_restores_the_terminal(terminal, tmp_path, where):
    """Standard output is not the terminal: the pause still waits, since a
    person types at standard input."""
    run = start(terminal, tmp_path, **where)
    raw_mode_taken(run)
    the_pause_holds(run)
    check_quit_run(the_key_ends_the_pause(run))


# Each case: what is typed, ending with Ctrl-D at the start of a line, and
# what follows the first menu.
END_OF_INPUT = [
    pytest.param("\x04", quit_step(), id="at the menu"),
    pytest.param("1\r\x04", end_at_value_step(), id="at the value prompt"),
]


@pytest.mark.parametrize("typed, step", END_OF_INPUT)
def test_ctrl_d_at_a_terminal_in_line_mode_ends_the_input(terminal, tmp_path, typed, step):
    run = start(terminal, tmp_path, typed, own_session=True)
    raw_mode_taken(run)
    check_quit_run(the_key_ends_the_pause(run), [step])


def wake_ups(run):
    """How many times the program has gone to sleep and woken since it
    started (its voluntary context switches)."""
    with open(f"/proc/{run.pid}/status") as f:
        return next(int(line.split()[1]) for line in f
                    if line.startswith("voluntary_ctxt_switches:"))


def test_the_pause_sleeps_while_nothing_happens(terminal, tmp_path):
    """No signal and no key: the pause does not wake to look at anything."""
    run = start(terminal, tmp_path, own_session=True)
    raw_mode_taken(run)
    before = wake_ups(run)
    time.sleep(PAUSE_HOLDS)
    assert before == wake_ups(run), "the pause woke while nothing happened"
    check_quit_run(the_key_ends_the_pause(run))


# How long the pause looks at the foreground after a continue, in seconds:
# the wake-ups that a shell taking its terminal back needs, and no more;
# and how much longer its fifty sleeps may take on a busy machine.
LOOKS_LAST = 5
LOOKS_MAY_RUN_LATE = 2


def test_the_looks_after_a_continue_go_on_for_a_while_then_end(terminal, tmp_path):
    """Once continued, the pause wakes a few times a second to look whether
    it is still in the foreground, which no signal would tell it; once its
    looks have run out it sleeps until something happens. (In a process
    group of its own in the test's session, which a stop really stops.)"""
    run = start(terminal, tmp_path)
    raw_mode_taken(run)
    stopped(run)
    continued(run)
    at = time.monotonic()

    def woke_in_a_second_from(seconds):
        time.sleep(max(0, at + seconds - time.monotonic()))
        before = wake_ups(run)
        time.sleep(1)
        return wake_ups(run) - before

    assert woke_in_a_second_from(LOOKS_LAST - 2) > 0, \
        f"the pause still looks {LOOKS_LAST - 2} s after the continue"
    assert woke_in_a_second_from(LOOKS_LAST + LOOKS_MAY_RUN_LATE) == 0, \
        f"the pause woke {LOOKS_LAST + LOOKS_MAY_RUN_LATE} s after the continue"
    check_quit_run(the_key_ends_the_pause(run))


def test_the_pause_changes_no_flag_of_the_open_file_it_shares(terminal, tmp_path):
    """Standard input is an open file of the terminal that the shell and
    others may share: the pause reads its key without waiting through a
    descriptor of its own, and never changes that file's flags (a reader
    of it would find it non-blocking, and fail)."""
    skip_unless("strace")
    log = tmp_path / "fcntl.log"
    terminal.type("0" + ENTER)
    run = terminal.start(["strace", "-qq", "-e", "trace=fcntl", "-o", str(log),
                          *under_test().command], beside=True)
    raw_mode_taken(run)
    the_key_ends_the_pause(run)
    changes = [line for line in log.read_text().splitlines()
               if "F_SETFL" in line and line.startswith(("fcntl(0,", "fcntl(1,", "fcntl(2,"))]
    assert changes == [], "the flags of standard input, output or the error stream changed"


# Each case: why the terminal cannot be opened afresh for the pause: what
# the program starts with for it, and what holds while the pause begins.
NOT_OPENED_AFRESH = [
    pytest.param(dict, every_wait_refused, id="no descriptor left"),
    pytest.param(no_terminal_name, lambda pid: contextlib.nullcontext(),
                 id="no name for the terminal"),
]


@pytest.mark.parametrize("env, meanwhile", NOT_OPENED_AFRESH)
def test_a_terminal_that_cannot_be_opened_afresh_still_gives_the_pause_its_key(
        terminal, tmp_path, env, meanwhile):
    """The pause then reads its key on standard input itself, non-blocking
    for the moment of the read, and one key ends it as ever."""
    run = start(terminal, tmp_path, "", own_session=True, env=env())
    asleep_at_the_menu(run)
    with meanwhile(run.pid):
        terminal.type("0" + ENTER)
        raw_mode_taken(run)
    check_quit_run(the_key_ends_the_pause(run))


def test_a_stop_during_the_pause_s_last_write_to_a_full_pipe_leaves_that_write_whole(
        terminal, tmp_path):
    """Standard output a pipe (a FIFO) that the test fills while the pause
    waits, so that the pause's last write, its line break, waits for room:
    a stop and a continue then must leave that write whole, as during any
    write outside the pause, whose handling of signals is gone by then."""
    fifo = tmp_path / "out"
    os.mkfifo(fifo)
    reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    filler = None
    try:
        run = start(terminal, tmp_path, output=str(tmp_path))
        raw_mode_taken(run)
        written = read_until_quiet(reader)
        filler = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
        filled = fill(filler)
        terminal.type("x")
        terminal.wait_for("the settings given back",
                          lambda: terminal.settings() == run.start_settings)
        wait_until_asleep(run.pid, "the program waiting for room in the pipe")
        stopped(run)
        run.signal(signal.SIGCONT)
        os.close(filler)
        filler = None
        rest = read_with_deadline(reader)
        assert b"x" * filled == rest[:filled], "the bytes that filled the pipe"
        finished = finished_with(run, written + rest[filled:], tmp_path)
        assert (0, b"") == (finished.returncode, finished.stderr), \
            "exit status and the error stream"
        check_quit_run(finished)
    finally:
        os.close(reader)
        if filler is not None:
            os.close(filler)


def read_until_quiet(fd):
    """What the non-blocking descriptor 'fd' holds now."""
    data = b""
    while True:
        try:
            chunk = os.read(fd, 65536)
        except BlockingIOError:
            return data
        data += chunk


def fill(fd):
    """Write to the non-blocking pipe 'fd' until it is full, the last bytes
    one at a time; how many were written."""
    count = 0
    for size in (4096, 1):
        while True:
            try:
                count += os.write(fd, b"x" * size)
            except BlockingIOError:
                break
    return count


def finished_with(run, stdout, folder):
    """The finished run whose output was 'stdout', its error stream the
    file err in 'folder'."""
    status = run.wait_for_end()
    return subprocess.CompletedProcess(run.process.args, status, stdout,
                                       (folder / "err").read_bytes())


# ---------------------------------------------------------------- signals

@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGINT, signal.SIGHUP],
                         ids=lambda sig: sig.name)
def test_a_signal_at_the_pause_restores_a_terminal_that_is_not_the_controlling_one(
        terminal, tmp_path, sig):
    run = start(terminal, tmp_path, own_session=True)
    raw_mode_taken(run)
    an_ending_signal_gives_them_back(run, sig)
    check_output(under_test(), session("\n" + PAUSE), run.finished().stdout)


# Each case: the terminal's mode; a pause on a terminal left non-blocking
# waits in poll, which the stop interrupts.
STOP_CASES = [
    pytest.param(False, id="blocking"),
    pytest.param(True, id="left non-blocking"),
]


@pytest.mark.parametrize("nonblocking", STOP_CASES)
def test_a_stop_restores_the_terminal_and_the_pause_waits_again_once_continued(
        terminal, tmp_path, nonblocking):
    """The program in a process group of its own in the test's session, so
    that SIGTSTP really stops it; the terminal is not its controlling one."""
    run = start(terminal, tmp_path, nonblocking=nonblocking)
    raw_mode_taken(run)
    for _ in range(2):
        stopped(run)
        the_settings_are_as_they_were(run, "while stopped")
        continued(run)
        the_pause_holds(run)
    check_quit_run(the_key_ends_the_pause(run))


# ---------------------------------------------------------------- hang-ups

def test_a_hang_up_at_the_pause_ends_the_wait_as_the_end_of_input(terminal, tmp_path):
    """SIGHUP ignored, as under nohup: the terminal hangs up while the pause
    waits for its key. No key can come, and the wait ends as at the end of
    input: the pause's line ends, with status 0 and nothing on the error
    stream."""
    run = start(terminal, tmp_path, own_session=True, ignore=[signal.SIGHUP])
    raw_mode_taken(run)
    terminal.hang_up()
    check_quit_run(run.finished())


def test_a_hang_up_of_a_terminal_that_is_standard_output_too_fails_the_pause_s_last_write(
        terminal, tmp_path):
    """SIGHUP ignored, the program on the terminal, its error stream in a
    file: the terminal hangs up while the pause waits, which ends the wait,
    and the write of the pause's line end to that same terminal fails.
    The run ends at that write, reported as such, with status 1."""
    err = tmp_path / "err"
    run = terminal.start(["sh", "-c", 'err=$1; shift; exec "$@" 2> "$err"', "sh", str(err),
                          *under_test().command], ignore=[signal.SIGHUP])
    terminal.type("0" + ENTER)
    raw_mode_taken(run)
    terminal.hang_up()
    assert 1 == run.wait_for_end(), "exit status"
    assert error_line("write error", errno.EIO).encode() == err.read_bytes(), "the error stream"


def asleep_at_the_menu(run):
    """Wait until the program waits for its answer at the menu."""
    wait_until_asleep(run.pid, "the program waiting at the menu")


# Each case: what is typed, the terminal's mode, set before the start, and
# where the program waits when it is stopped and the terminal hangs up; once
# continued, it finds the terminal hung up: at the menu its read starts again
# and reads nothing, the end of input, not a failure, and the pause finds no
# terminal to wait at; at the pause its wait ends, as at the end of input.
HANG_UPS = [
    pytest.param("0" + ENTER, (), raw_mode_taken,
                 id="at the pause: the hang-up found once continued taken for a failure"),
    pytest.param("", (), asleep_at_the_menu,
                 id="at the menu, in its read: the end of input taken for a failure, "
                    "or the pause waiting"),
    pytest.param("", READS_NOTHING_YET, asleep_at_the_menu,
                 id="at the menu, -icanon min 0 time 0, in poll: the end of input taken "
                    "for a failure, or the pause waiting"),
]


@pytest.mark.parametrize("typed, stty, waiting", HANG_UPS)
def test_a_hang_up_while_stopped_ends_the_input_as_its_end(terminal, tmp_path, typed, stty,
                                                           waiting):
    run = start(terminal, tmp_path, typed, stty)
    waiting(run)
    hung_up_while_stopped(run)
    check_quit_run(run.finished())


def test_a_wait_that_poll_refuses_at_a_terminal_that_reads_nothing_yet_is_a_failed_read(
        terminal, tmp_path):
    """At -icanon min 0 time 0 a read returns at once with nothing, and the
    program waits in poll for the answer. With its limit of open descriptors
    lowered to 0 meanwhile, poll refuses the next wait: a failed read, which
    ends the input; the pause still waits for its key, and the status is 1."""
    run = start(terminal, tmp_path, "", READS_NOTHING_YET, own_session=True)
    asleep_at_the_menu(run)
    with every_wait_refused(run.pid):
        terminal.type("1\r")
        raw_mode_taken(run)
    check_quit_run(the_key_ends_the_pause(run, status=1), [end_at_value_step()], status=1,
                   stderr=read_error_line(errno.EINVAL))
