"""The pause at a real terminal against signals and a paste. The UTF-8 build
runs as a job of an interactive dash in a tmux pane (terminal.Shell): dash
puts back no terminal settings of its own, so what the program leaves is
what the next command gets. The settings are read from outside the pane
(stty -a -F), the signals are sent from outside too, and the program's end
shows in $?."""

import os
import signal
import time

import pytest

from sq_stack_testing.program import under_test
from sq_stack_testing.settings import skip_unless
from sq_stack_testing.terminal import PAUSE_HOLDS, SHELL_PROMPT, Shell, is_raw, process_state, \
    wait_for

# Signals whose usual effect is to end the program.
ENDING_SIGNALS = [signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGALRM,
                  signal.SIGUSR1, signal.SIGUSR2]


@pytest.fixture
def shell():
    """A pane with an interactive dash, gone at the test's end. Skips without
    tmux or dash (fails in CI)."""
    skip_unless("tmux")
    skip_unless("dash")
    with Shell() as shell:
        yield shell


def at_the_pause(shell, first=None):
    """Read `stty -a`, run the shell command 'first' if given, start the
    program and answer 0; return the settings read, from before it all."""
    before = shell.stty()
    if first:
        shell.type_line(first)
    shell.run_program(under_test())
    shell.quit_to_the_pause()
    return before


@pytest.mark.parametrize("sig", ENDING_SIGNALS, ids=lambda sig: sig.name)
def test_an_ending_signal_restores_the_terminal_first(shell, sig):
    before = at_the_pause(shell)
    os.kill(shell.pid, sig)
    shell.wait_for_end()
    assert shell.stty() == before, "stty -a before and after"
    assert shell.status() == 128 + sig, "the program died of the signal"


def test_a_stop_restores_the_terminal_and_fg_brings_the_pause_back(shell):
    before = at_the_pause(shell)
    os.kill(shell.pid, signal.SIGTSTP)
    wait_for("the program stopped", lambda: process_state(shell.pid) == "T")
    assert shell.stty() == before, "stty -a before and while stopped"
    shell.type_line("fg")
    wait_for("raw mode after fg", lambda: is_raw(shell.stty()))
    time.sleep(PAUSE_HOLDS)
    assert shell.running(), "the pause waits for a key again"
    shell.type("x")
    shell.wait_for_end()
    assert shell.stty() == before, "stty -a before and after"
    assert shell.status() == 0, "exit status"


@pytest.mark.parametrize("sig", [signal.SIGHUP, signal.SIGINT], ids=lambda sig: sig.name)
def test_a_signal_ignored_on_entry_stays_ignored(shell, sig):
    before = at_the_pause(shell, first=f"trap '' {sig.name.removeprefix('SIG')}")
    os.kill(shell.pid, sig)
    time.sleep(PAUSE_HOLDS)
    assert shell.running(), "the program goes on waiting"
    assert is_raw(shell.stty()), "the pause keeps the terminal in raw mode"
    shell.type("x")
    shell.wait_for_end()
    assert shell.stty() == before, "stty -a before and after"
    assert shell.status() == 0, "exit status"


def test_the_rest_of_a_paste_never_reaches_the_shell(shell):
    before = at_the_pause(shell)
    # As much as the pause reads at once, then a command for the shell.
    shell.paste("x" * 32 + "echo LEAKED\n")
    shell.wait_for_end()
    assert shell.status() == 0, "exit status"
    shown = [line.removeprefix(SHELL_PROMPT) for line in shell.lines()]
    assert "LEAKED" not in shown, "the shell ran the rest of the paste"
    assert shell.stty() == before, "stty -a before and after"
