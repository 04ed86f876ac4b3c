"""The README's quick start on an ordinary UTF-8 terminal: the GBK program,
unchanged, through luit in a tmux pane with LANG=C.UTF-8. The menu reads
legibly, typed answers work, the pause waits for one key, and the run ends
with exit status 0."""

import unittest

from sq_stack_testing import texts
from sq_stack_testing.program import Program, under_test
from sq_stack_testing.runner import main, skip_unless
from sq_stack_testing.terminal import ProgramPane


class QuickStart(unittest.TestCase):

    def setUp(self):
        skip_unless("tmux")
        skip_unless("luit")

    def test_the_gbk_program_reads_legibly_through_luit(self):
        program = under_test()
        # luit turns the program's GBK into the pane's UTF-8, and back.
        pane = ProgramPane(self, Program(["luit", "-encoding", program.charset, *program.command],
                                         program.charset, program.platform))
        prompt = texts.CHOICE_PROMPT.strip()
        pane.wait_for_prompt(prompt, 1)
        self.assertEqual(texts.MENU_LINES[0].rstrip("\n"), pane.lines()[0], "the header")
        pane.answer([(prompt, 1, "1"), (texts.INSERT, 1, "42"), (prompt, 2, "4")])
        pane.wait_for_prompt(prompt, 3)
        self.assertIn(texts.listing([42]).rstrip("\n"), pane.lines())

        pane.type_line("0")
        pane.wait_until("the pause", lambda lines: lines[-1:] == [texts.PAUSE])
        pane.check_the_pause_ends_at(self, "x")


if __name__ == "__main__":
    main()
