"""The support package's own rules: how an output is compared with the
expected text on each platform and how a difference is shown, what the
screen of a test's terminal shows, how two terminal settings differ by
name, which exit status a test file ends with, which ctest reads as passed,
failed or skipped, a test file named as this suite would not run it, start
options refused before anything starts, the sanitizers' options wherever a
program starts, and that a test process killed midway leaves nothing
behind."""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import termios
import textwrap
import time

import pytest

from sq_stack_testing.compare import describe_difference
from sq_stack_testing.modes import check_settings, differences
from sq_stack_testing.program import (Program, check_output, finish, process_state, running,
                                      wait_for)
from sq_stack_testing.screen import Screen
from sq_stack_testing.settings import SKIPPED, skip_unless
from sq_stack_testing.terminal import Shell, Terminal
from sq_stack_testing.texts import MENU, PAUSE

TESTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")

LINUX = Program(["sq_stack"], "GBK", "linux")
WINDOWS = Program(["sq_stack.exe"], "GBK", "windows")
RUN = MENU + "\n" + PAUSE + "\n"
RUN_CRLF = RUN.replace("\n", "\r\n").encode("gbk")
CMD_PAUSE = "Press any key to continue . . .\r\n".encode("gbk")

# Each case: the program, its output, and whether it is what the program
# should write for RUN.
OUTPUTS = [
    pytest.param(LINUX, RUN.encode("gbk"), True, id="the same bytes"),
    pytest.param(LINUX, RUN.encode("gbk") + b"\n", False, id="a byte more"),
    pytest.param(LINUX, RUN.encode("gbk")[:-1], False, id="a byte less"),
    pytest.param(LINUX, RUN.encode("utf-8"), False, id="another character set"),
    pytest.param(WINDOWS, RUN_CRLF, True, id="Windows: CR LF line breaks"),
    pytest.param(WINDOWS, RUN.encode("gbk"), False, id="Windows: LF line breaks"),
    pytest.param(WINDOWS, RUN_CRLF + CMD_PAUSE, False,
                 id="Windows: the command processor's pause after ours"),
    pytest.param(WINDOWS, RUN_CRLF[: -len(PAUSE.encode("gbk") + b"\r\n")] + CMD_PAUSE, False,
                 id="Windows: the command processor's pause for ours"),
]


@pytest.mark.parametrize("program, output, right", OUTPUTS)
def test_an_output_is_compared_in_the_programs_own_form(program, output, right):
    if right:
        check_output(program, RUN, output)
    else:
        with pytest.raises(AssertionError):
            check_output(program, RUN, output)


def test_a_difference_names_its_byte():
    with pytest.raises(AssertionError, match="differs at byte 2 "):
        check_output(LINUX, "abcd", b"abXd")


# Each case: the expected and the actual output, their character set, and
# lines that the description of their difference must hold.
DIFFERENCES = [
    pytest.param("栈顶\n".encode("gbk"), "栈底\n".encode("gbk"), "GBK",
                 ["differs at byte 2 ", "expected | 栈⟦顶⟧␊", "actual   | 栈⟦底⟧␊",
                  r"expected: b'\xd5\xbb\xb6\xa5\n'"], id="a GBK character"),
    pytest.param("请输入\n".encode(), "请输出\n".encode(), "UTF-8",
                 ["differs at byte 7 ", "expected | 请输⟦入⟧␊", "actual   | 请输⟦出⟧␊"],
                 id="a UTF-8 character"),
    pytest.param(b"a\r\nb", b"a\nb", "GBK",
                 ["differs at byte 1 ", "expected | a⟦␍⟧␊", "actual   | a⟦␊⟧"],
                 id="LF where CR LF belongs"),
    pytest.param("选择: ".encode("gbk"), "选择".encode("gbk"), "GBK",
                 ["differs at byte 4 ", "expected | 选择⟦:⟧ ", "actual   | 选择⟦⟧"],
                 id="an output that ends early"),
    pytest.param(b"one\ntwo\nthree\nfour\n", b"one\ntwo\nthree\nfive\n", "GBK",
                 ["expected | two␊", "         | three␊", "         | f⟦o⟧ur␊"],
                 id="the lines before the difference"),
]


@pytest.mark.parametrize("expected, actual, charset, lines", DIFFERENCES)
def test_a_difference_shows_both_texts_with_the_place_marked(expected, actual, charset, lines):
    description = describe_difference(expected, actual, charset)
    for line in lines:
        assert line in description


# Each case: the bytes that reach a terminal, in the pieces they arrive in,
# and the lines its screen then shows.
SCREENS = [
    pytest.param([b"one\r\ntwo\r\n\r\n"], ["one", "two"], id="lines, and none below"),
    pytest.param([b"abc\rX"], ["Xbc"], id="a carriage return, then writing over"),
    pytest.param([b"ab\bX"], ["aX"], id="a backspace"),
    pytest.param([b"\tx  "], ["        x"], id="a tab, and blanks at the end"),
    pytest.param([b"abcdef\r\x1b[3C\x1b[K|"], ["abc|"], id="a cursor move, the line erased"),
    pytest.param([b"\xe6\xa0", b"\x88\x1b[", b"?25lok"], ["栈ok"],
                 id="a character and a control sequence each in two pieces"),
]


@pytest.mark.parametrize("pieces, lines", SCREENS)
def test_the_screen_shows_what_a_person_would_read(pieces, lines):
    screen = Screen()
    for piece in pieces:
        screen.feed(piece)
    assert screen.lines() == lines


def changed(settings, field, value):
    """A copy of termios 'settings' with 'field' (an index, or ("cc",
    index)) set to 'value'."""
    copy = list(settings)
    copy[6] = list(settings[6])
    if isinstance(field, tuple):
        copy[6][field[1]] = value
    else:
        copy[field] = value
    return copy


# Each case: how the settings that a test finds differ from a new
# terminal's, and what the description of their difference must say.
SETTINGS = [
    pytest.param(lambda s: changed(s, 3, s[3] & ~(termios.ICANON | termios.ECHO)),
                 ["icanon off, expected on", "echo off, expected on"], id="raw mode left"),
    pytest.param(lambda s: changed(changed(s, 3, s[3] & ~termios.ICANON), ("cc", termios.VMIN), 0),
                 ["icanon off, expected on", "VMIN 0, expected 1"],
                 id="a count where a byte stood"),
    pytest.param(lambda s: changed(s, ("cc", termios.VINTR), b"\x18"), ["VINTR ^X, expected ^C"],
                 id="a control character"),
    pytest.param(lambda s: changed(s, 2, s[2] & ~termios.CSIZE | termios.CS7),
                 ["csize 0x20, expected 0x30"], id="a flag of several bits"),
    pytest.param(lambda s: changed(s, 0, s[0] | 1 << 30), ["iflag's unnamed bits 0x40000000"],
                 id="a bit without a name"),
]


@pytest.fixture(scope="module")
def new_settings():
    """The settings of a new terminal."""
    with Terminal() as terminal:
        yield terminal.settings()


@pytest.mark.parametrize("change, phrases", SETTINGS)
def test_a_difference_of_settings_names_each_flag_and_character(new_settings, change, phrases):
    with pytest.raises(AssertionError) as failure:
        check_settings(new_settings, change(new_settings), "the settings")
    message = str(failure.value)
    assert message.startswith("the settings: ")
    for phrase in phrases:
        assert phrase in message
    assert len(differences(new_settings, change(new_settings))) == len(phrases), message


def test_settings_that_are_the_same_pass(new_settings):
    check_settings(new_settings, list(new_settings), "the settings")


def test_a_gbk_terminal_shows_gbk_text_a_character_in_two_pieces():
    screen = Screen("GBK")
    for piece in [b"[INFO] \xcb\xb3", b"\xd0\xf2\xd5", b"\xbb\r\n"]:
        screen.feed(piece)
    assert screen.lines() == ["[INFO] 顺序栈"]


# Each case: the bodies of a test file's tests, the environment it runs
# in, and the exit status it must end with.
TEST_FILES = [
    pytest.param(["pass", "pass"], {}, 0, id="all pass"),
    pytest.param(["pass", "skip_unless('sq-stack-no-such-tool')"], {}, SKIPPED,
                 id="a tool is missing"),
    pytest.param(["pytest.skip('another platform')"], {}, 0, id="a test that does not apply here"),
    pytest.param(["skip_unless('sq-stack-no-such-tool')"], {"SQ_STACK_REQUIRE_ALL": "1"}, 1,
                 id="a tool is missing where every test must run"),
    pytest.param(["assert False", "skip_unless('sq-stack-no-such-tool')"], {}, 1,
                 id="a failure beside a missing tool"),
    pytest.param(["raise RuntimeError()"], {}, 1, id="an error"),
]


def start_test_file(folder, source, env=None, name="a_test.py", on_the_folder=False):
    """Start pytest, as ctest does, on a test file 'name' of 'source' in
    'folder' (or, 'on_the_folder', on the whole folder, as by hand) beside a
    copy of the suite's conftest.py, with 'env' added to the environment
    less SQ_STACK_REQUIRE_ALL (see running). Its temporary folders go in
    'folder' too, so that they go with it, even when the run is killed."""
    (folder / name).write_text(source)
    shutil.copy(os.path.join(TESTS, "conftest.py"), folder)
    environment = {k: v for k, v in os.environ.items() if k != "SQ_STACK_REQUIRE_ALL"}
    return running([sys.executable, "-B", "-m", "pytest", "-c", os.path.join(TESTS, "pytest.ini"),
                    "--basetemp", str(folder / "tmp"),
                    str(folder if on_the_folder else folder / name)],
                   env={**environment, **(env or {})}, stdout=subprocess.PIPE,
                   stderr=subprocess.STDOUT)


@pytest.mark.parametrize("bodies, env, status", TEST_FILES)
def test_the_exit_status_tells_ctest_passed_failed_or_skipped(bodies, env, status, tmp_path):
    source = "import pytest\nfrom sq_stack_testing.settings import skip_unless\n"
    for i, body in enumerate(bodies):
        source += f"\ndef test_{i}():\n    {body}\n"
    with start_test_file(tmp_path, source, env) as process:
        result = finish(process)
    assert result.returncode == status, result.stdout.decode(errors="replace")


# A test file of waits that never end, and a last test that has none: the
# limit that ctest would give it, and where its deadline falls (program.py,
# the test file's time).
HANGING_WAITS = 3
TIME_LIMIT = 12


def test_waits_that_never_end_fail_each_with_its_step_inside_the_files_limit(tmp_path):
    """Each wait gives up after a third of the file's limit, saying which
    step did not happen; the one that would run past the file's deadline is
    cut short there, and no test after it starts: pytest prints every
    failure and ends before ctest would kill it. Which wait is cut depends
    on how long pytest took to start: on a busy machine, an earlier one."""
    source = "from sq_stack_testing.program import wait_for\n"
    for i in range(HANGING_WAITS):
        source += f"\ndef test_{i}():\n    wait_for('step {i}', lambda: False)\n"
    source += f"\ndef test_{HANGING_WAITS}():\n    pass\n"
    started = time.monotonic()
    with start_test_file(tmp_path, source, {"SQ_STACK_TIME_LIMIT": str(TIME_LIMIT)}) as process:
        result = finish(process)
    took = time.monotonic() - started
    output = result.stdout.decode(errors="replace")
    assert took < TIME_LIMIT, f"the file took {took:.1f} s of its {TIME_LIMIT} s\n{output}"
    assert result.returncode == pytest.ExitCode.INTERRUPTED, output
    assert "Interrupted: the test file's deadline has passed" in output, output
    # Each wait's failure, in the order of the tests, once each.
    failures = list(dict.fromkeys(re.findall(r"^E +AssertionError: (step \d+: .*)$", output,
                                             re.MULTILINE)))
    ran = len(failures)
    assert 0 < ran <= HANGING_WAITS, output
    for i, failure in enumerate(failures):
        assert failure.startswith(f"step {i}: not within "), output
        if i < ran - 1:
            assert failure == f"step {i}: not within {TIME_LIMIT // 3} s", output
    assert failures[-1].endswith(f"not within {TIME_LIMIT // 3} s") \
        or "(all that was left before the test file's deadline" in failures[-1], output
    for i in range(ran, HANGING_WAITS + 1):
        assert f"::test_{i} " not in output, f"test_{i} did not start\n{output}"


def test_a_test_file_named_as_pytest_finds_them_by_default_fails_the_run(tmp_path):
    """A folder run by hand, as ctest never runs it: a test_NAME.py there
    would be run by no ctest test, so the run fails saying what to rename."""
    (tmp_path / "good_test.py").write_text("def test_0():\n    pass\n")
    with start_test_file(tmp_path, "def test_0():\n    pass\n", name="test_new.py",
                         on_the_folder=True) as process:
        result = finish(process)
    output = result.stdout.decode(errors="replace")
    assert result.returncode == pytest.ExitCode.INTERRUPTED, output
    assert "test_new.py: named as pytest finds test files by default" in output, output
    assert "rename it new_test.py" in output, output


# ---------------------------------------------------------------- starting

def a_terminal(folder):
    """A terminal.Terminal ('folder' is a shell's alone)."""
    return Terminal()


def a_shell(folder):
    """A terminal.Shell in 'folder' (skipped without dash)."""
    skip_unless("dash")
    return Shell(str(folder))


# Each case: where a program starts, and a wrong start that must fail at
# once, before anything starts, with a message that names what is wrong.
WRONG_STARTS = [
    pytest.param(a_terminal, lambda t, folder: t.start(["true"], ignored=[signal.SIGINT]),
                 "Terminal.start: no option 'ignored'", id="a misspelt option"),
    pytest.param(a_shell, lambda t, folder: t.start(["true"], ignored=[signal.SIGINT]),
                 "Shell.start: no option 'ignored'", id="a misspelt option for a job"),
    pytest.param(a_terminal, lambda t, folder: t.start(["true"], True),
                 "positional argument", id="beside, not named"),
    pytest.param(a_shell, lambda t, folder: t.start(["true"], "{job} &"),
                 "positional argument", id="a job's shell line, not named"),
    pytest.param(a_terminal, lambda t, folder: t.start(["true"], ignore=[signal.SIGKILL]),
                 "ignore=[<Signals.SIGKILL: 9>]; it takes signals", id="a signal none can catch"),
    pytest.param(a_terminal, lambda t, folder: t.start(["true"], block=signal.SIGTTOU),
                 "block=<Signals.SIGTTOU: 22>; it takes signals", id="a signal, not a list"),
    pytest.param(a_terminal, lambda t, folder: t.start(["true"], output=str(folder / "none")),
                 "output=", id="a folder that is not there"),
    pytest.param(a_terminal, lambda t, folder: t.start(["true"], own_session="yes"),
                 "own_session='yes'; it takes True or False", id="not a truth value"),
]


@pytest.mark.parametrize("place, start, message", WRONG_STARTS)
def test_a_wrong_start_fails_at_once_naming_what_is_wrong(tmp_path, place, start, message):
    with place(tmp_path) as where:
        started = list(where.processes)
        with pytest.raises(TypeError, match=message.replace("[", r"\[").replace("]", r"\]")):
            start(where, tmp_path)
        assert where.processes == started, "nothing started"
        assert not os.path.exists(tmp_path / "job.sh"), "no job started"


# The sanitizers' options, as the asan preset sets them, and a program that
# shows them.
SANITIZER_OPTIONS = {"ASAN_OPTIONS": "detect_leaks=0", "UBSAN_OPTIONS": "print_stacktrace=1"}
SHOWN = "[detect_leaks=0|print_stacktrace=1]"
SHOW = ["sh", "-c", 'echo "[$ASAN_OPTIONS|$UBSAN_OPTIONS]"']


def shown_on_the_terminal(folder):
    with Terminal() as terminal:
        terminal.start(SHOW).wait_for_end()
        assert SHOWN in terminal.lines()


def shown_beside_it(folder):
    with Terminal() as terminal:
        assert SHOWN.encode() + b"\n" == terminal.start(SHOW, beside=True).finished().stdout


def shown_by_a_job(folder):
    with a_shell(folder) as shell:
        shell.start(SHOW)
        assert shell.status() == 0, "exit status"
        assert SHOWN in shell.shown()


@pytest.mark.parametrize("shown", [pytest.param(shown_on_the_terminal, id="on a terminal"),
                                   pytest.param(shown_beside_it, id="beside a terminal"),
                                   pytest.param(shown_by_a_job, id="as a shell's job")])
def test_the_sanitizers_options_reach_a_program_wherever_it_starts(monkeypatch, tmp_path, shown):
    for name, value in SANITIZER_OPTIONS.items():
        monkeypatch.setenv(name, value)
    shown(tmp_path)


# A test that starts what a terminal test may leave running, tells where it
# is, and waits to be killed: a process on a terminal of its own, and one
# in a session of its own on another; a shell with a job in the
# foreground, one stopped, and one in the background that ignores SIGHUP;
# a process on a pipe of the test's; and one beside a terminal that the
# test has stopped, in a process group of its own in the test's session.
LEFT_RUNNING = textwrap.dedent("""\
    import json, os, signal, subprocess, time
    from sq_stack_testing.terminal import Shell, Terminal, ctrl

    def test_waits_to_be_killed(tmp_path):
        terminals = [Terminal(), Terminal(), Terminal()]
        started = {"on a terminal": terminals[0].start(["sleep", "600"]).pid,
                   "in a session of its own": terminals[1].start(["cat"], own_session=True).pid}
        shell = Shell(str(tmp_path))
        started["a background job that ignores SIGHUP"] = shell.start(
            ["cat"], line="{job} &", ignore=[signal.SIGHUP]).pid
        stopped = shell.start(["sleep", "600"])
        shell.type(ctrl("z"))
        shell.wait_for("the stop", lambda: "Stopped" in "".join(shell.lines()))
        started["a stopped job"] = stopped.pid
        started["a foreground job"] = shell.start(["sleep", "600"]).pid
        started["the shell"] = shell.leader.pid
        started["on a pipe"] = subprocess.Popen(["cat"], stdin=subprocess.PIPE).pid
        beside = terminals[2].start(["sleep", "600"], beside=True)
        beside.signal(signal.SIGSTOP)
        # Stopped once the kernel has stopped it, which on a busy machine
        # comes a while after the signal: only a group with a stopped
        # member is sent SIGHUP and SIGCONT when the test's end orphans it.
        terminals[2].wait_for("the stop", lambda: beside.state() == "T")
        started["beside a terminal, stopped by the test"] = beside.pid
        with open(os.environ["SQ_STACK_REPORT"], "w") as f:
            json.dump(started, f)
        time.sleep(600)
    """)


def report_in(path):
    """The report that LEFT_RUNNING writes to 'path', or None until it is
    whole."""
    try:
        return json.loads(path.read_text())
    except (OSError, ValueError):
        return None


def what_is_left(report):
    """What of the killed test is still there, by name."""
    return [name for name, pid in report.items() if process_state(pid) not in (None, "Z")]


@pytest.mark.parametrize("sig", [pytest.param(sig, id=sig.name)
                                 for sig in [signal.SIGKILL, signal.SIGTERM]])
def test_a_killed_test_leaves_nothing_behind(sig, tmp_path):
    report_path = tmp_path / "report"
    folder = tmp_path / "test"
    folder.mkdir()
    with start_test_file(folder, LEFT_RUNNING, {"SQ_STACK_REPORT": str(report_path)}) as process:
        wait_for("the test's report of what it started", lambda: report_in(report_path))
        report = report_in(report_path)
        assert what_is_left(report) == list(report), "all started"
        process.send_signal(sig)
        finish(process)
    wait_for("the end of all it started", lambda: not what_is_left(report),
             seen=lambda: f"; left: {what_is_left(report)}")
