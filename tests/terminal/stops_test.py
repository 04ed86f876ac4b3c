"""The pause at a terminal when its job is stopped or sent to the
background. The UTF-8 build runs as a job of an interactive dash on a
terminal of the test's own (terminal.Shell), which puts back no terminal
settings of its own: each stop must leave the terminal as it was before the
program, and each `fg` bring the pause's raw mode back, however often; and a
pause that cannot read the terminal must leave what is typed there to
whoever can."""

import signal
import time

import pytest

from sq_stack_testing.program import process_state, under_test
from sq_stack_testing.terminal import PAUSE_HOLDS, SHELL_PROMPT, is_raw

# The signals that stop the program, each followed by fg: the second and
# third stop must behave as the first.
STOPS = [pytest.param(stops, id=", ".join(sig.name for sig in stops)) for stops in [
    [signal.SIGTSTP, signal.SIGTSTP, signal.SIGTSTP],
    [signal.SIGTTIN],
    [signal.SIGTTOU],
    [signal.SIGTTOU, signal.SIGTTIN, signal.SIGTSTP],
]]


@pytest.mark.parametrize("stops", STOPS)
def test_a_stop_restores_the_terminal_and_fg_brings_the_pause_back(shell, stops):
    before = shell.settings()
    shell.run(under_test().command)
    shell.quit_to_the_pause()
    for sig in stops:
        shell.signal(sig)
        shell.wait_for(f"the program stopped by {sig.name}",
                       lambda: process_state(shell.pid) == "T")
        assert shell.settings() == before, f"the settings before and while stopped by {sig.name}"
        shell.type_line("fg")
        shell.wait_for(f"raw mode after fg from {sig.name}", lambda: is_raw(shell.settings()))
        time.sleep(PAUSE_HOLDS)
        assert shell.running(), f"the pause waits for a key again after {sig.name}"
    shell.type("x")
    shell.wait_for_end()
    assert shell.settings() == before, "the settings before and after"
    assert shell.status() == 0, "exit status"


def test_a_pause_that_read_no_key_leaves_the_type_ahead_alone(shell):
    """A job in the background, with SIGTTIN and SIGTTOU ignored, cannot read
    the terminal: its reads fail, so its run ends at once, and its pause
    has no key to wait for. What the user types meanwhile for the shell's
    own `read` must reach it whole."""
    shell.run(under_test().command, "(trap '' TTIN TTOU; sleep 1; exec {job} > /dev/null) & read x",
              menu=None)
    shell.type("hello")
    shell.wait_for_end()
    shell.type(" world\r")
    shell.type_line('echo "x=[$x]"')
    shell.wait_until("the shell's answer", lambda lines: any(
        line.removeprefix(SHELL_PROMPT).startswith("x=[") for line in lines))
    assert "x=[hello world]" in [line.removeprefix(SHELL_PROMPT) for line in shell.lines()]
