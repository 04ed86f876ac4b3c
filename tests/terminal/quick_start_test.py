"""The README's quick start on an ordinary UTF-8 terminal: the GBK program,
unchanged, through luit in a tmux pane with LANG=C.UTF-8. The menu reads
legibly, typed answers work, the pause waits for one key, and the run ends
with exit status 0."""

from sq_stack_testing import texts
from sq_stack_testing.program import Program, under_test
from sq_stack_testing.settings import skip_unless
from sq_stack_testing.terminal import CHOICE_PROMPT, ProgramPane


def test_the_gbk_program_reads_legibly_through_luit():
    skip_unless("tmux")
    skip_unless("luit")
    program = under_test()
    # luit turns the program's GBK into the pane's UTF-8, and back.
    with ProgramPane(Program(["luit", "-encoding", program.charset, *program.command],
                             program.charset, program.platform)) as pane:
        pane.wait_for_prompt(CHOICE_PROMPT, 1)
        assert pane.lines()[0] == texts.MENU_LINES[0].rstrip("\n"), "the header"
        pane.answer([(CHOICE_PROMPT, 1, "1"), (texts.INSERT, 1, "42"), (CHOICE_PROMPT, 2, "4")])
        pane.wait_for_prompt(CHOICE_PROMPT, 3)
        assert texts.listing([42]).rstrip("\n") in pane.lines()
        pane.quit_at_the_pause("x")
