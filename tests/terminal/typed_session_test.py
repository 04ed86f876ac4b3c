"""The program at a real terminal: a tmux pane of a fixed size on a tmux
server of its own, running the UTF-8 build from a clean shell. The test types
each answer only once its prompt shows on the captured screen, reads the
listing back from the screen, and checks the pause at the end: it waits for
a key, one key (a letter, Ctrl-C or an arrow key) ends the run with exit
status 0, and `stty -a` shows the same settings before and after; all of it
also with the terminal left in non-blocking mode by whoever started the
program."""

import sys
import unittest

from sq_stack_testing import texts
from sq_stack_testing.program import Program, under_test
from sq_stack_testing.runner import main, skip_unless
from sq_stack_testing.terminal import ProgramPane

# The texts as the screen shows them: the captured lines lose the blanks
# around them.
CHOICE_PROMPT = texts.CHOICE_PROMPT.strip()
VALUE_PROMPT = texts.INSERT
PAUSE_LINE = texts.PAUSE

# Runs the command after it with its standard input, the terminal, switched
# to non-blocking mode, as a parent that did so may leave it.
NON_BLOCKING = "import os, sys; os.set_blocking(0, False); os.execv(sys.argv[1], sys.argv[1:])"


class Terminal(unittest.TestCase):

    def setUp(self):
        """Skip without tmux (fail in CI)."""
        skip_unless("tmux")

    def check_the_pause(self, pane, key):
        """At the pause: still waiting a second later; 'key' ends the run with
        status 0, is not echoed, and the terminal is left as it was."""
        pane.wait_until("the pause", lambda lines: lines[-1:] == [PAUSE_LINE])
        pane.check_the_pause_ends_at(self, key)
        self.assertEqual(pane.result("before"), pane.result("after"), "stty -a before and after")
        self.assertEqual(PAUSE_LINE, pane.lines()[-1], "nothing after the pause line")

    def test_a_session_typed_at_the_prompts(self):
        pane = ProgramPane(self, under_test())
        # (prompt to wait for, how many times it has shown then, keys to type)
        pane.answer([(CHOICE_PROMPT, 1, "1"), (VALUE_PROMPT, 1, "10"),
                     (CHOICE_PROMPT, 2, "1 -20"), (CHOICE_PROMPT, 3, "abc"),
                     (CHOICE_PROMPT, 4, "4"), (CHOICE_PROMPT, 5, "3")])
        pane.wait_for_prompt(CHOICE_PROMPT, 6)
        lines = pane.lines()
        self.assertIn(texts.listing([-20, 10]).rstrip(), lines)
        self.assertIn(texts.NOT_NUMBER.rstrip(), lines)
        self.assertEqual([texts.top(-20).rstrip(), ""], lines[-12:-10], "the look, an empty line")
        pane.type("0", "Enter")
        self.check_the_pause(pane, "x")

    def test_one_key_of_any_kind_ends_the_pause(self):
        for name, key in [("a letter", "q"), ("Ctrl-C", "C-c"), ("an arrow key", "Up"),
                          ("Enter", "Enter")]:
            with self.subTest(name):
                pane = ProgramPane(self, under_test())
                pane.wait_for_prompt(CHOICE_PROMPT, 1)
                pane.type("0", "Enter")
                self.check_the_pause(pane, key)

    def test_a_terminal_left_in_non_blocking_mode(self):
        """The reader and the pause wait for keys all the same."""
        program = under_test()
        pane = ProgramPane(self, Program([sys.executable, "-c", NON_BLOCKING, *program.command],
                                         program.charset, program.platform))
        pane.answer([(CHOICE_PROMPT, 1, "1"), (VALUE_PROMPT, 1, "42"),
                     (CHOICE_PROMPT, 2, "4"), (CHOICE_PROMPT, 3, "0")])
        self.assertIn(texts.listing([42]).rstrip(), pane.lines())
        self.check_the_pause(pane, "x")


if __name__ == "__main__":
    main()
