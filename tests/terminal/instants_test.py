"""The pause against a signal at the instants no signal from outside can be
aimed at: inside the change of the terminal's settings that takes raw mode,
or that gives the terminal its own settings back once the key has come,
just before the change or just after it; and between its wake for a key
and its read, where another reader of the terminal takes the key. A
library preloaded into the program (raise_in_call.cpp) raises the signal
there, or takes the key. The program
runs as a job of an interactive dash on a terminal of the test's own
(terminal.Shell), which puts back no terminal settings of its own: what the
program leaves is what the next command gets."""

import signal
import time

import pytest

from sq_stack_testing.pause import (PAUSE_HOLDS, an_ending_signal_gives_them_back, fg,
                                    quit_to_the_pause, raw_mode_taken, stopped,
                                    the_key_ends_the_pause, the_pause_holds,
                                    the_settings_are_as_they_were)
from sq_stack_testing.preload import raising, taking_the_key
from sq_stack_testing.program import under_test
from sq_stack_testing.terminal import ENTER

pytestmark = pytest.mark.linux

# Each case: the signal, raised before or after the change, at the change to
# raw mode or back from it.
INSTANTS = [pytest.param(sig, when, change, id=f"{sig.name} {when} the change {to}")
            for sig in [signal.SIGTERM, signal.SIGTSTP]
            for change, to in [("raw", "to raw mode"), ("cooked", "back")]
            for when in ["before", "after"]]


@pytest.mark.parametrize("sig, when, change", INSTANTS)
def test_a_signal_inside_the_change_of_settings_leaves_the_terminal_as_it_was(
        shared_shell, sig, when, change):
    """An ending signal ends the program with the terminal's own settings
    back; a stop stops it with them back, and after fg the pause goes on as
    if nothing had come: it takes raw mode and waits for its key, or, had
    the key come, ends."""
    shell = shared_shell
    run = shell.start(under_test().command, env=raising(sig, when, change))
    if change == "cooked":
        quit_to_the_pause(run)
        shell.type("x")
    else:
        shell.type("0" + ENTER)
    if sig == signal.SIGTERM:
        an_ending_signal_gives_them_back(run, sig, send=False)
        return
    stopped(run, None)
    the_settings_are_as_they_were(run, "while stopped")
    if change == "raw":
        fg(run)
        the_key_ends_the_pause(run)
        return
    shell.type("fg" + ENTER)
    run.wait_for_end()
    the_settings_are_as_they_were(run, "after fg")
    assert shell.status() == 0, "exit status"


def a_key_taken_by_another_reader(terminal, folder):
    """Start the program beside the terminal, which is not its controlling
    one, with another reader of it preloaded (raise_in_call.cpp); at the
    pause, type a key, and wait until that reader has taken it, keeping it
    in a file in 'folder'. Gives the run."""
    taken = folder / "taken"
    terminal.type("0" + ENTER)
    run = terminal.start(under_test().command, beside=True, own_session=True,
                         env=taking_the_key(taken))
    raw_mode_taken(run)
    terminal.type("x")
    terminal.wait_for("the key taken by the other reader",
                      lambda: taken.exists() and taken.read_bytes() == b"x")
    return run


def test_a_key_that_another_reader_takes_leaves_the_pause_waiting_its_signals_acting(
        terminal, tmp_path):
    """Another reader takes the key the pause woke for: the pause must go
    back to its wait, where SIGTERM ends it at once, the terminal's settings
    back, and not sit in a read with every signal held until another key
    comes."""
    run = a_key_taken_by_another_reader(terminal, tmp_path)
    run.signal(signal.SIGTERM)
    deadline = time.monotonic() + PAUSE_HOLDS
    while run.running() and time.monotonic() < deadline:
        time.sleep(0.01)
    assert not run.running(), f"SIGTERM ended the pause within {PAUSE_HOLDS} s"
    an_ending_signal_gives_them_back(run, signal.SIGTERM, send=False)


def test_a_key_that_another_reader_takes_leaves_the_pause_waiting_for_its_own(terminal, tmp_path):
    """Another reader takes the key the pause woke for: the pause must not
    take that for its key, but wait on, until a key of its own ends it."""
    run = a_key_taken_by_another_reader(terminal, tmp_path)
    the_pause_holds(run, "after another reader took the key")
    the_key_ends_the_pause(run, key="y")
