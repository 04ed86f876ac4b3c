"""The texts at a terminal, in the terminal's own character set: the program
started directly at a terminal of the test's own, as the README's quick
start says, with no converter in between. Where the locale that the
environment names (LC_ALL, else LC_CTYPE, else LANG) speaks UTF-8, the
screen reads the texts in UTF-8: the menu, the answers, the pause's line;
one key ends the pause, the settings come back, and the exit status (1 for
a failed read, death by SIGINT for Ctrl-C) is the program's own. Under
any other locale, or one the system lacks, the bytes are GBK, as they are
stored. (Standard output a pipe or a file while standard input is a
terminal: any_terminal_test.py, whose outputs are compared as GBK under the
UTF-8 locale that every terminal test starts with.)"""

import errno
import signal

import pytest

from sq_stack_testing import texts
from sq_stack_testing.compare import describe_difference
from sq_stack_testing.pause import quit_to_the_pause, the_key_ends_the_pause, the_pause_holds
from sq_stack_testing.program import buffer_size, under_test
from sq_stack_testing.steps import list_step, push_step, quit_step, session
from sq_stack_testing.terminal import Terminal, ctrl

pytestmark = pytest.mark.linux

CHOICE_PROMPT = texts.CHOICE_PROMPT.strip()
# The menu's first line as it reaches the terminal, which ends it in CR LF.
HEADER = texts.MENU_LINES[0].replace("\n", "\r\n")

# Each case: the variables that name the locale (None: not set at all).
UTF8_LOCALES = [
    pytest.param({"LANG": "C.UTF-8"}, id="LANG"),
    pytest.param({"LANG": "C", "LC_CTYPE": "C.UTF-8"}, id="LC_CTYPE over LANG=C"),
    pytest.param({"LANG": "C", "LC_ALL": "C.UTF-8"}, id="LC_ALL over LANG=C"),
]
OTHER_LOCALES = [
    pytest.param({"LANG": "C"}, id="LANG=C"),
    pytest.param({"LANG": None}, id="no locale set"),
    pytest.param({"LANG": "C.UTF-8", "LC_ALL": "C"}, id="LC_ALL=C over a UTF-8 LANG"),
    pytest.param({"LANG": "POSIX"}, id="LANG=POSIX"),
    pytest.param({"LANG": "xx_NOWHERE.UTF-8"}, id="a UTF-8 locale the system lacks"),
    pytest.param({"LANG": "zh_CN.NO-SUCH-CHARSET"}, id="a character set the system lacks"),
]


def a_typed_session(run):
    """Push 42, list the stack, quit; check what the screen shows of it, the
    pause's line readable, one key ending the run with status 0 and the
    settings back."""
    term = run.terminal
    term.answer([(CHOICE_PROMPT, 1, "1"), (texts.INSERT, 1, "42"), (CHOICE_PROMPT, 2, "4")])
    term.wait_for_prompt(CHOICE_PROMPT, 3)
    lines = term.lines()
    assert lines[0] == texts.MENU_LINES[0].rstrip("\n"), "the menu's header"
    assert texts.listing([42]).rstrip("\n") in lines, "the listing"
    quit_to_the_pause(run)
    term.wait_for("the pause's line", lambda: term.lines()[-1:] == [texts.PAUSE])
    the_pause_holds(run)
    the_key_ends_the_pause(run)


@pytest.mark.parametrize("env", UTF8_LOCALES)
def test_a_utf8_locale_reads_the_texts_in_utf8(env):
    with Terminal(charset="UTF-8") as terminal:
        run = terminal.start(under_test().command, env=env)
        a_typed_session(run)
        assert HEADER.encode("utf-8") in terminal.output


@pytest.mark.parametrize("env", OTHER_LOCALES)
def test_any_other_locale_gets_the_gbk_bytes(env):
    program = under_test()
    with Terminal(charset=program.charset) as terminal:
        run = terminal.start(program.command, env=env)
        a_typed_session(run)
        assert HEADER.encode(program.charset) in terminal.output


def test_a_failed_read_says_so_with_status_1():
    # A folder as standard input: the first read fails (EISDIR), the run
    # ends at the pause, which does not wait, and reports the read.
    program = under_test()
    with Terminal(charset="UTF-8") as terminal:
        run = terminal.start(["sh", "-c", 'exec "$@" < /', "sh", *program.command])
        assert run.wait_for_end() == 1, "the exit status of a failed read"
        lines = terminal.lines()
        assert lines[-2:] == [texts.PAUSE, texts.error_line("read error", errno.EISDIR).rstrip("\n")]


def test_ctrl_c_at_the_menu_ends_the_program_by_sigint():
    with Terminal(charset="UTF-8") as terminal:
        run = terminal.start(under_test().command)
        terminal.wait_for_prompt(CHOICE_PROMPT, 1)
        terminal.type(ctrl("c"))
        assert run.wait_for_end() == -signal.SIGINT


def test_a_long_session_from_a_file_arrives_whole(tmp_path):
    # Far more output than the program's buffer holds, every text in UTF-8:
    # each character arrives whole and once, in order.
    program = under_test()
    pushes = 500
    stdin = "1 7\n4\n" * pushes + "0\n"
    steps = []
    for i in range(pushes):
        steps.append(push_step(i < 100))
        steps.append(list_step([7] * min(i + 1, 100)))
    expected = session(*steps, quit_step())
    path = tmp_path / "session.in"
    path.write_text(stdin)
    with Terminal(charset="UTF-8") as terminal:
        run = terminal.start(["sh", "-c", 'exec "$@" < "$0"', str(path), *program.command])
        assert run.wait_for_end() == 0
        # The terminal ends each line with CR LF.
        want = expected.replace("\n", "\r\n").encode("utf-8")
        assert len(want) > 4 * buffer_size(), "several buffers' worth"
        if terminal.output != want:
            raise AssertionError(describe_difference(want, terminal.output, "UTF-8"))
