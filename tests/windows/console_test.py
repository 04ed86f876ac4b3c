"""sq_stack.exe at a console: Wine runs it on a terminal of the test's own,
so that standard input and output are Wine's console rather than pipes. The
texts reach the console as characters, which Wine's console shows in the
terminal's UTF-8: the screen reads the menu, the answers typed, a listing
and the pause as texts.py has them, with no code page set and after the
command processor's `chcp` has set one (936, 437). With a file as standard
output while the console is standard input, the file holds the GBK bytes
and CR LF, as through any pipe; the NUL device takes them as bytes too,
with no failure. A console handle that takes no write (the
console's input, handed to the program as its output) fails the first one:
one line on the error stream, and exit status 1.

The end of the run is the pause, which at the console waits for one key,
and one key ends it; the keys pending after it are dropped, so that none
reaches what runs next at the console (the command processor's own, here);
and with the NUL device as standard input, a character device but no
console, the pause does not wait at all."""

import os
import re

import pytest

from sq_stack_testing import texts
from sq_stack_testing.pause import raw_mode_taken, the_key_ends_the_pause, the_pause_holds
from sq_stack_testing.program import check_output, under_test, windows_path
from sq_stack_testing.screen import Screen
from sq_stack_testing.steps import list_step, push_step, quit_step, session

CHOICE_PROMPT = texts.CHOICE_PROMPT.strip()
VALUE_PROMPT = texts.INSERT

# What the screen shows of a session typed at the console: push 42, list
# the stack, quit; each answer echoed after its prompt, with the line break
# of its Enter.
TYPED_SESSION = (texts.MENU + "1\n"
                 + "\n" + texts.INSERT + "42\n" + texts.SUCCESS + "\n" + texts.MENU + "4\n"
                 + "\n" + texts.listing([42]) + "\n" + texts.MENU + "0\n"
                 + "\n" + texts.PAUSE)
# What the program writes for that session, which a file as its standard
# output receives (without the answers, which the console echoes).
WRITTEN_SESSION = session(push_step(), list_step([42]), quit_step())

# What wine.sh needs from the test's environment.
WINE_VARIABLES = ("SQ_STACK_WINE", "SQ_STACK_WINESERVER")

pytestmark = pytest.mark.windows


def shown(text):
    """The lines that a terminal's screen shows of 'text', as the console
    writes it (CR LF)."""
    screen = Screen()
    screen.feed(text.replace("\n", "\r\n").encode("utf-8"))
    return screen.lines()


def at_the_console(terminal, command=None, **options):
    """Start 'command' (a list of words; the program under test without it)
    under the program's Wine, at Wine's console on a terminal of the test's
    own, with the terminal.start 'options'; give the run."""
    return terminal.start(command or under_test().command,
                          env={k: os.environ[k] for k in WINE_VARIABLES if k in os.environ},
                          **options)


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


def type_the_session(run):
    """Type the answers of TYPED_SESSION, each after its prompt, up to the
    pause."""
    term = run.terminal
    term.wait_for_prompt(CHOICE_PROMPT, 1)
    raw_mode_taken(run, "at Wine's console")
    term.type_line("1")
    term.wait_for("the value prompt", lambda: term.lines()[-1].startswith(VALUE_PROMPT))
    term.type_line("42")
    term.wait_for_prompt(CHOICE_PROMPT, 2)
    term.type_line("4")
    term.wait_for_prompt(CHOICE_PROMPT, 3)
    term.type_line("0")
    term.wait_for("the pause", lambda: term.lines()[-1:] == [texts.PAUSE])


# Each case: the command processor's line before the program, and what it
# shows first; None: the program started by itself.
CODE_PAGES = [
    pytest.param(None, [], id="no code page set"),
    pytest.param("chcp 936", ["Active code page: 936"], id="chcp 936"),
    pytest.param("chcp 437", ["Active code page: 437"], id="chcp 437"),
]


@pytest.mark.parametrize("before, shown_before", CODE_PAGES)
def test_a_session_typed_at_the_console_reads_in_utf8(terminal, before, shown_before):
    command = command_line(f"{before} & PROGRAM") if before else None
    run = at_the_console(terminal, command)
    type_the_session(run)
    assert terminal.lines() == shown_before + shown(TYPED_SESSION), "the screen"
    the_pause_holds(run)
    the_key_ends_the_pause(run)


def test_a_file_as_standard_output_gets_the_gbk_bytes(terminal, tmp_path):
    """The console is standard input alone: every text goes to the file,
    none to the screen, which shows only the answers echoed."""
    program = under_test()
    run = at_the_console(terminal, output=str(tmp_path))
    term = terminal
    out = tmp_path / "out"
    term.wait_for("the first menu in the file", lambda: out.read_bytes() != b"")
    raw_mode_taken(run, "at Wine's console")
    for answer in ("1", "42", "4", "0"):
        term.type_line(answer)
    pause = program.encode(texts.PAUSE)
    term.wait_for("the pause in the file", lambda: out.read_bytes().endswith(pause))
    raw_mode_taken(run)
    the_key_ends_the_pause(run)
    check_output(program, WRITTEN_SESSION, out.read_bytes())
    assert not any(texts.PAUSE in line for line in term.lines()), "no text on the screen"


def test_a_console_write_that_fails_ends_the_run_with_status_1(terminal, tmp_path):
    """The program's standard output is a handle on the console's input:
    GetConsoleMode answers for it, WriteConsoleW refuses it."""
    *wine, exe = under_test().command
    run = at_the_console(terminal, [*wine, os.environ["SQ_STACK_CONSOLE_INPUT_AS_OUTPUT"],
                                    windows_path(exe)], output=str(tmp_path))
    assert 1 == run.wait_for_end(), "exit status"
    # Wine's own messages, if any, come first; the program's line last.
    err = (tmp_path / "err").read_bytes()
    assert err.splitlines(keepends=True)[-1:] == [
        (texts.error_prefix("write error") + "Bad file descriptor\r\n").encode()], err
    assert (tmp_path / "out").read_bytes() == b"", "nothing on the launcher's output"


def test_the_nul_device_as_output_takes_every_text_without_a_failure(terminal):
    """NUL is a character device but no console: the texts go to it as
    bytes, and none reaches the screen."""
    run = at_the_console(terminal, command_line("PROGRAM < NUL > NUL"))
    assert 0 == run.wait_for_end(), "exit status"
    assert not any(texts.PAUSE in line for line in terminal.lines()), "no text on the screen"


def pause_shown(term):
    """Whether a line of the terminal's ends with the pause's text."""
    return any(line.endswith(texts.PAUSE) for line in term.lines())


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
                  lambda: b"\n" in term.output.rpartition(texts.PAUSE.encode())[2])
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
