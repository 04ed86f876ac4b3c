"""sq_stack.exe at a console: Wine runs it in a tmux pane, so that standard
input is Wine's console rather than a pipe. Wine shows the GBK texts in a
code page of its own, so the screen is read for their runs of ASCII. The end
of the run is the pause, which at the console waits for one key, and one key
ends it."""

import os
import re

import pytest

from sq_stack_testing import texts
from sq_stack_testing.program import under_test
from sq_stack_testing.settings import skip_unless
from sq_stack_testing.terminal import ProgramPane

# A first start of Wine in a new prefix may take a while.
WINE_TIMEOUT = 60.0


def ascii_runs(text):
    """The runs of ASCII characters in 'text', which show as they are,
    without the blanks around them."""
    return [run.strip() for run in re.split(r"[^\x00-\x7f]+", text) if run.strip()]


CHOICE_PROMPT = ascii_runs(texts.CHOICE_PROMPT)[-1]
VALUE_PROMPT = ascii_runs(texts.INSERT)[0]
LISTING = ascii_runs(texts.listing([42]))[-1]

# What wine.sh needs from the test's environment.
WINE_VARIABLES = ("SQ_STACK_WINE", "SQ_STACK_WINESERVER")


def test_a_session_typed_at_the_console():
    skip_unless("tmux")
    program = under_test()
    if program.platform != "windows":
        pytest.skip("runs the .exe under Wine")
    with ProgramPane(program, timeout=WINE_TIMEOUT,
                     env={k: os.environ[k] for k in WINE_VARIABLES if k in os.environ}) as pane:
        pane.wait_for_prompt(CHOICE_PROMPT, 1)
        pane.type_line("1")
        pane.wait_until("the value prompt", lambda lines: lines[-1].startswith(VALUE_PROMPT))
        pane.type_line("42")
        pane.wait_for_prompt(CHOICE_PROMPT, 2)
        pane.type_line("4")
        pane.wait_for_prompt(CHOICE_PROMPT, 3)
        assert any(line.endswith(LISTING) for line in pane.lines()), \
            f"a line ends with {LISTING!r}"
        pane.quit_at_the_pause("x", lambda lines: bool(lines) and CHOICE_PROMPT not in lines[-1])
