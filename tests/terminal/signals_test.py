"""The pause at a real terminal against signals, a paste and type-ahead. The
UTF-8 build runs as a job of an interactive dash in a tmux pane
(terminal.Shell): dash puts back no terminal settings of its own, so what
the program leaves is what the next command gets. The settings are read from
outside the pane (stty -a -F), the signals are sent from outside too, and
the program's end shows in $?."""

import os
import shlex
import signal
import time

import pytest

from sq_stack_testing.program import under_test
from sq_stack_testing.settings import skip_unless
from sq_stack_testing.terminal import PAUSE_HOLDS, SHELL_PROMPT, Shell, is_raw, process_state, \
    wait_for

def ending_signals():
    """Every signal that a program may catch and whose usual effect is to end
    it, the real-time ones included: the pause catches each."""
    names = ["SIGHUP", "SIGINT", "SIGQUIT", "SIGILL", "SIGTRAP", "SIGABRT", "SIGBUS", "SIGFPE",
             "SIGUSR1", "SIGSEGV", "SIGUSR2", "SIGPIPE", "SIGALRM", "SIGTERM", "SIGSTKFLT",
             "SIGXCPU", "SIGXFSZ", "SIGVTALRM", "SIGPROF", "SIGIO", "SIGPWR", "SIGSYS"]
    named = [getattr(signal, name) for name in names if hasattr(signal, name)]
    return named + list(range(signal.SIGRTMIN, signal.SIGRTMAX + 1))


def signal_name(sig):
    """SIGHUP, ..., and the real-time ones as SIGRTMIN+N."""
    if signal.SIGRTMIN <= sig <= signal.SIGRTMAX:
        return f"SIGRTMIN+{sig - signal.SIGRTMIN}"
    return signal.Signals(sig).name


# The signals that stop the program, each followed by fg: the second and
# third stop must behave as the first.
STOPS = [
    [signal.SIGTSTP, signal.SIGTSTP, signal.SIGTSTP],
    [signal.SIGTTIN],
    [signal.SIGTTOU],
    [signal.SIGTTOU, signal.SIGTTIN, signal.SIGTSTP],
]


def need_the_tools():
    """Skip without tmux or dash (fail in CI)."""
    skip_unless("tmux")
    skip_unless("dash")


@pytest.fixture
def shell():
    """A pane with an interactive dash, gone at the test's end."""
    need_the_tools()
    with Shell() as shell:
        yield shell


@pytest.fixture(scope="module")
def module_shell():
    """One pane with an interactive dash for a whole table of runs, which
    would otherwise spend most of their time starting tmux."""
    need_the_tools()
    with Shell() as shell:
        yield shell


@pytest.fixture
def shared_shell(module_shell):
    """The module's shell with a clear screen; what a failed case leaves (the
    program running, the terminal raw) is mended after it."""
    module_shell.fresh_screen()
    yield module_shell
    module_shell.recover()


def at_the_pause(shell, first=None):
    """Read `stty -a`, run the shell command 'first' if given, start the
    program and answer 0; return the settings read, from before it all."""
    before = shell.stty()
    if first:
        shell.type_line(first)
    shell.run_program(under_test())
    shell.quit_to_the_pause()
    return before


@pytest.mark.parametrize("sig", ending_signals(), ids=signal_name)
def test_an_ending_signal_restores_the_terminal_first(shared_shell, sig):
    shell = shared_shell
    before = at_the_pause(shell)
    os.kill(shell.pid, sig)
    shell.wait_for_end()
    assert shell.stty() == before, "stty -a before and after"
    assert shell.status() == 128 + sig, "the program died of the signal"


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
