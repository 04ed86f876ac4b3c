"""The pause at a terminal against the signals that end the program, those
that end nothing, a signal ignored or blocked on entry, and a paste. The
program runs as a job of an interactive dash on a terminal of the test's
own (terminal.Shell): dash puts back no terminal settings of its own, so
what the program leaves is what the next command gets. The settings are
read from the terminal itself, the signals are sent from outside, and the
program's end shows in $?."""

import signal

import pytest

from sq_stack_testing.pause import (an_ending_signal_gives_them_back, quit_to_the_pause,
                                    signal_name, the_key_ends_the_pause, the_pause_holds,
                                    the_settings_are_as_they_were)
from sq_stack_testing.program import under_test

# The signals whose usual action does not end a process: it ignores them
# (SIGCHLD, SIGURG, SIGWINCH), is stopped or continued.
NOT_ENDING = {signal.SIGCHLD, signal.SIGURG, signal.SIGWINCH, signal.SIGCONT, signal.SIGSTOP,
              signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU}
# The signals no program can catch.
UNCATCHABLE = {signal.SIGKILL, signal.SIGSTOP}
# The real-time signals below SIGRTMIN, which the C library keeps for itself
# (32 and 33 with glibc) and routes to no handler of the program's.
THE_C_LIBRARYS = set(range(32, signal.SIGRTMIN))


# Every signal the system has that a program may catch and whose usual
# action ends it, the real-time ones included: the pause catches each.
ENDING_SIGNALS = [pytest.param(sig, id=signal_name(sig)) for sig in sorted(
    signal.valid_signals() - NOT_ENDING - UNCATCHABLE - THE_C_LIBRARYS)]


def job_at_the_pause(shell, **options):
    """Start the program under test as the shell's job, with 'options'
    (Shell.start's), and answer 0; give the run once the pause has taken
    raw mode."""
    run = shell.start(under_test().command, **options)
    quit_to_the_pause(run)
    return run


@pytest.mark.parametrize("sig", ENDING_SIGNALS)
def test_an_ending_signal_restores_the_terminal_first(shared_shell, sig):
    shell = shared_shell
    an_ending_signal_gives_them_back(job_at_the_pause(shell), sig)


# Each case: a signal that would end the pause, and how the program starts
# with it: ignored (as under nohup) or blocked by its parent.
KEPT_ON_ENTRY = [pytest.param(sig, how, id=f"{sig.name} {how}")
                 for sig, how in [(signal.SIGHUP, "ignore"), (signal.SIGINT, "ignore"),
                                  (signal.SIGTERM, "block"), (signal.SIGHUP, "block")]]


@pytest.mark.parametrize("sig, how", KEPT_ON_ENTRY)
def test_a_signal_ignored_or_blocked_on_entry_stays_so(shell, sig, how):
    run = job_at_the_pause(shell, **{how: [sig]})
    run.signal(sig)
    the_pause_holds(run, f"after {sig.name}")
    the_key_ends_the_pause(run)


# The signals whose usual action is to do nothing, and the continue: each
# leaves the pause waiting for its key.
LEFT_WAITING = [pytest.param(sig, id=sig.name)
                for sig in [signal.SIGCHLD, signal.SIGURG, signal.SIGWINCH, signal.SIGCONT]]


@pytest.mark.parametrize("sig", LEFT_WAITING)
def test_a_signal_that_ends_nothing_leaves_the_pause_waiting(shared_shell, sig):
    run = job_at_the_pause(shared_shell)
    run.signal(sig)
    the_pause_holds(run, f"after {sig.name}")
    the_key_ends_the_pause(run)


# Each case: a paste, the pause's key first, as it reaches the terminal in
# one piece: as much as the pause reads at once, then a command for the
# shell; and several KB of commands, far more than one read takes.
PASTES = [
    pytest.param("x" * 32 + "echo LEAKED\r", id="a read's worth, then a line"),
    pytest.param("x" + "echo LEAKED\r" * 250, id="3 KB of lines"),
]


@pytest.mark.parametrize("paste", PASTES)
def test_the_rest_of_a_paste_that_has_arrived_with_the_key_never_reaches_the_shell(shell, paste):
    run = job_at_the_pause(shell)
    shell.type(paste)
    run.wait_for_end()
    assert shell.status() == 0, "exit status"
    assert "LEAKED" not in shell.shown(), "the shell ran the rest of the paste"
    the_settings_are_as_they_were(run, "after the paste")
