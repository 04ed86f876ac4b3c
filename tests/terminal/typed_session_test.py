"""The program at a real terminal: a tmux pane of a fixed size on a tmux
server of its own, running the UTF-8 build from a clean shell. The test types
each answer only once its prompt shows on the captured screen, reads the
listing back from the screen, and checks the pause at the end: it waits for
a key, one key (a letter, Ctrl-C, Ctrl-S or an arrow key) ends the run with
exit status 0, and `stty -a` shows the same settings before and after; all
of it also with the terminal left in non-blocking mode, or in non-canonical
mode with VMIN 0, by whoever started the program."""

import sys

import pytest

from sq_stack_testing import texts
from sq_stack_testing.program import Program, under_test
from sq_stack_testing.settings import skip_unless
from sq_stack_testing.terminal import CHOICE_PROMPT, ProgramPane

VALUE_PROMPT = texts.INSERT
PAUSE_LINE = texts.PAUSE

# Runs the command after it with its standard input, the terminal, switched
# to non-blocking mode, as a parent that did so may leave it.
NON_BLOCKING = "import os, sys; os.set_blocking(0, False); os.execv(sys.argv[1], sys.argv[1:])"


@pytest.fixture
def pane_running():
    """Starts a pane running a program; the pane goes at the test's end.
    Skips without tmux (fails in CI)."""
    skip_unless("tmux")
    panes = []

    def start(program, stty=None):
        panes.append(ProgramPane(program, stty=stty))
        return panes[-1]

    yield start
    for pane in panes:
        pane.close()


def quit_and_check_the_pause(pane, key="x"):
    """Answer 0; at the pause: still waiting a second later; 'key' ends the
    run with status 0, is not echoed, and the terminal is left as it was."""
    pane.quit_at_the_pause(key)
    assert pane.result("before") == pane.result("after"), "stty -a before and after"
    assert pane.lines()[-1] == PAUSE_LINE, "nothing after the pause line"


def test_a_session_typed_at_the_prompts(pane_running):
    pane = pane_running(under_test())
    # (prompt to wait for, how many times it has shown then, keys to type)
    pane.answer([(CHOICE_PROMPT, 1, "1"), (VALUE_PROMPT, 1, "10"),
                 (CHOICE_PROMPT, 2, "1 -20"), (CHOICE_PROMPT, 3, "abc"),
                 (CHOICE_PROMPT, 4, "4"), (CHOICE_PROMPT, 5, "3")])
    pane.wait_for_prompt(CHOICE_PROMPT, 6)
    lines = pane.lines()
    assert texts.listing([-20, 10]).rstrip() in lines
    assert texts.NOT_NUMBER.rstrip() in lines
    assert lines[-12:-10] == [texts.top(-20).rstrip(), ""], "the look, an empty line"
    quit_and_check_the_pause(pane)


# Ctrl-S and Ctrl-Q would stop and restart the terminal's output, were flow
# control left on: each must be the key instead.
@pytest.mark.parametrize("key", ["q", "C-c", "Up", "Enter", "C-s", "C-q"],
                         ids=["a letter", "Ctrl-C", "an arrow key", "Enter", "Ctrl-S", "Ctrl-Q"])
def test_one_key_of_any_kind_ends_the_pause(pane_running, key):
    pane = pane_running(under_test())
    pane.wait_for_prompt(CHOICE_PROMPT, 1)
    quit_and_check_the_pause(pane, key)


def test_a_terminal_left_in_non_canonical_mode_with_vmin_0(pane_running):
    """A read there gives 0 bytes while nothing is typed: the reader waits
    for the keys all the same, rather than taking it for the end of input."""
    pane = pane_running(under_test(), stty=["-icanon", "min", "0", "time", "0"])
    pane.answer([(CHOICE_PROMPT, 1, "1"), (VALUE_PROMPT, 1, "42"), (CHOICE_PROMPT, 2, "4")])
    pane.wait_for_prompt(CHOICE_PROMPT, 3)
    assert texts.listing([42]).rstrip() in pane.lines()
    quit_and_check_the_pause(pane)


def test_a_terminal_left_in_non_blocking_mode(pane_running):
    """The reader and the pause wait for keys all the same."""
    program = under_test()
    pane = pane_running(Program([sys.executable, "-c", NON_BLOCKING, *program.command],
                                program.charset, program.platform))
    pane.answer([(CHOICE_PROMPT, 1, "1"), (VALUE_PROMPT, 1, "42"), (CHOICE_PROMPT, 2, "4")])
    pane.wait_for_prompt(CHOICE_PROMPT, 3)
    assert texts.listing([42]).rstrip() in pane.lines()
    quit_and_check_the_pause(pane)
