"""The steps of the program's pause at a terminal, one function each, on a
terminal.Run of the program under test (on a terminal, beside it, or a
shell's job):

    quit_to_the_pause(run)        answer 0; the pause has taken raw mode
    raw_mode_taken(run, when)     the pause has taken raw mode and waits in
                                  its read (after a start, a cont, an fg)
    the_pause_holds(run)          a while later it still waits, asleep once
                                  its state settles, in raw mode
    stopped(run, sig)             'sig' sent (or raised by the program
                                  itself: None); the program is stopped
    continued(run)                SIGCONT sent; the pause waits again
    fg(run)                       `fg` at its shell; the pause waits again
    the_key_ends_the_pause(run)   a key ends the run with its status, and
                                  the terminal's settings are as at the start
                                  (or as the pause found them when continued)
    an_ending_signal_gives_them_back(run, sig)
                                  'sig' ends the run, and the terminal's
                                  settings are as at the start
    the_settings_are_as_they_were(run, when)
                                  the terminal's settings are as at the start
                                  (or as given), 'when' (while stopped...)
    hung_up_while_stopped(run)    stopped, the terminal hung up, continued

A failed comparison of settings names the flags and control characters
that differ (modes.check_settings)."""

import signal
import time

from sq_stack_testing.modes import check_settings
from sq_stack_testing.terminal import ENTER, is_raw

# How long a pause must still be waiting before a test calls it waiting.
PAUSE_HOLDS = 1.0
# The state of a program that waits for its key, once it has settled:
# asleep.
ASLEEP = "S"
# The states it may pass through on its way back there, each for a moment:
# awake (after a continue it looks whether it is in the foreground, and on
# a busy machine a process that has woken may wait a while for a
# processor), or in a sleep that no signal breaks (a page of its memory
# brought back in, a write to the terminal ending). One look at the state
# can land on either; it is looked at again until it settles.
PASSING = ("R", "D")


def quit_to_the_pause(run):
    """Answer 0 at the menu; wait until the pause has taken raw mode."""
    run.terminal.type("0" + ENTER)
    raw_mode_taken(run)


def raw_mode_taken(run, when="at the pause"):
    """Wait until the terminal is in raw mode and the program asleep in its
    read, 'when' (at the pause, after fg...); fail at once should the
    program end instead."""
    term = run.terminal
    term.wait_for(f"raw mode {when}", lambda: is_raw(term.settings()) or not run.running())
    assert run.running(), f"the pause waits for its key {when}"
    term.wait_until_asleep(run.pid, f"the program asleep {when}")
    assert is_raw(term.settings()), f"the pause keeps raw mode {when}"


def the_pause_holds(run, when=""):
    """Fail unless the pause still waits for its key a while later, with the
    terminal in raw mode: its state looked at until it settles (PASSING),
    and then asleep. A program stopped or ended fails at once, one that
    never settles (a loop that never sleeps) once the wait's time is up;
    either failure names the states seen."""
    time.sleep(PAUSE_HOLDS)
    seen = []  # each state once, until it changes; None once the program is gone

    def states():
        return " ".join(state or "gone" for state in seen)

    def settled():
        state = run.state()
        if not seen or seen[-1] != state:
            seen.append(state)
        return state not in PASSING

    run.terminal.wait_for(f"the pause settled, waiting for its key {when}", settled,
                          seen=lambda: f"; its states: {states()}")
    assert seen[-1] == ASLEEP, \
        f"the pause waits for its key {when}; its states: {states()}"
    assert is_raw(run.terminal.settings()), f"the pause keeps raw mode {when}"


def stopped(run, sig=signal.SIGTSTP):
    """Send 'sig' (unless None: the program raises it itself) and wait until
    the program is stopped."""
    if sig is not None:
        run.signal(sig)
    by = f" by {signal.Signals(sig).name}" if sig is not None else ""
    run.terminal.wait_for(f"the program stopped{by}", lambda: run.state() == "T")


def continued(run):
    """Send SIGCONT to the stopped program; wait until the pause waits again."""
    run.signal(signal.SIGCONT)
    raw_mode_taken(run, "once continued")


def fg(run):
    """Type `fg` at the stopped job's shell; wait until the pause waits
    again."""
    run.terminal.type("fg" + ENTER)
    raw_mode_taken(run, "after fg")


def the_key_ends_the_pause(run, status=0, key="x", settings=None):
    """Type 'key'; fail unless the run then ends with exit status 'status'
    (a job's as its shell gives it) and the terminal's settings as they
    were at its start, or 'settings' (those the terminal had when the
    stopped pause was continued). Gives the finished run where it has its
    own output (pipes or files), else None."""
    run.terminal.type(key)
    ended = run.wait_for_end(f"the key {key!r} at the pause")
    the_settings_are_as_they_were(run, "after the key", settings)
    if run.process is None:
        assert status == run.terminal.status(), "exit status"
        return None
    assert status == ended, "exit status"
    return run.finished() if run.process.stdout is not None or run.output else None


def an_ending_signal_gives_them_back(run, sig, send=True):
    """Send 'sig' (unless not 'send': the program raises it itself); fail
    unless the run then ends by it (a job's status as its shell gives it,
    128 + sig) with the terminal's settings as at its start."""
    name = signal_name(sig)
    if send:
        run.signal(sig)
    status = run.wait_for_end(f"{name} at the pause")
    the_settings_are_as_they_were(run, f"after {name}")
    if run.process is None:
        assert 128 + sig == run.terminal.status(), f"the program died of {name}"
    else:
        assert -sig == status, f"the program died of {name}"


def signal_name(sig):
    """SIGHUP, ..., and the real-time ones as SIGRTMIN+N."""
    if signal.SIGRTMIN <= sig <= signal.SIGRTMAX:
        return f"SIGRTMIN+{sig - signal.SIGRTMIN}"
    return signal.Signals(sig).name


def the_settings_are_as_they_were(run, when, settings=None):
    """Fail unless the terminal's settings are those it had at the run's
    start, or 'settings', naming each flag and control character that
    differs; 'when' ("after the key", "while stopped"...) says when."""
    check_settings(settings or run.start_settings, run.terminal.settings(),
                   f"the terminal's settings {when}")


def hung_up_while_stopped(run):
    """Stop the program (SIGSTOP), hang the terminal up, and continue it:
    whatever read it makes next starts on a hung-up terminal."""
    stopped(run, signal.SIGSTOP)
    run.terminal.hang_up()
    run.signal(signal.SIGCONT)
