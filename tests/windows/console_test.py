"""sq_stack.exe at a console: Wine runs it on a terminal of the test's own,
so that standard input is Wine's console rather than a pipe. Wine shows the
GBK texts in a code page of its own, so the screen is read for their runs
of ASCII. The end of the run is the pause, which at the console waits for
one key, and one key ends it; the keys pending after it are dropped, so
that none reaches what runs next at the console (the command processor's
own, here); and with the NUL device as standard input, a character device
but no console, the pause does not wait at all."""

import os
import re

import pytest

from sq_stack_testing import texts
from sq_stack_testing.pause import raw_mode_taken, the_key_ends_the_pause, the_pause_holds
from sq_stack_testing.program import under_test, windows_path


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

pytestmark = pytest.mark.windows


def at_the_console(terminal, command=None):
    """Start 'command' (a list of words; the program under test without it)
    under the program's Wine, at Wine's console on a terminal of the test's
    own; give the run."""
    return terminal.start(command or under_test().command,
                          env={k: os.environ[k] for k in WINE_VARIABLES if k in os.environ})


def command_line(line):
    """The command processor running 'line' under the program's Wine, with
    PROGRAM in it naming the program and !NAME! a variable's value as the
    line runs."""
    *wine, exe = under_test().command
    return [*wine, "cmd", "/v:on", "/c", line.replace("PROGRAM", windows_path(exe))]


# Wine's console reads keys with the terminal in raw mode, which it sets a
# moment after the first prompt; what is typed before that the terminal
# itself would take (echoed, Enter turned into a line feed). So each test
# waits for it (pause.raw_mode_taken) before it types.


def test_a_session_typed_at_the_console(terminal):
    term = terminal
    run = at_the_console(term)
    term.wait_for_prompt(CHOICE_PROMPT, 1)
    raw_mode_taken(run, "at Wine's console")
    term.type_line("1")
    term.wait_for("the value prompt", lambda: term.lines()[-1].startswith(VALUE_PROMPT))
    term.type_line("42")
    term.wait_for_prompt(CHOICE_PROMPT, 2)
    term.type_line("4")
    term.wait_for_prompt(CHOICE_PROMPT, 3)
    assert any(line.endswith(LISTING) for line in term.lines()), f"a line ends with {LISTING!r}"
    term.type_line("0")
    term.wait_for("the pause", lambda: term.lines()[-1].endswith(PAUSE))
    the_pause_holds(run)
    the_key_ends_the_pause(run)


def pause_shown(term):
    """Whether a line of the terminal's ends with the pause's text."""
    return any(line.endswith(PAUSE) for line in term.lines())


def test_the_keys_after_the_pause_key_do_not_reach_the_next_program(terminal):
    """Two keys at once at the pause: the first ends it, the second is
    dropped; the command processor's own `set /p` then reads only the line
    typed after the program has ended."""
    term = terminal
    run = at_the_console(term, command_line("PROGRAM & set /p X=& echo X=[!X!]"))
    term.wait_for_prompt(CHOICE_PROMPT, 1)
    raw_mode_taken(run, "at Wine's console")
    term.type_line("0")
    term.wait_for("the pause", lambda: pause_shown(term))
    term.type("ab")
    # The pause's line ends: the program is done with the console.
    term.wait_for("the end of the pause's line",
                  lambda: b"\n" in term.output.rpartition(PAUSE.encode())[2])
    term.type_line("c")
    answer = re.compile(r"X=\[[^!\]]*\]")  # not the command line's own, should it show
    term.wait_for("the command processor's answer",
                  lambda: any(answer.search(line) for line in term.lines()))
    assert "X=[c]" in [m.group() for line in term.lines() for m in answer.finditer(line)], \
        "what reached the next program"
    run.wait_for_end()


def test_with_the_nul_device_as_input_the_pause_does_not_wait(terminal):
    run = at_the_console(terminal, command_line("PROGRAM < NUL"))
    terminal.wait_for("the pause", lambda: pause_shown(terminal))
    assert 0 == run.wait_for_end(), "exit status, no key ever typed"
