"""The pause when another process moves the terminal's foreground while the
pause holds raw mode, or at an instant of the pause's own that decides what
the terminal gets. No signal tells a program that it has left the
foreground: the pause must notice, give the settings back while they are
still its own raw ones, leave what is typed to whoever has the terminal,
and wait to be brought back. The program runs as a job of an
interactive dash on a terminal of the test's own (terminal.Shell), which
puts back no terminal settings of its own; a library preloaded into the
shell holds it at the instant it takes its terminal back, and one preloaded
into the program raises a signal inside one of its calls
(raise_in_call.cpp)."""

import os
import signal
import time

import pytest

from sq_stack_testing.modes import differences
from sq_stack_testing.pause import (continued, fg, quit_to_the_pause, stopped,
                                    the_key_ends_the_pause, the_pause_holds,
                                    the_settings_are_as_they_were)
from sq_stack_testing.preload import NOTHING_PRELOADED, raising
from sq_stack_testing.program import under_test
from sq_stack_testing.terminal import SHELL_PROMPT

pytestmark = pytest.mark.linux


def touch(shell, name):
    """Create the empty file 'name' in the shell's folder."""
    open(shell.path(name), "w").close()


def stopped_by_its_terminal(run, settings):
    """Wait until the job in the background has given the terminal
    'settings' and its terminal has stopped it, as a job that wants its
    terminal back; fail unless it is stopped with those settings."""
    shell = run.terminal
    shell.wait_for("the settings given back", lambda: shell.settings() == settings,
                   seen=lambda: "; " + "; ".join(differences(settings, shell.settings())))
    shell.wait_for("the job stopped, waiting for fg", lambda: run.state() == "T")
    the_settings_are_as_they_were(run, "while the job waits for fg", settings)


# How long after the continue the shell takes its terminal back, in
# seconds: at once, or as late as a shell on a busy machine may, well
# inside the pause's looks after a continue.
TAKEN_BACK_AFTER = [pytest.param(0, id="at once"), pytest.param(2, id="2 s later")]


@pytest.mark.parametrize("after", TAKEN_BACK_AFTER)
def test_a_job_continued_before_its_shell_takes_the_terminal_back_gives_it_back(held_shell,
                                                                                  after):
    """A stop at the pause, and a continue (kill -CONT, not fg) that lands
    after the shell has seen the stop but before it takes its terminal back:
    the pause takes raw mode again in the foreground, which the shell then
    takes from it. The pause must give the shell its settings back, leave the
    shell's next line to the shell, and wait for fg."""
    shell = held_shell
    run = shell.start(under_test().command, env=NOTHING_PRELOADED)
    quit_to_the_pause(run)
    touch(shell, "hold")
    stopped(run)
    shell.wait_for("the shell held before it takes its terminal back",
                   lambda: os.path.exists(shell.path("held")))
    continued(run)
    time.sleep(after)
    touch(shell, "go")
    stopped_by_its_terminal(run, run.start_settings)
    shell.command("echo typed for the shell")
    assert "typed for the shell" in shell.shown(), "the shell ran its line"
    fg(run)
    the_key_ends_the_pause(run)


# Each case: what becomes of the terminal's settings while the pause is
# stopped by SIGSTOP, which it cannot catch, so that the shell takes the
# terminal from it in raw mode: the settings a job in the background must
# give the terminal once continued, and must find there once brought back.
FOREGROUND_TAKEN_IN_RAW_MODE = [
    pytest.param(None, id="left in the pause's raw mode, which the pause gives back"),
    pytest.param(["icanon", "echo", "-ixon"], id="set by the shell, as bash does, which it keeps"),
]


@pytest.mark.parametrize("stty", FOREGROUND_TAKEN_IN_RAW_MODE)
def test_a_pause_continued_in_the_background_leaves_the_terminal_to_the_shell(shell, stty):
    """SIGSTOP at the pause: the shell takes its terminal back, in raw mode,
    and runs `sleep`, which reads nothing, while a line for the shell is
    typed ahead. The job, continued without fg, finds the line there: it
    must leave it, give back the settings while they are the pause's raw
    ones and keep those the shell set, and wait for fg, which brings the
    pause back on the settings it finds."""
    run = shell.start(under_test().command)
    quit_to_the_pause(run)
    shell.forget()
    stopped(run, signal.SIGSTOP)
    shell.wait_for_prompt(SHELL_PROMPT, 1)
    shell.forget()
    shell.type_line("sleep 2")
    shell.wait_for("sleep in the foreground",
                   lambda: shell.foreground() not in (shell.leader.pid, run.pid))
    shell.type_line("echo typed for the shell")
    if stty:
        shell.stty(*stty)
    settings = shell.settings() if stty else run.start_settings
    run.signal(signal.SIGCONT)
    stopped_by_its_terminal(run, settings)
    shell.wait_for("the shell's line run", lambda: "typed for the shell" in shell.shown())
    fg(run)
    the_key_ends_the_pause(run, settings=settings)


def test_the_flush_after_the_key_leaves_the_shell_s_line_alone(shell):
    """SIGTTOU ignored, so that the terminal would let the job flush its input
    from the background. A stop that comes with the key (raised at the flush
    of what the key leaves pending) and a continue without fg: the job ends
    in the background, and half a line typed at the shell meanwhile must
    still be the shell's."""
    run = shell.start(under_test().command, ignore=[signal.SIGTTOU],
                      env=raising(signal.SIGTSTP, "before", "tcflush"))
    quit_to_the_pause(run)
    shell.forget()
    shell.type("x")
    stopped(run, None)
    shell.wait_for_prompt(SHELL_PROMPT, 1)
    the_settings_are_as_they_were(run, "while stopped")
    shell.type("echo half")
    run.signal(signal.SIGCONT)
    run.wait_for_end()
    shell.type_line(" a line")
    shell.wait_for("the shell's line run", lambda: "half a line" in shell.shown())
    the_settings_are_as_they_were(run, "after the job")


def test_a_job_brought_back_in_the_instant_its_pause_asks_for_the_foreground_waits(shell):
    """A job started in the background with SIGTTIN ignored reaches the
    pause there, and its wait for the foreground stops it (SIGTTOU). After
    bg it asks again, and is stopped in that very instant (SIGTSTP raised
    just before its second ask); fg then brings it back before it asks,
    and its ask returns at once: it must look again, find the foreground,
    and wait for its key."""
    run = shell.start(under_test().command, line="{job} &", ignore=[signal.SIGTTIN],
                      output=shell.folder, env=raising(signal.SIGTSTP, "before", "tcdrain", 2))
    shell.wait_for("stopped by SIGTTOU at the pause", lambda: run.state() == "T")
    shell.command("bg")
    shell.wait_for("stopped again, as it asks for the foreground", lambda: run.state() == "T")
    fg(run)
    the_pause_holds(run, "after fg")
    the_key_ends_the_pause(run, status=1)  # 1: the read at the menu failed

