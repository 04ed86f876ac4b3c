"""The README's quick start on an ordinary UTF-8 terminal: the GBK program,
unchanged, through luit on a terminal of the test's own with LANG=C.UTF-8.
The menu reads legibly, typed answers work, the pause waits for one key,
and the run ends with exit status 0."""

from sq_stack_testing import texts
from sq_stack_testing.program import under_test
from sq_stack_testing.settings import skip_unless

CHOICE_PROMPT = texts.CHOICE_PROMPT.strip()


def test_the_gbk_program_reads_legibly_through_luit(terminal):
    skip_unless("luit")
    program = under_test()
    # luit turns the program's GBK into the terminal's UTF-8, and back.
    term = terminal(["luit", "-encoding", program.charset, *program.command])
    term.wait_for_prompt(CHOICE_PROMPT, 1)
    assert term.lines()[0] == texts.MENU_LINES[0].rstrip("\n"), "the header"
    term.answer([(CHOICE_PROMPT, 1, "1"), (texts.INSERT, 1, "42"), (CHOICE_PROMPT, 2, "4")])
    term.wait_for_prompt(CHOICE_PROMPT, 3)
    assert texts.listing([42]).rstrip("\n") in term.lines()
    term.quit_at_the_pause("x", lambda lines: lines[-1:] == [texts.PAUSE])
