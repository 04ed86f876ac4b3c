"""The texts at a terminal, in the terminal's own character set: the program
started directly at a terminal of the test's own, as the README's quick
start says, with no converter in between. Where the locale that the
environment names (LC_ALL, else LC_CTYPE, else LANG) speaks UTF-8, whether
the system has it or only its name says so, and where no locale is
configured at all (none set, C, POSIX), the screen reads the texts in
UTF-8: the menu, the answers, the pause's line; one key ends the pause, the
settings come back, and the exit status (1 for a failed read, death by
SIGINT for Ctrl-C) is the program's own. Under a GBK or GB18030 locale,
had or not, or any other, the bytes are GBK, as they are stored; and a
file gets them under every locale. (Standard output a pipe while standard
input is a terminal: any_terminal_test.py.)"""

import errno
import signal

import pytest

from sq_stack_testing import texts
from sq_stack_testing.compare import describe_difference
from sq_stack_testing.pause import (quit_to_the_pause, raw_mode_taken, the_key_ends_the_pause,
                                    the_pause_holds)
from sq_stack_testing.preload import no_conversions
from sq_stack_testing.program import buffer_size, check_bytes, under_test
from sq_stack_testing.steps import list_step, push_step, quit_step, session
from sq_stack_testing.terminal import Terminal, ctrl

pytestmark = pytest.mark.linux

CHOICE_PROMPT = texts.CHOICE_PROMPT.strip()
# The menu's first line as it reaches the terminal, which ends it in CR LF.
HEADER = texts.MENU_LINES[0].replace("\n", "\r\n")

# Each case: the variables that name the locale (None: not set at all). The
# locales xx_NOWHERE.* are ones the system lacks, as is zh_CN.GBK but where
# the test makes it (LOCPATH: made_locales).
UTF8_LOCALES = [
    pytest.param({"LANG": "C.UTF-8"}, id="LANG"),
    pytest.param({"LANG": "C", "LC_CTYPE": "C.UTF-8"}, id="LC_CTYPE over LANG=C"),
    pytest.param({"LANG": "xx_NOWHERE.GBK", "LC_ALL": "C.UTF-8"}, id="LC_ALL over a GBK LANG"),
    # No locale configured: a terminal nobody set up, which reads UTF-8 as
    # nearly every terminal does.
    pytest.param({"LANG": None}, id="no locale set"),
    pytest.param({"LANG": "C"}, id="LANG=C"),
    pytest.param({"LC_ALL": "POSIX"}, id="LC_ALL=POSIX"),
    pytest.param({"LANG": "C.UTF-8", "LC_ALL": "C"}, id="LC_ALL=C over a UTF-8 LANG"),
    # A UTF-8 locale the system lacks, as after ssh from a machine that has
    # it: the character set its name gives.
    pytest.param({"LANG": "xx_NOWHERE.UTF-8"}, id="a UTF-8 locale the system lacks"),
    pytest.param({"LC_CTYPE": "xx_NOWHERE.utf8"}, id="a utf8 locale the system lacks"),
    # A locale the system has: its own answer, whatever the name says.
    pytest.param({"LC_ALL": "zh_CN_plain", "LOCPATH": True},
                 id="a UTF-8 locale whose name names no set"),
]
GBK_LOCALES = [
    pytest.param({"LC_ALL": "zh_CN.GBK"}, id="a GBK locale the system lacks"),
    pytest.param({"LC_ALL": "zh_CN.GBK", "LOCPATH": True}, id="a GBK locale the system has"),
    pytest.param({"LANG": "xx_NOWHERE.GB18030"}, id="a GB18030 locale the system lacks"),
    pytest.param({"LANG": "zh_CN.NO-SUCH-CHARSET"}, id="a character set the system lacks"),
    pytest.param({"LANG": "xx_NOWHERE"}, id="a missing locale that names no set"),
]


def environment(env, request):
    """'env' as a run takes it, LOCPATH True standing for the folder of the
    locales made for the tests."""
    if env.get("LOCPATH") is True:
        env = {**env, "LOCPATH": request.getfixturevalue("made_locales")}
    return env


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
def test_a_terminal_that_reads_utf8_gets_the_texts_in_utf8(env, request):
    with Terminal(charset="UTF-8") as terminal:
        run = terminal.start(under_test().command, env=environment(env, request))
        a_typed_session(run)
        assert HEADER.encode("utf-8") in terminal.output


@pytest.mark.parametrize("env", GBK_LOCALES)
def test_any_other_locale_gets_the_gbk_bytes(env, request):
    program = under_test()
    with Terminal(charset=program.charset) as terminal:
        run = terminal.start(program.command, env=environment(env, request))
        a_typed_session(run)
        assert HEADER.encode(program.charset) in terminal.output


@pytest.mark.parametrize("env", UTF8_LOCALES + GBK_LOCALES)
def test_output_to_a_file_is_the_stored_bytes_under_every_locale(env, request, tmp_path):
    # Typed at the terminal, written to a file, as a script's `> out` does:
    # the file gets the bytes as stored, whatever the locale says.
    program = under_test()
    with Terminal(charset="UTF-8") as terminal:
        run = terminal.start(program.command, env=environment(env, request),
                             output=str(tmp_path))
        terminal.type_line("1 42 4 0")
        raw_mode_taken(run)
        the_key_ends_the_pause(run)
    expected = session(push_step(True), list_step([42]), quit_step())
    check_bytes(program, program.encode(expected), (tmp_path / "out").read_bytes())


def test_a_c_library_without_the_conversion_gives_the_stored_bytes():
    # As in a container trimmed of the C library's converters: a terminal
    # that reads UTF-8 gets the texts as they are stored, all the same.
    program = under_test()
    with Terminal(charset=program.charset) as terminal:
        run = terminal.start(program.command, env=no_conversions())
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
