"""The pause's job stopped, continued and brought back under each of the
shells people use (terminal.SHELLS): each puts the terminal's settings
back in a way of its own when its job stops and at fg (dash none, bash its
own, ksh93 and fish those it kept for the job, busybox's line editor takes
whatever it finds for its own), and the pause must leave every one of them
as it was, and wait for its key in raw mode whatever the shell put back.
The settings compared are those the shell's commands run in (`stty -g`
run by the shell) and those of its prompt, where its line editor reads."""

import os
import signal

import pytest

from sq_stack_testing.modes import check_settings
from sq_stack_testing.pause import continued, fg, quit_to_the_pause, raw_mode_taken, stopped
from sq_stack_testing.preload import NOTHING_PRELOADED
from sq_stack_testing.program import under_test, wait_for
from sq_stack_testing.terminal import ENTER, SHELLS
from sq_stack_testing.texts import PAUSE

pytestmark = pytest.mark.linux


class ShellSettings:
    """The settings of a shell's terminal: at its prompt, and in the
    commands it runs, as `stty -g` shows them there."""

    def __init__(self, shell, name):
        """Read them now, at the shell's prompt; `stty -g` writes the file
        'name' in the shell's folder."""
        self.at_the_prompt = shell.at_its_prompt()
        shell.command(f"stty -g > {name}")
        with open(shell.path(name)) as f:
            self.for_commands = from_stty(f.read(), self.at_the_prompt)

    def check(self, later, when, prompt=True):
        """Fail unless 'later' (ShellSettings) are these, 'when'; without
        'prompt', those the commands run in alone."""
        check_settings(self.for_commands, later.for_commands,
                       f"the settings the shell's commands run in (stty -g) {when}")
        if prompt:
            check_settings(self.at_the_prompt, later.at_the_prompt,
                           f"the settings at the shell's prompt {when}")


def from_stty(saved, other):
    """The settings that GNU stty -g printed as 'saved' (the four flags and
    the control characters, in hex), in termios.tcgetattr's form, with the
    speeds of the settings 'other', which stty -g leaves out."""
    iflag, oflag, cflag, lflag, *characters = (int(word, 16) for word in saved.split(":"))
    return [iflag, oflag, cflag, lflag, other[4], other[5], characters]


# The shells whose line editor is off for good once a job has been stopped
# by SIGSTOP in raw mode and brought back: ksh93 keeps the job's settings at
# the stop, puts them back at fg and takes them, without echo, for the
# terminal's from then on; it reads its lines in the settings its commands
# run in. So it does after any raw-mode program, a plain key reader too.
EDITOR_OFF_AFTER_SIGSTOP = {"ksh93"}


def job_at_the_pause(shell):
    """The shell's settings before the program starts as its job, and the
    run, once its pause has taken raw mode."""
    before = ShellSettings(shell, "before")
    run = shell.start(under_test().command)
    quit_to_the_pause(run)
    return before, run


def one_key_ends_it(shell, run, before, prompt=True):
    """The pause waits in raw mode: one key ends the run, with status 0, and
    leaves the shell's settings as 'before' ('prompt': ShellSettings.check)."""
    raw_mode_taken(run, "after fg")
    shell.type("x")
    run.wait_for_end()
    shell.at_its_prompt()
    assert shell.status() == 0, f"exit status; the screen ends: {shell.lines()[-6:]!r}"
    before.check(ShellSettings(shell, "after"), "after the key", prompt)


def said_stopped(shell):
    """Whether the shell has said since its screen was forgotten that its
    job stopped."""
    return any(word in line.lower() for line in shell.lines()[1:]
               for word in ("stopped", "suspended"))


def the_shell_has_seen_it_stopped(shell):
    """Wait until the shell's `jobs` shows its job stopped, asking again
    meanwhile: a shell that is told of the stop later takes fg for a job
    that has none to bring back (tcsh: "No current job")."""
    shell.forget()

    def seen():
        return any(word in line.lower() for line in shell.lines()
                   for word in ("stopped", "suspended"))

    def ask():
        shell.type_line("jobs")
        shell.pump(0.1)
    wait_for("the shell told of its job's stop", seen, meanwhile=ask,
             seen=lambda: f"; the screen ends: {shell.lines()[-5:]!r}")
    shell.at_its_prompt()


# The two ways a job stops at the pause: SIGSTOP, which the pause cannot
# catch, so that the shell takes its terminal back in the pause's raw mode,
# and SIGTSTP, which it gives the settings back for.
STOPS = [pytest.param(sig, id=sig.name) for sig in [signal.SIGSTOP, signal.SIGTSTP]]


@pytest.mark.parametrize("stop", STOPS)
def test_a_continue_without_fg_then_fg_and_the_key_leave_the_shell_as_it_was(any_shell, stop):
    """A stop at the pause, a continue (kill -CONT) once the shell has its
    terminal back, so that the pause goes on in the background and waits for
    fg there; then fg and a key."""
    shell = any_shell
    before, run = job_at_the_pause(shell)
    stopped(run, stop)
    shell.at_its_prompt()
    run.signal(signal.SIGCONT)
    shell.wait_for("the job stopped again, waiting for fg", lambda: run.state() == "T")
    fg(run)
    one_key_ends_it(shell, run, before,
                    prompt=stop != signal.SIGSTOP or shell.name not in EDITOR_OFF_AFTER_SIGSTOP)


def test_after_sigstop_fg_brings_the_pause_back_in_raw_mode(any_shell):
    """SIGSTOP at the pause, then fg: whatever settings the shell puts back
    (its own, or those it kept for the job), the pause waits for one key
    without Enter and without echo."""
    shell = any_shell
    before, run = job_at_the_pause(shell)
    stopped(run, signal.SIGSTOP)
    shell.at_its_prompt()
    fg(run)
    one_key_ends_it(shell, run, before, prompt=shell.name not in EDITOR_OFF_AFTER_SIGSTOP)


def test_bg_at_the_pause_then_fg_leaves_the_shell_as_it_was(any_shell):
    """A stop at the pause, then bg: the job's wait for the foreground stops
    it again (SIGTTOU), and fg brings the pause back."""
    shell = any_shell
    before, run = job_at_the_pause(shell)
    stopped(run)
    shell.at_its_prompt()
    shell.type_line("bg")
    shell.wait_for("the job stopped again, waiting for fg", lambda: run.state() == "T")
    the_shell_has_seen_it_stopped(shell)
    fg(run)
    one_key_ends_it(shell, run, before)


# Under busybox alone, whose line editor takes the settings it finds at its
# prompt for its own: under the other shells the pause passes this without
# its mark (dash's case is foreground_test's).
@pytest.mark.parametrize("held_any_shell", ["busybox"], indirect=True)
def test_a_continue_before_the_shell_takes_the_terminal_back_then_fg_and_the_key_leave_it(
        held_any_shell):
    """A stop at the pause, and a continue (kill -CONT) that lands after the
    shell has seen the stop but before it takes its terminal back, as on a
    busy machine: the pause takes raw mode again in the foreground, which
    the shell then takes from it, and whose settings a line editor may take
    for its own (busybox's does) until the job's end. fg and the key must
    leave the shell as it was."""
    shell = held_any_shell
    before = ShellSettings(shell, "before")
    run = shell.start(under_test().command, env=NOTHING_PRELOADED)
    quit_to_the_pause(run)
    open(shell.path("hold"), "w").close()
    stopped(run)
    shell.wait_for("the shell held before it takes its terminal back",
                   lambda: os.path.exists(shell.path("held")))
    continued(run)
    open(shell.path("go"), "w").close()
    shell.wait_for("the job stopped again, waiting for fg", lambda: run.state() == "T")
    shell.at_its_prompt()
    fg(run)
    one_key_ends_it(shell, run, before)


@pytest.mark.parametrize("any_shell", ["bash", "zsh"], indirect=True)
def test_fg_after_a_stop_shows_the_pause_s_line_again_below_the_shell_s(any_shell):
    """Brought back by fg, the pause says again what it waits for, on the
    last line, below the shell's own; one key then ends it."""
    shell = any_shell
    before, run = job_at_the_pause(shell)
    stopped(run)
    shell.at_its_prompt()
    shell.forget()
    fg(run)
    shell.wait_for("the pause's line again", lambda: shell.lines()[-1:] == [PAUSE],
                   seen=lambda: f"; the screen ends: {shell.lines()[-4:]!r}")
    assert any("fg" in line for line in shell.lines()[:-1]), \
        f"the shell's fg above it: {shell.lines()!r}"
    one_key_ends_it(shell, run, before)


# How many times bg and fg are typed at once, on one line: a pause that
# stops itself in the background at once is left stopped in one of the
# first few.
BG_AND_FG_TRIES = 20


@pytest.mark.parametrize("any_shell", ["bash", "zsh", "mksh"], indirect=True)
def test_bg_and_fg_typed_at_once_never_leave_the_job_stopped(any_shell):
    """A stop at the pause, then bg and fg typed together (`bg; fg`): bg
    continues the job in the background, and fg gives it the terminal,
    with no continue where the shell takes the job for running (bash, after
    bg). A job that had its terminal stop it before fg would never run
    again: the pause must be waiting, not stopped, once fg is done."""
    shell = any_shell
    before, run = job_at_the_pause(shell)
    for attempt in range(1, BG_AND_FG_TRIES + 1):
        stopped(run)
        shell.at_its_prompt()
        shell.forget()
        shell.type("bg; fg" + ENTER)
        # Until fg has given the job the terminal, the shell's line editor
        # may hold raw mode of its own.
        shell.wait_for(f"the job in the foreground, or the shell's word of its stop (try {attempt})",
                       lambda: shell.foreground() == run.pid or said_stopped(shell))
        assert not said_stopped(shell), \
            f"the job stopped in the background, and fg left it so (try {attempt})"
        raw_mode_taken(run, f"after bg; fg (try {attempt})")
    one_key_ends_it(shell, run, before)


# The shells with a line editor of their own, which reads the prompt in
# settings of its own: all but dash, at whose prompt the terminal keeps
# what the job left (foreground_test's case).
LINE_EDITORS = [name for name in SHELLS if name != "dash"]


@pytest.mark.parametrize("any_shell", LINE_EDITORS, indirect=True)
@pytest.mark.parametrize("stop", STOPS)
def test_a_continue_in_the_background_leaves_the_shell_s_prompt_as_it_keeps_it(any_shell, stop):
    """A stop at the pause and a continue (kill -CONT) once the shell is at
    its prompt: the pause waits for fg in the background and leaves the
    settings the shell's line editor reads its prompt in, even where they
    are raw mode like the pause's own (busybox's): only settings that bear
    the pause's mark are its to give back there."""
    shell = any_shell
    before, run = job_at_the_pause(shell)
    stopped(run, stop)
    at_the_prompt = shell.at_its_prompt()
    run.signal(signal.SIGCONT)
    shell.wait_for("the job stopped again, waiting for fg", lambda: run.state() == "T")
    check_settings(at_the_prompt, shell.settings(),
                   "the settings at the shell's prompt, the job waiting for fg")
    fg(run)
    one_key_ends_it(shell, run, before,
                    prompt=stop != signal.SIGSTOP or shell.name not in EDITOR_OFF_AFTER_SIGSTOP)
