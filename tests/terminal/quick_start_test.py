"""The README's quick start on an ordinary UTF-8 terminal: the GBK program,
unchanged, through luit on a UTF-8 terminal of the test's own with
LANG=C.UTF-8. The menu reads legibly, typed answers work, the pause waits
for one key, and the run ends with exit status 0. The build's own program
is tested here (tests/terminal/CMakeLists.txt), or the installed one
(debian/tests); a UTF-8 build has no quick start."""

import pytest

from sq_stack_testing import texts
from sq_stack_testing.pause import quit_to_the_pause, the_key_ends_the_pause, the_pause_holds
from sq_stack_testing.program import under_test
from sq_stack_testing.settings import skip_unless
from sq_stack_testing.terminal import Terminal

CHOICE_PROMPT = texts.CHOICE_PROMPT.strip()


def test_the_gbk_program_reads_legibly_through_luit():
    program = under_test()
    if program.charset != "GBK":
        pytest.skip("the quick start is the GBK program's")
    skip_unless("luit")
    # luit turns the program's GBK into the terminal's UTF-8, and back.
    with Terminal(charset="UTF-8") as terminal:
        run = terminal.start(["luit", "-encoding", program.charset, *program.command])
        terminal.wait_for_prompt(CHOICE_PROMPT, 1)
        assert terminal.lines()[0] == texts.MENU_LINES[0].rstrip("\n"), "the header"
        terminal.answer([(CHOICE_PROMPT, 1, "1"), (texts.INSERT, 1, "42"),
                         (CHOICE_PROMPT, 2, "4")])
        terminal.wait_for_prompt(CHOICE_PROMPT, 3)
        assert texts.listing([42]).rstrip("\n") in terminal.lines()
        quit_to_the_pause(run)
        terminal.wait_for("the pause", lambda: terminal.lines()[-1:] == [texts.PAUSE])
        the_pause_holds(run)
        the_key_ends_the_pause(run)
