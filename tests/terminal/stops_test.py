"""The pause at a terminal when its job is stopped or sent to the
background. The UTF-8 build runs as a job of an interactive dash on a
terminal of the test's own (terminal.Shell), which puts back no terminal
settings of its own: each stop must leave the terminal as it was before the
program, and each `fg` bring the pause's raw mode back, however often; a job
in the background leaves the settings to the shell, also those the shell
set meanwhile; and a pause that cannot read the terminal must leave what is
typed there to whoever can. Where the output is compared, it goes to files
(out, err), and the terminal shows only what is typed and the shell's own
lines."""

import errno
import os
import signal
import sys
import termios
import time

import pytest

from sq_stack_testing.program import check_output, process_state, under_test
from sq_stack_testing.steps import quit_step, session
from sq_stack_testing.terminal import PAUSE_HOLDS, SHELL_PROMPT, is_raw
from sq_stack_testing.texts import error_line

# The job's line, its output in files of the shell's folder.
TO_FILES = "{job} > out 2> err"

# What the job's failed read at the menu writes on its error stream.
READ_ERROR = error_line("read error", errno.EIO)

# The signals that stop the program, each followed by fg: the second and
# third stop must behave as the first.
STOPS = [pytest.param(stops, id=", ".join(sig.name for sig in stops)) for stops in [
    [signal.SIGTSTP, signal.SIGTSTP, signal.SIGTSTP],
    [signal.SIGTTIN],
    [signal.SIGTTOU],
    [signal.SIGTTOU, signal.SIGTTIN, signal.SIGTSTP],
]]


@pytest.mark.parametrize("stops", STOPS)
def test_a_stop_restores_the_terminal_and_fg_brings_the_pause_back(shell, stops):
    before = shell.settings()
    shell.run(under_test().command)
    shell.quit_to_the_pause()
    for sig in stops:
        shell.signal(sig)
        shell.wait_for(f"the program stopped by {sig.name}",
                       lambda: process_state(shell.pid) == "T")
        assert shell.settings() == before, f"the settings before and while stopped by {sig.name}"
        shell.type_line("fg")
        wait_for_raw_mode(shell, f"after fg from {sig.name}")
        time.sleep(PAUSE_HOLDS)
        assert shell.running(), f"the pause waits for a key again after {sig.name}"
    shell.end_the_pause(before)


def test_a_pause_that_read_no_key_leaves_the_type_ahead_alone(shell):
    """A job in the background, with SIGTTIN and SIGTTOU ignored, cannot read
    the terminal: its reads fail, so its run ends at once, and its pause
    has no key to wait for. What the user types meanwhile for the shell's
    own `read` must reach it whole."""
    shell.run(under_test().command, "(trap '' TTIN TTOU; sleep 1; exec {job} > /dev/null) & read x",
              menu=None)
    shell.type("hello")
    shell.wait_for_end()
    shell.type(" world\r")
    check_what_the_shell_read(shell)


def check_what_the_shell_read(shell):
    """Have the shell show what its `read x` took, and fail unless that is
    the line "hello world" typed for it."""
    shell.type_line('echo "x=[$x]"')
    wait_for_the_shells_answer(shell)


def wait_for_the_shells_answer(shell):
    """Wait until the shell has shown its variable x, and fail unless it
    holds the line "hello world" typed for it."""
    shell.wait_until("the shell's answer",
                     lambda lines: any(line.startswith("x=[") for line in shell.shown()))
    assert "x=[hello world]" in shell.shown(), "the line typed for the shell"


def wait_for_raw_mode(shell, when):
    """Wait until the job has the terminal in raw mode, 'when' (at the
    pause, after fg); fail at once should the job end instead."""
    shell.wait_for(f"raw mode {when}", lambda: is_raw(shell.settings()) or not shell.running())
    assert is_raw(shell.settings()), f"the pause waits for its key {when}"


def fg_then_a_key_ends_the_pause(shell, before, status):
    """Bring the stopped job back with fg, wait for the pause's raw mode,
    then end the pause (Shell.end_the_pause)."""
    shell.type_line("fg")
    wait_for_raw_mode(shell, "after fg")
    shell.end_the_pause(before, status)


def stop_at_the_pause(shell):
    """Answer 0, wait for the pause's raw mode, then stop the job with
    SIGTSTP and wait for the shell's prompt."""
    shell.type_line("0")
    wait_for_raw_mode(shell, "at the pause")
    shell.forget()
    shell.signal(signal.SIGTSTP)
    shell.wait_for_prompt(SHELL_PROMPT, 1)


def without_echo(settings):
    """The termios 'settings' as `stty -echo` leaves them."""
    changed = list(settings)
    changed[3] &= ~termios.ECHO
    return changed


def read_file(shell, name):
    """The bytes of the file 'name' in the shell's folder."""
    with open(shell.path(name), "rb") as f:
        return f.read()


def test_bg_at_the_pause_leaves_the_terminal_to_the_shell_until_fg(shell):
    """A stop at the pause, then bg: the job in the background leaves the
    shell's settings alone, also those the shell set after the stop, and its
    read there stops it again (SIGTTIN) without touching them; fg brings the
    pause and its raw mode back, and its end gives back the settings it
    found there, the shell's."""
    before = shell.settings()
    shell.run(under_test().command, TO_FILES, menu=None)
    stop_at_the_pause(shell)
    assert before == shell.settings(), "the settings from before while stopped"
    shell.command("stty -echo; bg")
    shell.wait_for("stopped again by its read in the background",
                   lambda: process_state(shell.pid) == "T")
    assert without_echo(before) == shell.settings(), \
        "the shell's settings, the job in the background"
    fg_then_a_key_ends_the_pause(shell, without_echo(before), 0)
    check_output(under_test(), session(quit_step()), read_file(shell, "out"))


def test_a_pause_that_starts_in_the_background_waits_for_fg(shell):
    """A job started in the background with SIGTTIN ignored: its read at the
    menu fails, so its input ends there; its pause is stopped by SIGTTOU
    when it sets the terminal, without touching it, and takes raw mode once
    brought to the foreground, where its interrupted setting is made again."""
    before = shell.settings()
    shell.run(under_test().command, f"(trap '' TTIN; exec {TO_FILES}) &", menu=None)
    shell.wait_for("stopped by SIGTTOU at the pause", lambda: process_state(shell.pid) == "T")
    assert before == shell.settings(), "the shell's settings, the job in the background"
    fg_then_a_key_ends_the_pause(shell, before, 1)  # 1: the read at the menu failed
    check_output(under_test(), session(quit_step()), read_file(shell, "out"))
    assert READ_ERROR.encode() == read_file(shell, "err")


def test_settings_changed_while_the_pause_is_stopped_are_the_ones_it_gives_back(shell):
    """A stop at the pause, then the shell changes the terminal's settings
    (dash puts back none of the job's at fg): after fg the pause takes raw
    mode from those, and its key gives them back, not the older ones."""
    before = shell.settings()
    shell.run(under_test().command, TO_FILES, menu=None)
    stop_at_the_pause(shell)
    shell.command("stty -ixon intr ^X")
    changed = shell.settings()
    assert changed != before, "stty changed the settings"
    fg_then_a_key_ends_the_pause(shell, changed, 0)


# Python, as the command before the program: block SIGTTIN and SIGTTOU, then
# start the program, which inherits the mask. SIGPIPE and SIGXFSZ, which
# Python ignores, are put back first.
BLOCK_TTIN_AND_TTOU = [
    sys.executable, "-c",
    "import os, signal, sys\n"
    "for sig in (signal.SIGPIPE, signal.SIGXFSZ): signal.signal(sig, signal.SIG_DFL)\n"
    "signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTTIN, signal.SIGTTOU})\n"
    "os.execv(sys.argv[1], sys.argv[1:])"]

# Each case: what the job's shell line does first, and the command before
# the program.
STOPS_THAT_CANNOT_STOP = [
    pytest.param("trap '' TTIN TTOU; ", [], id="SIGTTIN and SIGTTOU ignored"),
    pytest.param("", BLOCK_TTIN_AND_TTOU, id="SIGTTIN and SIGTTOU blocked"),
]


@pytest.mark.parametrize("first, before_program", STOPS_THAT_CANNOT_STOP)
def test_a_background_job_that_no_stop_can_stop_leaves_the_terminal_alone(
        shell, first, before_program):
    """A job started in the background that SIGTTIN and SIGTTOU cannot stop:
    its read at the menu fails, so its input ends there, and its pause must
    not take raw mode from under the shell, which the terminal would let it
    do."""
    before = shell.settings()
    shell.run([*before_program, *under_test().command],
              f"({first}{TO_FILES}; echo $? > status) &", menu=None)
    shell.wait_for("the job's end", lambda: os.path.exists(shell.path("status"))
                   and read_file(shell, "status"))
    assert b"1\n" == read_file(shell, "status"), "exit status: the read at the menu failed"
    assert before == shell.settings(), "the shell's settings"
    check_output(under_test(), session(quit_step()), read_file(shell, "out"))
    assert READ_ERROR.encode() == read_file(shell, "err")


def test_a_pause_in_an_orphaned_background_job_leaves_the_terminal_alone(shell):
    """A background job whose parent has gone, so that no shell of its
    session can bring it back: its reads fail, and the terminal refuses its
    settings; it neither waits nor changes them."""
    before = shell.settings()
    shell.run(under_test().command, f"dash -c 'set -m; ({TO_FILES}; echo $? > status) &'",
              menu=None)
    shell.wait_for("the job's end", lambda: os.path.exists(shell.path("status"))
                   and read_file(shell, "status"))
    assert b"1\n" == read_file(shell, "status"), "exit status: the read at the menu failed"
    assert before == shell.settings(), "the shell's settings"
    check_output(under_test(), session(quit_step()), read_file(shell, "out"))
    assert READ_ERROR.encode() == read_file(shell, "err")


def test_a_pause_sent_to_the_background_leaves_what_is_typed_to_the_shell(shell):
    """SIGTTIN and SIGTTOU ignored: a stop at the pause, then bg. The job's
    read in the background fails, so no key came, and what is typed for the
    shell's own `read` meanwhile must reach it whole."""
    before = shell.settings()
    shell.command("trap '' TTIN TTOU")
    shell.run(under_test().command, TO_FILES, menu=None)
    stop_at_the_pause(shell)
    # The shell's own settings for what comes next, which the job must leave
    # alone; the line is typed before the job goes on, and read by the
    # shell a second after.
    shell.type('stty -echo; bg; sleep 1; read x; echo "x=[$x]"\rhello world\r')
    wait_for_the_shells_answer(shell)
    shell.wait_for_end()
    assert without_echo(before) == shell.settings(), "the settings the shell set"
    assert READ_ERROR.encode() == read_file(shell, "err")


def test_a_job_in_the_background_leaves_the_line_being_typed_alone(shell):
    """SIGTTIN and SIGTTOU ignored, a job started in the background while
    the shell's `read` takes a line: the job's reads fail, so its pause has
    no terminal to wait at, and must not switch it to raw mode under the
    line being typed, whose BackSpace then edits it."""
    before = shell.settings()
    shell.run(under_test().command, f"(trap '' TTIN TTOU; sleep 1; exec {TO_FILES}) & read x",
              menu=None, typed="hellp")
    shell.wait_for_end()
    assert before == shell.settings(), "the shell's settings"
    shell.type("\x7fo world\r")
    check_what_the_shell_read(shell)
