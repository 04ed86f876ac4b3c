"""The pause against a signal at the instants no signal from outside can be
aimed at: inside the change of the terminal's settings that takes raw mode,
or that gives the terminal its own settings back once the key has come,
just before the change or just after it. A library preloaded into the
program (raise_in_call.cpp) raises the signal there. The program
runs as a job of an interactive dash on a terminal of the test's own
(terminal.Shell), which puts back no terminal settings of its own: what the
program leaves is what the next command gets."""

import signal

import pytest

from sq_stack_testing.pause import (an_ending_signal_gives_them_back, fg, quit_to_the_pause,
                                    stopped, the_key_ends_the_pause,
                                    the_settings_are_as_they_were)
from sq_stack_testing.preload import raising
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
