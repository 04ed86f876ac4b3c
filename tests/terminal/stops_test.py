"""The pause at a terminal when its job is stopped or sent to the
background. The program runs as a job of an interactive dash on a
terminal of the test's own (terminal.Shell), which puts back no terminal
settings of its own: each stop must leave the terminal as it was before the
program, and each `fg` bring the pause's raw mode back, and its line,
however often; a stop meant for a job in the background stops nothing in
the foreground; a job in the background leaves the settings to the shell,
also those the shell set meanwhile; and a pause that cannot read the
terminal must leave what is typed there to whoever can. Where the output is compared, it goes to files
(out, err), and the terminal shows only what is typed and the shell's own
lines."""

import errno
import os
import signal
import termios

import pytest

from sq_stack_testing.pause import (fg, quit_to_the_pause, stopped, the_key_ends_the_pause,
                                    the_pause_holds, the_settings_are_as_they_were)
from sq_stack_testing.program import check_output, under_test
from sq_stack_testing.steps import quit_step, session
from sq_stack_testing.terminal import SHELL_PROMPT
from sq_stack_testing.texts import PAUSE, error_line

# What the job's failed read at the menu writes on its error stream.
READ_ERROR = error_line("read error", errno.EIO)

# The signals that stop the program, each followed by fg: the second and
# third stop must behave as the first.
STOPS = [pytest.param(stops, id=", ".join(sig.name for sig in stops)) for stops in [
    [signal.SIGTSTP, signal.SIGTSTP, signal.SIGTSTP],
]]


@pytest.mark.parametrize("stops", STOPS)
def test_a_stop_restores_the_terminal_and_fg_brings_the_pause_back(shell, stops):
    run = shell.start(under_test().command)
    quit_to_the_pause(run)
    for sig in stops:
        stopped(run, sig)
        the_settings_are_as_they_were(run, f"while stopped by {sig.name}")
        fg(run)
        the_pause_holds(run, f"after {sig.name}")
    the_key_ends_the_pause(run)


# The stops that the terminal sends a job in its background that reads it
# or changes its settings, sent to the pause in the foreground.
BACKGROUND_STOPS = [pytest.param(sig, id=sig.name) for sig in [signal.SIGTTIN, signal.SIGTTOU]]


@pytest.mark.parametrize("sig", BACKGROUND_STOPS)
def test_a_stop_meant_for_the_background_stops_nothing_in_the_foreground(shell, sig):
    run = shell.start(under_test().command)
    quit_to_the_pause(run)
    run.signal(sig)
    the_pause_holds(run, f"after {sig.name} in the foreground")
    the_key_ends_the_pause(run)


def test_a_stop_meant_for_the_background_stops_the_job_there(shell):
    """Continued in the background (bg), the pause looks a while whether fg
    brings it back, before its terminal stops it (SIGTTOU, "tty output");
    a SIGTTIN meanwhile stops it there, as the shell tells ("tty input"),
    the shell's settings left alone, and fg brings it back."""
    run = shell.start(under_test().command)
    quit_to_the_pause(run)
    stopped(run)
    shell.at_its_prompt()
    shell.type_line("bg")
    shell.wait_for("the job running in the background", lambda: run.state() == "S")
    stopped(run, signal.SIGTTIN)
    the_settings_are_as_they_were(run, "stopped by SIGTTIN in the background")
    shell.command("jobs")
    assert any("Stopped (tty input)" in line for line in shell.shown()), \
        f"stopped by SIGTTIN, as the shell tells: {shell.shown()[-3:]!r}"
    fg(run)
    the_key_ends_the_pause(run)


# The stops after which fg brings the pause back, each as often as it is
# repeated: the one the pause catches, and the one no program can.
RETURNS = [pytest.param(sig, times, id=f"{sig.name} x{times}")
           for sig, times in [(signal.SIGTSTP, 1), (signal.SIGTSTP, 2), (signal.SIGSTOP, 1)]]


@pytest.mark.parametrize("sig, times", RETURNS)
def test_fg_after_a_stop_shows_the_pause_s_line_again_below_the_shell_s_lines(shell, sig,
                                                                               times):
    """Brought back, the pause says again what it waits for, on a line of
    its own below what the shell wrote at the stop and at fg: once for each
    return."""
    run = shell.start(under_test().command)
    quit_to_the_pause(run)
    for _ in range(times):
        stopped(run, sig)
        shell.at_its_prompt()
        fg(run)
    shell.wait_for("the pause's line again", lambda: shell.lines()[-1] == PAUSE,
                   seen=lambda: f"; the screen ends: {shell.lines()[-4:]!r}")
    # dash writes its word of the stop on the pause's line, and at fg the
    # job's command on a line of its own.
    lines = shell.shown()
    shown = [line for line in lines if line.startswith(PAUSE)]
    assert len(shown) == 1 + times, f"the pause's line once, and again at each fg: {lines!r}"
    assert lines[-2] == "sh job.sh", f"the line below the shell's fg: {lines[-4:]!r}"
    the_key_ends_the_pause(run)


# Each case: what is typed right after the shell line that starts the job
# in the background while the shell's own `read` takes a line, what once
# the job has started, and what after its end; the line the `read` must get
# is "hello world". The job has SIGTTIN and SIGTTOU ignored: its read at the
# menu fails, and nothing can stop it in the background, so its pause does
# not wait for a key.
TYPED_FOR_THE_SHELL = [
    pytest.param("", "hello", " world\r", id="the pause takes what is typed ahead as its key"),
    pytest.param("hellp", "", "\x7fo world\r",
                 id="the pause takes raw mode under the line being typed, and BackSpace "
                    "no longer edits it"),
]


@pytest.mark.parametrize("with_the_line, once_started, after", TYPED_FOR_THE_SHELL)
def test_a_job_in_the_background_leaves_what_is_typed_to_the_shell(shell, with_the_line,
                                                                    once_started, after):
    run = shell.start(under_test().command, line="(sleep 1; exec {job}) & read x",
                      typed=with_the_line, ignore=[signal.SIGTTIN, signal.SIGTTOU],
                      output=shell.folder)
    shell.type(once_started)
    run.wait_for_end()
    the_settings_are_as_they_were(run, "after the job in the background")
    shell.type(after)
    check_what_the_shell_read(shell)


def check_what_the_shell_read(shell):
    """Have the shell show what its `read x` took, and fail unless that is
    the line "hello world" typed for it."""
    shell.type_line('echo "x=[$x]"')
    wait_for_the_shells_answer(shell)


def wait_for_the_shells_answer(shell):
    """Wait until the shell has shown its variable x, and fail unless it
    holds the line "hello world" typed for it."""
    shell.wait_for("the shell's answer",
                   lambda: any(line.startswith("x=[") for line in shell.shown()))
    assert "x=[hello world]" in shell.shown(), "the line typed for the shell"


def stop_at_the_pause(run):
    """Answer 0, wait for the pause's raw mode, then stop the job with
    SIGTSTP and wait for the shell's prompt."""
    shell = run.terminal
    quit_to_the_pause(run)
    shell.forget()
    stopped(run)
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
    wait for the foreground stops it again (SIGTTOU) without touching them;
    fg brings the pause and its raw mode back, and its end gives back the
    settings it found there, the shell's."""
    run = shell.start(under_test().command, output=shell.folder)
    stop_at_the_pause(run)
    the_settings_are_as_they_were(run, "while stopped")
    shell.command("stty -echo; bg")
    shell.wait_for("stopped again, waiting for fg in the background",
                   lambda: run.state() == "T")
    the_settings_are_as_they_were(run, "with the job in the background",
                                  without_echo(run.start_settings))
    fg(run)
    the_key_ends_the_pause(run, settings=without_echo(run.start_settings))
    check_output(under_test(), session(quit_step()), read_file(shell, "out"))


def test_a_pause_that_starts_in_the_background_waits_for_fg(shell):
    """A job started in the background with SIGTTIN ignored: its read at the
    menu fails, so its input ends there; its pause's wait for the foreground
    stops it (SIGTTOU) without touching the terminal, and it takes raw mode
    once brought to the foreground."""
    run = shell.start(under_test().command, line="{job} &", ignore=[signal.SIGTTIN],
                      output=shell.folder)
    shell.wait_for("stopped by SIGTTOU at the pause", lambda: run.state() == "T")
    the_settings_are_as_they_were(run, "with the job in the background")
    fg(run)
    the_key_ends_the_pause(run, status=1)  # 1: the read at the menu failed
    check_output(under_test(), session(quit_step()), read_file(shell, "out"))
    assert READ_ERROR.encode() == read_file(shell, "err")


def test_settings_changed_while_the_pause_is_stopped_are_the_ones_it_gives_back(shell):
    """A stop at the pause, then the shell changes the terminal's settings
    (dash puts back none of the job's at fg): after fg the pause takes raw
    mode from those, and its key gives them back, not the older ones."""
    run = shell.start(under_test().command, output=shell.folder)
    stop_at_the_pause(run)
    shell.command("stty -ixon intr ^X")
    changed = shell.settings()
    assert changed != run.start_settings, "stty changed the settings"
    fg(run)
    the_key_ends_the_pause(run, settings=changed)


# Each case: the shell line that starts the job in the background, and how
# it starts; nothing can stop it until it is brought back, which no one can.
BACKGROUND_JOBS_NEVER_BROUGHT_BACK = [
    pytest.param("({job}; echo $? > status) &", {"ignore": [signal.SIGTTIN, signal.SIGTTOU]},
                 id="SIGTTIN and SIGTTOU ignored"),
    pytest.param("({job}; echo $? > status) &", {"block": [signal.SIGTTIN, signal.SIGTTOU]},
                 id="SIGTTIN and SIGTTOU blocked, taken for stops that stop it"),
    pytest.param("dash -c 'set -m; ({job}; echo $? > status) &'", {},
                 id="orphaned, its parent gone, so that no shell of its session can bring it back"),
]


@pytest.mark.parametrize("line, options", BACKGROUND_JOBS_NEVER_BROUGHT_BACK)
def test_a_background_job_never_brought_back_leaves_the_terminal_alone(shell, line, options):
    """A job started in the background that no stop can wait in until fg:
    its read at the menu fails, so its input ends there, and its pause must
    neither wait nor take raw mode from under the shell (the terminal would
    let a job that SIGTTOU cannot stop do so, and refuses an orphaned one)."""
    run = shell.start(under_test().command, line=line, output=shell.folder, **options)
    shell.wait_for("the job's end", lambda: os.path.exists(shell.path("status"))
                   and read_file(shell, "status"))
    assert b"1\n" == read_file(shell, "status"), "exit status: the read at the menu failed"
    the_settings_are_as_they_were(run, "after the job in the background")
    check_output(under_test(), session(quit_step()), read_file(shell, "out"))
    assert READ_ERROR.encode() == read_file(shell, "err")


def test_a_pause_sent_to_the_background_leaves_what_is_typed_to_the_shell(shell):
    """SIGTTIN and SIGTTOU ignored: a stop at the pause, then bg. Nothing
    can stop the job in the background until fg, so its pause does not wait
    there: it ends without a key, and reads nothing, and what is typed for
    the shell's own `read` meanwhile must reach it whole."""
    shell.command("trap '' TTIN TTOU")
    run = shell.start(under_test().command, output=shell.folder)
    stop_at_the_pause(run)
    # The shell's own settings for what comes next, which the job must leave
    # alone; the line is typed before the job goes on, and read by the
    # shell a second after.
    shell.type('stty -echo; bg; sleep 1; read x; echo "x=[$x]"\rhello world\r')
    wait_for_the_shells_answer(shell)
    run.wait_for_end()
    the_settings_are_as_they_were(run, "after the job, as the shell set them",
                                  without_echo(run.start_settings))
    assert b"" == read_file(shell, "err"), "the error stream"
