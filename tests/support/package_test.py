"""The support package's own rules: how an output is compared with the
expected text on each platform and how a difference is shown, which exit
status a test file ends with, which ctest reads as passed, failed or
skipped, and that a test process killed midway leaves nothing behind."""

import json
import os
import signal
import subprocess
import sys
import tempfile
import textwrap
import time

import pytest

from sq_stack_testing.compare import describe_difference
from sq_stack_testing.program import Program, check_output
from sq_stack_testing.reaper import processes
from sq_stack_testing.settings import SKIPPED, skip_unless
from sq_stack_testing.texts import MENU, PAUSE

PYTEST_INI = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pytest.ini")

LINUX = Program(["sq_stack"], "GBK", "linux")
WINDOWS = Program(["sq_stack.exe"], "GBK", "windows")
RUN = MENU + "\n" + PAUSE + "\n"
RUN_CRLF = RUN.replace("\n", "\r\n").encode("gbk")
CMD_PAUSE = "Press any key to continue . . .\r\n".encode("gbk")

# Each case: a name, the program, its output, and whether it is what the
# program should write for RUN.
OUTPUTS = [
    ("the same bytes", LINUX, RUN.encode("gbk"), True),
    ("a byte more", LINUX, RUN.encode("gbk") + b"\n", False),
    ("a byte less", LINUX, RUN.encode("gbk")[:-1], False),
    ("another character set", LINUX, RUN.encode("utf-8"), False),
    ("Windows: CR LF line breaks", WINDOWS, RUN_CRLF, True),
    ("Windows: LF line breaks", WINDOWS, RUN.encode("gbk"), False),
    ("Windows: the command processor's pause after ours", WINDOWS, RUN_CRLF + CMD_PAUSE, False),
    ("Windows: the command processor's pause for ours", WINDOWS,
     RUN_CRLF[: -len(PAUSE.encode("gbk") + b"\r\n")] + CMD_PAUSE, False),
]


@pytest.mark.parametrize("program, output, right", [case[1:] for case in OUTPUTS],
                         ids=[case[0] for case in OUTPUTS])
def test_an_output_is_compared_in_the_programs_own_form(program, output, right):
    if right:
        check_output(program, RUN, output)
    else:
        with pytest.raises(AssertionError):
            check_output(program, RUN, output)


def test_a_difference_names_its_byte():
    with pytest.raises(AssertionError, match="differs at byte 2 "):
        check_output(LINUX, "abcd", b"abXd")


# Each case: a name, the expected and the actual output, their character set,
# and lines that the description of their difference must hold.
DIFFERENCES = [
    ("a GBK character", "栈顶\n".encode("gbk"), "栈底\n".encode("gbk"), "GBK",
     ["differs at byte 2 ", "expected | 栈⟦顶⟧␊", "actual   | 栈⟦底⟧␊",
      r"expected: b'\xd5\xbb\xb6\xa5\n'"]),
    ("a UTF-8 character", "请输入\n".encode(), "请输出\n".encode(), "UTF-8",
     ["differs at byte 7 ", "expected | 请输⟦入⟧␊", "actual   | 请输⟦出⟧␊"]),
    ("LF where CR LF belongs", b"a\r\nb", b"a\nb", "GBK",
     ["differs at byte 1 ", "expected | a⟦␍⟧␊", "actual   | a⟦␊⟧"]),
    ("an output that ends early", "选择: ".encode("gbk"), "选择".encode("gbk"), "GBK",
     ["differs at byte 4 ", "expected | 选择⟦:⟧ ", "actual   | 选择⟦⟧"]),
    ("the lines before the difference", b"one\ntwo\nthree\nfour\n", b"one\ntwo\nthree\nfive\n",
     "GBK", ["expected | two␊", "         | three␊", "         | f⟦o⟧ur␊"]),
]


@pytest.mark.parametrize("expected, actual, charset, lines", [case[1:] for case in DIFFERENCES],
                         ids=[case[0] for case in DIFFERENCES])
def test_a_difference_shows_both_texts_with_the_place_marked(expected, actual, charset, lines):
    description = describe_difference(expected, actual, charset)
    for line in lines:
        assert line in description


# Each case: a name, the bodies of a test file's tests, the environment it
# runs in, and the exit status it must end with.
TEST_FILES = [
    ("all pass", ["pass", "pass"], {}, 0),
    ("a tool is missing", ["pass", "skip_unless('sq-stack-no-such-tool')"], {}, SKIPPED),
    ("a test that does not apply here", ["pytest.skip('another platform')"], {}, 0),
    ("a tool is missing where every test must run", ["skip_unless('sq-stack-no-such-tool')"],
     {"SQ_STACK_REQUIRE_ALL": "1"}, 1),
    ("a failure beside a missing tool", ["assert False", "skip_unless('sq-stack-no-such-tool')"],
     {}, 1),
    ("an error", ["raise RuntimeError()"], {}, 1),
]


def run_test_file(source, env=None, **popen):
    """Start pytest, as ctest does, on a test file of 'source' written to a
    temporary folder, with 'env' added to the environment less
    SQ_STACK_REQUIRE_ALL; return the pytest process."""
    folder = tempfile.mkdtemp()
    path = os.path.join(folder, "a_test.py")
    with open(path, "w") as f:
        f.write(source)
    environment = {k: v for k, v in os.environ.items() if k != "SQ_STACK_REQUIRE_ALL"}
    return subprocess.Popen([sys.executable, "-B", "-m", "pytest", "-c", PYTEST_INI, path],
                            env={**environment, **(env or {})}, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, **popen)


@pytest.mark.parametrize("bodies, env, status", [case[1:] for case in TEST_FILES],
                         ids=[case[0] for case in TEST_FILES])
def test_the_exit_status_tells_ctest_passed_failed_or_skipped(bodies, env, status):
    source = "import pytest\nfrom sq_stack_testing.settings import skip_unless\n"
    for i, body in enumerate(bodies):
        source += f"\ndef test_{i}():\n    {body}\n"
    process = run_test_file(source, env)
    output, _ = process.communicate(timeout=60)
    assert process.returncode == status, output.decode(errors="replace")


# A test that starts a tmux pane and a process of its own, tells where they
# are, and waits to be killed.
LEFT_RUNNING = textwrap.dedent("""\
    import json, os, subprocess, tempfile, time
    from sq_stack_testing.terminal import Pane

    def test_waits_to_be_killed():
        pane = Pane()
        pane.start(["sleep", "600"])
        child = subprocess.Popen(["sleep", "600"])
        with open(os.environ["SQ_STACK_REPORT"], "w") as f:
            json.dump({"session": pane.session, "socket": pane.socket, "child": child.pid,
                       "folder": tempfile.gettempdir()}, f)
        time.sleep(600)
    """)


def wait_for_report(path, timeout=30):
    """The report that LEFT_RUNNING writes to 'path', once it is whole."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            with open(path) as f:
                return json.load(f)
        except (OSError, ValueError):
            assert time.monotonic() < deadline, "the test did not start its pane"
            time.sleep(0.05)


def what_is_left(report):
    """What of the killed test is still there, by name."""
    left = [name for name, running in [
        ("the pane's processes", lambda p: p[2] == report["session"]),
        ("the tmux server", lambda p: report["socket"] in p[3]),
        ("the test's own process", lambda p: p[0] == report["child"]),
    ] if any(running(p) for p in processes())]
    if os.path.exists(report["folder"]):
        left.append("the test's temporary folder")
    return left


@pytest.mark.parametrize("sig", [signal.SIGKILL, signal.SIGTERM], ids=lambda sig: sig.name)
def test_a_killed_test_leaves_nothing_behind(sig):
    skip_unless("tmux")
    report_path = os.path.join(tempfile.mkdtemp(), "report")
    process = run_test_file(LEFT_RUNNING, {"SQ_STACK_REPORT": report_path})
    try:
        report = wait_for_report(report_path)
        assert what_is_left(report) == ["the pane's processes", "the tmux server",
                                        "the test's own process", "the test's temporary folder"]
        process.send_signal(sig)
        process.communicate(timeout=30)
    finally:
        if process.poll() is None:
            process.kill()
            process.communicate(timeout=30)
    deadline = time.monotonic() + 10
    while what_is_left(report) and time.monotonic() < deadline:
        time.sleep(0.1)
    assert what_is_left(report) == []
