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
import types

import pytest

from sq_stack_testing.program import (check_output, every_wait_refused, finish, process_state,
                                      running, under_test, wait_for, wait_until_asleep)
from sq_stack_testing.steps import end_at_value_step, quit_step, session
from sq_stack_testing.terminal import PAUSE_HOLDS, is_raw
from sq_stack_testing.texts import PAUSE, error_line

pytestmark = pytest.mark.linux

# The terminal's settings as a crashed full-screen program may leave them: a
# read returns at once, with nothing when nothing has been typed.
READS_NOTHING_YET = ["-icanon", "min", "0", "time", "0"]


@pytest.fixture
def start(terminal, tmp_path):
    """start(typed, stty, where...) types 'typed' at a new terminal of the
    test's own, whose settings 'stty' (a list of words) gives first, then
    starts the program. 'where': beside the terminal (the default), in a
    session of its own ('own_session', else in a process group of its own
    in the test's session), with the terminal left non-blocking
    ('nonblocking'); or, with 'controlling', on it, in the foreground of its
    controlling terminal. 'ignored': signals it starts with ignored. Gives
    the run: its terminal 'term', its process number 'pid', and end(), which
    waits for its end and gives the finished run with its output. What it
    started ends with the test; a program that the test stops runs in the
    test's session, so that it ends even when the test is killed: the
    test's end orphans its process group, and the kernel sends a stopped
    member of an orphaned group SIGHUP and SIGCONT."""
    with contextlib.ExitStack() as stack:
        def start_run(typed="0\r", stty=None, own_session=True, controlling=False, ignored=(),
                      nonblocking=False):
            if controlling:
                term = terminal(under_test().command, stty=stty, ignore=ignored,
                                output=str(tmp_path))
                term.type(typed)
                return types.SimpleNamespace(term=term, pid=term.pid,
                                             end=lambda: ended_on(term, tmp_path))
            term = terminal(["sleep", "infinity"], stty=stty)
            term.type(typed)
            device = term.open_device()
            try:
                os.set_blocking(device, not nonblocking)
                process = stack.enter_context(running(
                    under_test().command, stdin=device, stdout=subprocess.PIPE,
                    stderr=subprocess.PIPE, start_new_session=own_session,
                    process_group=None if own_session else 0,
                    preexec_fn=lambda: ignore(ignored)))
            finally:
                os.close(device)
            return types.SimpleNamespace(term=term, pid=process.pid, end=lambda: finish(process))

        yield start_run


def ignore(signals):
    """In the child, before the program starts: ignore each of 'signals', as
    a shell's `trap '' SIG` leaves them."""
    for sig in signals:
        signal.signal(sig, signal.SIG_IGN)


def ended_on(term, folder):
    """The finished run of the program on 'term', its output in 'folder'."""
    status = term.wait_for_exit()
    return subprocess.CompletedProcess(term.spawn.args, status, (folder / "out").read_bytes(),
                                       (folder / "err").read_bytes())


def at_the_pause(run):
    """Wait until the program waits for its key: raw mode taken, and the
    program asleep in its read. Fail at once should it end instead."""
    run.term.wait_for("raw mode at the pause", lambda: is_raw(run.term.settings())
                      or process_state(run.pid) in (None, "Z"))
    assert process_state(run.pid) not in (None, "Z"), "the pause waits for its key"
    wait_until_asleep(run.pid, "the program asleep at the pause")


def stopped(run):
    """Wait until the program is stopped."""
    wait_for("the program stopped", lambda: process_state(run.pid) == "T")


def check_quit_run(result, steps=(quit_step(),), status=0, stderr=b""):
    """The finished run's output is the session of 'steps' after the first
    menu, with exit status 'status' and 'stderr' on the error stream."""
    check_output(under_test(), session(*steps), result.stdout)
    assert (status, stderr) == (result.returncode, result.stderr), \
        "exit status and the error stream"


def the_pause_holds(run):
    """Fail unless the pause still waits for its key a while later."""
    time.sleep(PAUSE_HOLDS)
    assert process_state(run.pid) == "S", "the pause waits for its key"


def a_key_ends_the_pause(run):
    """A key ends the run as a quit, with the terminal's settings as they
    were at the start."""
    run.term.type("x")
    check_quit_run(run.end())
    assert run.term.start_settings == run.term.settings(), \
        "the terminal's settings before and after"


def read_error_line(code):
    """The line on the error stream for a failed read with errno 'code'."""
    return error_line("read error", code).encode()


# ---------------------------------------------------------------- the key

# Each case: where the program runs, relative to the terminal, and the
# signals it starts with ignored.
KEY_CASES = [
    pytest.param({}, id="in a session of its own"),
    pytest.param({"ignored": [signal.SIGTTOU]}, id="in a session of its own, SIGTTOU ignored"),
    pytest.param({"own_session": False}, id="in the test's session"),
    pytest.param({"controlling": True}, id="in the foreground of its controlling terminal"),
    pytest.param({"controlling": True, "ignored": [signal.SIGTTOU]},
                 id="in the foreground of its controlling terminal, SIGTTOU ignored"),
]


@pytest.mark.parametrize("where", KEY_CASES)
def test_the_pause_waits_for_one_key_and_restores_the_terminal(start, where):
    """Standard output is not the terminal: the pause still waits, since a
    person types at standard input."""
    run = start(**where)
    at_the_pause(run)
    the_pause_holds(run)
    a_key_ends_the_pause(run)


# Each case: what is typed, ending with Ctrl-D at the start of a line, and
# what follows the first menu.
END_OF_INPUT = [
    pytest.param("\x04", quit_step(), id="at the menu"),
    pytest.param("1\r\x04", end_at_value_step(), id="at the value prompt"),
]


@pytest.mark.parametrize("typed, step", END_OF_INPUT)
def test_ctrl_d_at_a_terminal_in_line_mode_ends_the_input(start, typed, step):
    run = start(typed=typed)
    at_the_pause(run)
    run.term.type("x")
    check_quit_run(run.end(), [step])


# ---------------------------------------------------------------- signals

@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGINT, signal.SIGHUP],
                         ids=lambda sig: sig.name)
def test_a_signal_at_the_pause_restores_a_terminal_that_is_not_the_controlling_one(start, sig):
    run = start()
    before = run.term.start_settings
    at_the_pause(run)
    os.kill(run.pid, sig)
    result = run.end()
    assert -sig == result.returncode, f"ended by {sig.name}"
    check_output(under_test(), session("\n" + PAUSE), result.stdout)
    assert before == run.term.settings(), "the terminal's settings before and after"


# Each case: the terminal's mode; a pause on a terminal left non-blocking
# waits in poll, which the stop interrupts.
STOP_CASES = [
    pytest.param(False, id="blocking"),
    pytest.param(True, id="left non-blocking"),
]


@pytest.mark.parametrize("nonblocking", STOP_CASES)
def test_a_stop_restores_the_terminal_and_the_pause_waits_again_once_continued(
        start, nonblocking):
    """The program in a process group of its own in the test's session, so
    that SIGTSTP really stops it; the terminal is not its controlling one."""
    run = start(own_session=False, nonblocking=nonblocking)
    before = run.term.start_settings
    at_the_pause(run)
    for _ in range(2):
        os.kill(run.pid, signal.SIGTSTP)
        stopped(run)
        assert before == run.term.settings(), "the settings from before while stopped"
        os.kill(run.pid, signal.SIGCONT)
        at_the_pause(run)
        the_pause_holds(run)
    a_key_ends_the_pause(run)


# ---------------------------------------------------------------- hang-ups

def test_a_read_at_the_pause_that_fails_is_reported(start):
    """SIGHUP ignored, as under nohup: the terminal hangs up while the pause
    waits in its read, which fails. The pause's line ends, then one line on
    the error stream, and the status is 1."""
    run = start(ignored=[signal.SIGHUP])
    at_the_pause(run)
    run.term.hang_up()
    check_quit_run(run.end(), status=1, stderr=read_error_line(errno.EIO))


def test_a_hang_up_of_a_terminal_that_is_standard_output_too_fails_the_pause_s_last_write(
        terminal, tmp_path):
    """SIGHUP ignored, the program on the terminal, its error stream in a
    file: the terminal hangs up while the pause waits, so its read fails, and
    the write of the pause's line end to that same terminal fails after it.
    The run ends at that write, reported as such, with status 1."""
    err = tmp_path / "err"
    term = terminal(["sh", "-c", 'err=$1; shift; exec "$@" 2> "$err"', "sh", str(err),
                     *under_test().command], ignore=[signal.SIGHUP])
    term.type("0\r")
    at_the_pause(types.SimpleNamespace(term=term, pid=term.pid))
    term.hang_up()
    assert 1 == term.wait_for_exit(), "exit status"
    assert error_line("write error", errno.EIO).encode() == err.read_bytes(), "the error stream"


def test_a_hang_up_that_reads_nothing_at_the_pause_ends_it_as_the_end_of_input(start):
    """The terminal hangs up while the program is stopped at the pause; once
    continued, its read starts again on the hung-up terminal and reads
    nothing: the end of input, not a failure."""
    run = start(own_session=False)
    at_the_pause(run)
    os.kill(run.pid, signal.SIGSTOP)
    stopped(run)
    run.term.hang_up()
    os.kill(run.pid, signal.SIGCONT)
    check_quit_run(run.end())


# Each case: the terminal's mode at the menu, set before the start, and how
# the program waits there for the next answer.
HANG_UP_AT_THE_MENU = [
    pytest.param(None, id="line mode, in its read"),
    pytest.param(READS_NOTHING_YET, id="-icanon min 0 time 0, in poll"),
]


@pytest.mark.parametrize("stty", HANG_UP_AT_THE_MENU)
def test_a_hang_up_at_the_menu_ends_the_input_and_the_pause_does_not_wait(start, stty):
    """The terminal hangs up while the program waits at the menu: the input
    ends there; the pause finds no terminal to wait at."""
    run = start(typed="", stty=stty, own_session=False)
    wait_until_asleep(run.pid, "the program waiting at the menu")
    os.kill(run.pid, signal.SIGSTOP)
    stopped(run)
    run.term.hang_up()
    os.kill(run.pid, signal.SIGCONT)
    check_quit_run(run.end())


def test_a_wait_that_poll_refuses_at_a_terminal_that_reads_nothing_yet_is_a_failed_read(start):
    """At -icanon min 0 time 0 a read returns at once with nothing, and the
    program waits in poll for the answer. With its limit of open descriptors
    lowered to 0 meanwhile, poll refuses the next wait: a failed read, which
    ends the input; the pause still waits for its key, and the status is 1."""
    run = start(typed="", stty=READS_NOTHING_YET)
    wait_until_asleep(run.pid, "the program waiting at the menu")
    with every_wait_refused(run.pid):
        run.term.type("1\r")
        at_the_pause(run)
    run.term.type("x")
    check_quit_run(run.end(), [end_at_value_step()], status=1,
                   stderr=read_error_line(errno.EINVAL))
