"""The pause against a signal at the instants no signal from outside can be
aimed at: inside the change of the terminal's settings that takes raw mode,
or that gives the terminal its own settings back once the key has come,
just before the change or just after it. A library preloaded into the
program (raise_in_tcsetattr.cpp) raises the signal there. The UTF-8 build
runs as a job of an interactive dash on a terminal of the test's own
(terminal.Shell), which puts back no terminal settings of its own: what the
program leaves is what the next command gets."""

import os
import signal

import pytest

from sq_stack_testing.program import process_state, under_test
from sq_stack_testing.terminal import is_raw

pytestmark = pytest.mark.linux

# Each case: the signal, raised before or after the change, at the change to
# raw mode or back from it.
INSTANTS = [pytest.param(sig, when, change, id=f"{sig.name} {when} the change {to}")
            for sig in [signal.SIGTERM, signal.SIGTSTP]
            for change, to in [("raw", "to raw mode"), ("cooked", "back")]
            for when in ["before", "after"]]


def preloaded(sig, when, change):
    """The command that starts the program with the library preloaded, to
    raise 'sig' 'when' ("before", "after") the change to 'change' ("raw",
    "cooked")."""
    asan = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
    return ["env", f"LD_PRELOAD={os.environ['SQ_STACK_RAISE_LIBRARY']}",
            f"SQ_STACK_RAISE={int(sig)} {when} {change}", f"ASAN_OPTIONS={asan}",
            *under_test().command]


@pytest.mark.parametrize("sig, when, change", INSTANTS)
def test_a_signal_inside_the_change_of_settings_leaves_the_terminal_as_it_was(
        shared_shell, sig, when, change):
    """An ending signal ends the program with the terminal's own settings
    back; a stop stops it with them back, and after fg the pause goes on as
    if nothing had come: it takes raw mode and waits for its key, or, had
    the key come, ends."""
    shell = shared_shell
    before = shell.settings()
    shell.run(preloaded(sig, when, change))
    shell.type_line("0")
    if change == "cooked":
        shell.wait_for("raw mode at the pause", lambda: is_raw(shell.settings()))
        shell.type("x")
    if sig == signal.SIGTERM:
        shell.wait_for_end()
        assert shell.settings() == before, "the settings before and after"
        assert shell.status() == 128 + sig, "the program died of the signal"
        return
    shell.wait_for("the program stopped", lambda: process_state(shell.pid) == "T")
    assert shell.settings() == before, "the settings before and while stopped"
    shell.type_line("fg")
    if change == "raw":
        shell.wait_for("raw mode after fg", lambda: is_raw(shell.settings()))
        shell.type("x")
    shell.wait_for_end()
    assert shell.settings() == before, "the settings before and after"
    assert shell.status() == 0, "exit status"
