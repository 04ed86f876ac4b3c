"""The pause at a real terminal against signals and a paste. The UTF-8 build
runs as a job of an interactive dash in a tmux pane: dash puts back no
terminal settings of its own, so what the program leaves is what the next
command gets. The settings are read from outside the pane (stty -a -F), the
signals are sent from outside too, and the program's end shows in $?."""

import os
import shlex
import signal
import time
import unittest

from sq_stack_testing import texts
from sq_stack_testing.program import under_test
from sq_stack_testing.runner import main, skip_unless
from sq_stack_testing.terminal import PAUSE_HOLDS, Pane, wait_for

CHOICE_PROMPT = texts.CHOICE_PROMPT.strip()
SHELL_PROMPT = "$ "

# Signals whose usual effect is to end the program.
ENDING_SIGNALS = [signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGALRM,
                  signal.SIGUSR1, signal.SIGUSR2]


def process_state(pid):
    """The state of process 'pid' as /proc shows it (S sleeping, T stopped,
    Z ended but not yet waited for...), or None when it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except (FileNotFoundError, ProcessLookupError):
        return None


def is_raw(stty):
    """Whether `stty -a` shows the pause's raw mode: no line editing, no echo."""
    words = stty.split()
    return "-icanon" in words and "-echo" in words


class Shell(Pane):
    """A pane running an interactive dash in the pane's folder, from which
    the program is started as a job."""

    def __init__(self, test):
        """Start the shell and wait for its prompt. The program goes before
        the server does when 'test' ends."""
        super().__init__(test)
        self.pid = None
        test.addCleanup(self.end_program)
        self.start(["dash", "-i"], env={"PS1": SHELL_PROMPT}, folder=self.folder)
        self.wait_until("the shell's prompt", lambda lines: lines[-1:] == [SHELL_PROMPT.strip()])

    def run_program(self, program):
        """Start 'program' as the shell's job, without core files (SIGQUIT
        would write one); wait for its menu. The shell works in the pane's
        folder, so a relative path to the program is made absolute."""
        first, *rest = program.command
        if os.sep in first:
            first = os.path.abspath(first)
        with open(self.path("program.sh"), "w") as f:
            f.write(f"ulimit -c 0\necho $$ > pid\nexec {shlex.join([first, *rest])}\n")
        self.type_line("sh program.sh")
        wait_for("the program's process number", lambda: self.result("pid"))
        self.pid = int(self.result("pid"))
        self.wait_for_prompt(CHOICE_PROMPT, 1)

    def quit_to_the_pause(self):
        """Answer 0 and wait until the pause has the terminal in raw mode."""
        self.type_line("0")
        self.wait_until("the pause", lambda lines: lines[-1:] == [texts.PAUSE])
        wait_for("raw mode at the pause", lambda: is_raw(self.stty()))

    def running(self):
        """Whether the program is there and has not ended."""
        return process_state(self.pid) not in (None, "Z")

    def wait_for_end(self):
        """Wait until the program has ended, however it ended."""
        wait_for("the end of the program", lambda: not self.running())

    def status(self):
        """The shell's $? as it shows it on a line of its own."""
        def statuses():
            lines = (line.removeprefix(SHELL_PROMPT) for line in self.lines())
            return [line for line in lines if line.startswith("status ")]
        shown = len(statuses())
        self.type_line('echo "status $?"')
        wait_for("the shell's answer", lambda: len(statuses()) > shown)
        return int(statuses()[-1].split()[1])

    def end_program(self):
        """Kill the program if it still runs (or is stopped)."""
        if self.pid is not None and self.running():
            os.kill(self.pid, signal.SIGKILL)


class Signals(unittest.TestCase):
    # Show every line of two `stty -a` that differ.
    maxDiff = None

    def setUp(self):
        """Skip without tmux or dash (fail in CI)."""
        skip_unless("tmux")
        skip_unless("dash")

    def test_an_ending_signal_restores_the_terminal_first(self):
        for sig in ENDING_SIGNALS:
            with self.subTest(sig.name):
                shell = Shell(self)
                before = shell.stty()
                shell.run_program(under_test())
                shell.quit_to_the_pause()
                os.kill(shell.pid, sig)
                shell.wait_for_end()
                self.assertEqual(before, shell.stty(), "stty -a before and after")
                self.assertEqual(128 + sig, shell.status(), "the program died of the signal")

    def test_a_stop_restores_the_terminal_and_fg_brings_the_pause_back(self):
        shell = Shell(self)
        before = shell.stty()
        shell.run_program(under_test())
        shell.quit_to_the_pause()
        os.kill(shell.pid, signal.SIGTSTP)
        wait_for("the program stopped", lambda: process_state(shell.pid) == "T")
        self.assertEqual(before, shell.stty(), "stty -a before and while stopped")
        shell.type_line("fg")
        wait_for("raw mode after fg", lambda: is_raw(shell.stty()))
        time.sleep(PAUSE_HOLDS)
        self.assertTrue(shell.running(), "the pause waits for a key again")
        shell.type("x")
        shell.wait_for_end()
        self.assertEqual(before, shell.stty(), "stty -a before and after")
        self.assertEqual(0, shell.status(), "exit status")

    def test_a_signal_ignored_on_entry_stays_ignored(self):
        for sig in (signal.SIGHUP, signal.SIGINT):
            with self.subTest(sig.name):
                shell = Shell(self)
                before = shell.stty()
                shell.type_line(f"trap '' {sig.name.removeprefix('SIG')}")
                shell.run_program(under_test())
                shell.quit_to_the_pause()
                os.kill(shell.pid, sig)
                time.sleep(PAUSE_HOLDS)
                self.assertTrue(shell.running(), "the program goes on waiting")
                self.assertTrue(is_raw(shell.stty()), "the pause keeps the terminal in raw mode")
                shell.type("x")
                shell.wait_for_end()
                self.assertEqual(before, shell.stty(), "stty -a before and after")
                self.assertEqual(0, shell.status(), "exit status")

    def test_the_rest_of_a_paste_never_reaches_the_shell(self):
        shell = Shell(self)
        before = shell.stty()
        shell.run_program(under_test())
        shell.quit_to_the_pause()
        # As much as the pause reads at once, then a command for the shell.
        shell.paste("x" * 32 + "echo LEAKED\n")
        shell.wait_for_end()
        self.assertEqual(0, shell.status(), "exit status")
        shown = [line.removeprefix(SHELL_PROMPT) for line in shell.lines()]
        self.assertNotIn("LEAKED", shown, "the shell ran the rest of the paste")
        self.assertEqual(before, shell.stty(), "stty -a before and after")


if __name__ == "__main__":
    main()
