"""sq_stack.exe at a console: Wine runs it on a terminal of the test's own,
so that standard input is Wine's console rather than a pipe. Wine shows the
GBK texts in a code page of its own, so the screen is read for their runs
of ASCII. The end of the run is the pause, which at the console waits for
one key, and one key ends it."""

import os
import re

import pytest

from sq_stack_testing import texts
from sq_stack_testing.program import under_test
from sq_stack_testing.terminal import is_raw


def ascii_runs(text):
    """The runs of ASCII characters in 'text', which show as they are,
    without the blanks around them."""
    return [run.strip() for run in re.split(r"[^\x00-\x7f]+", text) if run.strip()]


CHOICE_PROMPT = ascii_runs(texts.CHOICE_PROMPT)[-1]
VALUE_PROMPT = ascii_runs(texts.INSERT)[0]
LISTING = ascii_runs(texts.listing([42]))[-1]
PAUSE = ascii_runs(texts.PAUSE)[-1]

# What wine.sh needs from the test's environment.
WINE_VARIABLES = ("SQ_STACK_WINE", "SQ_STACK_WINESERVER")


@pytest.mark.windows
def test_a_session_typed_at_the_console(terminal):
    term = terminal(under_test().command,
                    env={k: os.environ[k] for k in WINE_VARIABLES if k in os.environ})
    term.wait_for_prompt(CHOICE_PROMPT, 1)
    # Wine's console reads keys with the terminal in raw mode, which it sets
    # a moment after the first prompt; what is typed before that the
    # terminal itself would take (echoed, Enter turned into a line feed).
    term.wait_for("Wine's console in raw mode", lambda: is_raw(term.settings()))
    term.type_line("1")
    term.wait_until("the value prompt", lambda lines: lines[-1].startswith(VALUE_PROMPT))
    term.type_line("42")
    term.wait_for_prompt(CHOICE_PROMPT, 2)
    term.type_line("4")
    term.wait_for_prompt(CHOICE_PROMPT, 3)
    assert any(line.endswith(LISTING) for line in term.lines()), f"a line ends with {LISTING!r}"
    term.quit_at_the_pause("x", lambda lines: lines[-1].endswith(PAUSE))
