"""The program at a terminal of the test's own: the program started
directly on a pseudo-terminal. The test types each answer only once its
prompt shows on the screen, reads the listing back from the screen, and
checks the pause at the end: it waits for a key, one key (a letter, Ctrl-C,
Ctrl-S or an arrow key) ends the run with exit status 0, and the terminal's
settings are the same before and after; all of it also with the terminal
left in non-blocking mode, or in non-canonical mode with VMIN 0, by whoever
started the program."""

import pytest

from sq_stack_testing import texts
from sq_stack_testing.pause import quit_to_the_pause, the_key_ends_the_pause, the_pause_holds
from sq_stack_testing.program import under_test
from sq_stack_testing.terminal import ENTER, UP, ctrl

# The texts as the screen shows them: its lines lose the blanks at their
# ends.
CHOICE_PROMPT = texts.CHOICE_PROMPT.strip()
VALUE_PROMPT = texts.INSERT
PAUSE_LINE = texts.PAUSE


def quit_and_check_the_pause(run, key="x"):
    """Answer 0; at the pause, shown last: still waiting a second later;
    'key' ends the run with status 0, is not echoed, and the terminal is
    left as it was."""
    quit_to_the_pause(run)
    run.terminal.wait_for("the pause's line", lambda: run.terminal.lines()[-1:] == [PAUSE_LINE])
    the_pause_holds(run)
    the_key_ends_the_pause(run, key=key)
    assert run.terminal.lines()[-1] == PAUSE_LINE, "nothing after the pause line"


def test_a_session_typed_at_the_prompts(terminal):
    term = terminal
    run = term.start(under_test().command)
    # (prompt to wait for, how many times it has shown then, keys to type)
    term.answer([(CHOICE_PROMPT, 1, "1"), (VALUE_PROMPT, 1, "10"),
                 (CHOICE_PROMPT, 2, "1 -20"), (CHOICE_PROMPT, 3, "abc"),
                 (CHOICE_PROMPT, 4, "4"), (CHOICE_PROMPT, 5, "3")])
    term.wait_for_prompt(CHOICE_PROMPT, 6)
    lines = term.lines()
    assert texts.listing([-20, 10]).rstrip() in lines
    assert texts.NOT_NUMBER.rstrip() in lines
    menu = len(texts.MENU_LINES)  # the screen ends with the menu after the look
    assert lines[-menu - 2:-menu] == [texts.top(-20).rstrip(), ""], "the look, an empty line"
    quit_and_check_the_pause(run)


# Ctrl-S and Ctrl-Q would stop and restart the terminal's output, were flow
# control left on: each must be the key instead.
@pytest.mark.parametrize("key", [
    pytest.param("q", id="a letter"),
    pytest.param(ctrl("c"), id="Ctrl-C"),
    pytest.param(UP, id="an arrow key"),
    pytest.param(ENTER, id="Enter"),
    pytest.param(ctrl("s"), id="Ctrl-S"),
    pytest.param(ctrl("q"), id="Ctrl-Q"),
])
def test_one_key_of_any_kind_ends_the_pause(terminal, key):
    run = terminal.start(under_test().command)
    terminal.wait_for_prompt(CHOICE_PROMPT, 1)
    quit_and_check_the_pause(run, key)


# Each case: the terminal's settings, and whether standard input is left
# in non-blocking mode, as a parent that did so may leave it.
ODD_MODES = [
    # A read there gives 0 bytes while nothing is typed: the reader waits
    # for the keys all the same, rather than taking it for the end of input.
    pytest.param(["-icanon", "min", "0", "time", "0"], False,
                 id="non-canonical mode with VMIN 0"),
    # The reader and the pause wait for keys all the same.
    pytest.param([], True, id="non-blocking mode"),
]


@pytest.mark.parametrize("stty, nonblocking", ODD_MODES)
def test_a_terminal_left_in_an_odd_mode(terminal, stty, nonblocking):
    term = terminal
    if stty:
        term.stty(*stty)
    run = term.start(under_test().command, nonblocking=nonblocking)
    term.answer([(CHOICE_PROMPT, 1, "1"), (VALUE_PROMPT, 1, "42"), (CHOICE_PROMPT, 2, "4")])
    term.wait_for_prompt(CHOICE_PROMPT, 3)
    assert texts.listing([42]).rstrip() in term.lines()
    quit_and_check_the_pause(run)
