"""The README's quick start on an ordinary UTF-8 terminal: the GBK program,
unchanged, through luit in a tmux pane with LANG=C.UTF-8. The menu reads
legibly, typed answers work, the pause waits for one key, and the run ends
with exit status 0."""

import time
import unittest

from sq_stack_testing import texts
from sq_stack_testing.program import under_test
from sq_stack_testing.runner import main, skip_unless
from sq_stack_testing.terminal import ProgramPane


class ThroughLuit:
    """The program under test, started through luit, which turns its GBK
    into the pane's UTF-8 and back."""

    def __init__(self, program):
        self.command = ["luit", "-encoding", program.charset, *program.command]


class QuickStart(unittest.TestCase):

    def setUp(self):
        skip_unless("tmux")
        skip_unless("luit")

    def test_the_gbk_program_reads_legibly_through_luit(self):
        pane = ProgramPane(self, ThroughLuit(under_test()))
        prompt = texts.CHOICE_PROMPT.strip()
        pane.wait_for_prompt(prompt, 1)
        self.assertEqual(texts.MENU_LINES[0].rstrip("\n"), pane.lines()[0], "the header")
        # (prompt to wait for, how many times it has shown then, answer)
        for waited, count, answer in [(prompt, 1, "1"), (texts.INSERT, 1, "42"), (prompt, 2, "4")]:
            pane.wait_for_prompt(waited, count)
            pane.type_line(answer)
        pane.wait_for_prompt(prompt, 3)
        self.assertIn(texts.listing([42]).rstrip("\n"), pane.lines())

        pane.type_line("0")
        pane.wait_until("the pause", lambda lines: lines[-1:] == [texts.PAUSE])
        time.sleep(1.0)
        self.assertIsNone(pane.result("status"), "the program waits at the pause")
        pane.type("x")
        self.assertEqual(0, pane.wait_for_exit(), "exit status")


if __name__ == "__main__":
    main()
