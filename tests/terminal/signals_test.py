"""The pause at a terminal against the signals that end the program, a
signal ignored on entry, and a paste. The UTF-8 build runs as a job of an
interactive dash on a terminal of the test's own (terminal.Shell): dash puts
back no terminal settings of its own, so what the program leaves is what the
next command gets. The settings are read from the terminal itself, the
signals are sent from outside, and the program's end shows in $?."""

import signal
import time

import pytest

from sq_stack_testing.program import under_test
from sq_stack_testing.terminal import PAUSE_HOLDS, is_raw


def ending_signals():
    """Every signal that a program may catch and whose usual effect is to end
    it, the real-time ones included: the pause catches each."""
    names = ["SIGHUP", "SIGINT", "SIGQUIT", "SIGILL", "SIGTRAP", "SIGABRT", "SIGBUS", "SIGFPE",
             "SIGUSR1", "SIGSEGV", "SIGUSR2", "SIGPIPE", "SIGALRM", "SIGTERM", "SIGSTKFLT",
             "SIGXCPU", "SIGXFSZ", "SIGVTALRM", "SIGPROF", "SIGIO", "SIGPWR", "SIGSYS"]
    named = [getattr(signal, name) for name in names if hasattr(signal, name)]
    return [pytest.param(sig, id=signal_name(sig))
            for sig in named + list(range(signal.SIGRTMIN, signal.SIGRTMAX + 1))]


def signal_name(sig):
    """SIGHUP, ..., and the real-time ones as SIGRTMIN+N."""
    if signal.SIGRTMIN <= sig <= signal.SIGRTMAX:
        return f"SIGRTMIN+{sig - signal.SIGRTMIN}"
    return signal.Signals(sig).name


def at_the_pause(shell, first=None):
    """Read the settings, run the shell command 'first' if given, start the
    program under test and answer 0; return the settings read, from before
    it all, once the pause has the terminal in raw mode."""
    before = shell.settings()
    if first:
        shell.type_line(first)
    shell.run(under_test().command)
    shell.quit_to_the_pause()
    return before


@pytest.mark.parametrize("sig", ending_signals())
def test_an_ending_signal_restores_the_terminal_first(shared_shell, sig):
    shell = shared_shell
    before = at_the_pause(shell)
    shell.signal(sig)
    shell.wait_for_end()
    assert shell.settings() == before, "the settings before and after"
    assert shell.status() == 128 + sig, "the program died of the signal"


@pytest.mark.parametrize("sig", [pytest.param(sig, id=sig.name)
                                 for sig in [signal.SIGHUP, signal.SIGINT]])
def test_a_signal_ignored_on_entry_stays_ignored(shell, sig):
    before = at_the_pause(shell, first=f"trap '' {sig.name.removeprefix('SIG')}")
    shell.signal(sig)
    time.sleep(PAUSE_HOLDS)
    assert shell.running(), "the program goes on waiting"
    assert is_raw(shell.settings()), "the pause keeps the terminal in raw mode"
    shell.end_the_pause(before)


def test_the_rest_of_a_paste_never_reaches_the_shell(shell):
    before = at_the_pause(shell)
    # As much as the pause reads at once, then a command for the shell.
    shell.type("x" * 32 + "echo LEAKED\r")
    shell.wait_for_end()
    assert shell.status() == 0, "exit status"
    assert "LEAKED" not in shell.shown(), "the shell ran the rest of the paste"
    assert shell.settings() == before, "the settings before and after"
