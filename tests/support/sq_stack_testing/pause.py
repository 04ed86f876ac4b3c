"""The steps of the program's pause at a terminal, one function each, on a
terminal.Run of the program under test (on a terminal, beside it, or a
shell's job):

    quit_to_the_pause(run)        answer 0; the pause has taken raw mode
    raw_mode_taken(run, when)     the pause has taken raw mode and waits in
                                  its read (after a start, a cont, an fg)
    the_pause_holds(run)          a while later it still waits, in raw mode
    stopped(run, sig)             'sig' sent (or raised by the program
                                  itself: None); the program is stopped
    continued(run)                SIGCONT sent; the pause waits again
    fg(run)                       `fg` at its shell; the pause waits again
    the_key_ends_the_pause(run)   a key ends the run with its status, and
                                  the terminal's settings are as at the start
                                  (or as the pause found them when continued)
    hung_up_while_stopped(run)    stopped, the terminal hung up, continued"""

import signal
import time

from sq_stack_testing.terminal import ENTER, is_raw

# How long a pause must still be waiting before a test calls it waiting.
PAUSE_HOLDS = 1.0
# The states of a program that waits: asleep, or awake for a moment to look
# whether it is still in the foreground.
WAITING = ("S", "R")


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
    term.wait_for(f"the program asleep {when}", lambda: run.state() == "S")
    assert is_raw(term.settings()), f"the pause keeps raw mode {when}"


def the_pause_holds(run, when=""):
    """Fail unless the pause still waits for its key, asleep, with the
    terminal in raw mode, a while later."""
    time.sleep(PAUSE_HOLDS)
    assert run.state() in WAITING, f"the pause waits for its key {when}"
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
    ended = run.wait_for_end()
    assert (settings or run.start_settings) == run.terminal.settings(), \
        "the terminal's settings before and after"
    if run.process is None:
        assert status == run.terminal.status(), "exit status"
        return None
    assert status == ended, "exit status"
    return run.finished() if run.process.stdout is not None or run.output else None


def hung_up_while_stopped(run):
    """Stop the program (SIGSTOP), hang the terminal up, and continue it:
    whatever read it makes next starts on a hung-up terminal."""
    stopped(run, signal.SIGSTOP)
    run.terminal.hang_up()
    run.signal(signal.SIGCONT)
