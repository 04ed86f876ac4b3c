"""The pause at a real terminal when its job is stopped or sent to the
background. The UTF-8 build runs as a job of an interactive dash in a tmux
pane (terminal.Shell), which puts back no terminal settings of its own: each
stop must leave the terminal as it was before the program, and each `fg`
bring the pause's raw mode back, however often; and a pause that cannot read
the terminal must leave what is typed there to whoever can."""

import os
import shlex
import signal
import time

import pytest

from sq_stack_testing.program import under_test
from sq_stack_testing.terminal import PAUSE_HOLDS, SHELL_PROMPT, at_the_pause, is_raw, \
    process_state, shell, wait_for  # noqa: F401 (fixtures)

# The signals that stop the program, each followed by fg: the second and
# third stop must behave as the first.
STOPS = [
    [signal.SIGTSTP, signal.SIGTSTP, signal.SIGTSTP],
    [signal.SIGTTIN],
    [signal.SIGTTOU],
    [signal.SIGTTOU, signal.SIGTTIN, signal.SIGTSTP],
]


@pytest.mark.parametrize("stops", STOPS, ids=lambda stops: ", ".join(s.name for s in stops))
def test_a_stop_restores_the_terminal_and_fg_brings_the_pause_back(shell, stops):
    before = at_the_pause(shell)
    for sig in stops:
        os.kill(shell.pid, sig)
        wait_for(f"the program stopped by {sig.name}", lambda: process_state(shell.pid) == "T")
        assert shell.stty() == before, f"stty -a before and while stopped by {sig.name}"
        shell.type_line("fg")
        wait_for(f"raw mode after fg from {sig.name}", lambda: is_raw(shell.stty()))
        time.sleep(PAUSE_HOLDS)
        assert shell.running(), f"the pause waits for a key again after {sig.name}"
    shell.type("x")
    shell.wait_for_end()
    assert shell.stty() == before, "stty -a before and after"
    assert shell.status() == 0, "exit status"


def test_a_pause_that_read_no_key_leaves_the_type_ahead_alone(shell):
    """A job in the background, with SIGTTIN and SIGTTOU ignored, cannot read
    the terminal: its reads fail, so its run ends at once, and its pause
    has no key to wait for. What the user types meanwhile for the shell's
    own `read` must reach it whole."""
    program = under_test()
    first, *rest = program.command
    with open(shell.path("job.sh"), "w") as f:
        f.write(f"echo $$ > pid\nexec {shlex.join([os.path.abspath(first), *rest])} > /dev/null\n")
    shell.type_line("(trap '' TTIN TTOU; sleep 1; exec sh job.sh) & read x")
    shell.type("-l", "hello")
    wait_for("the job's process number", lambda: shell.result("pid"))
    shell.pid = int(shell.result("pid"))
    shell.wait_for_end()
    shell.type("-l", " world")
    shell.type("Enter")
    shell.type_line('echo "x=[$x]"')
    shell.wait_until("the shell's answer", lambda lines: any(
        line.removeprefix(SHELL_PROMPT).startswith("x=[") for line in lines))
    assert "x=[hello world]" in [line.removeprefix(SHELL_PROMPT) for line in shell.lines()]
