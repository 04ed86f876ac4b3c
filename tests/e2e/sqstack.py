"""What the sq_stack program writes, and a way to run it, for the end-to-end tests.

The texts are written here as Unicode and encoded with the character set the
program was built with, so the comparison is with the bytes the program is
meant to write. The Windows build is compared in its own form: CRLF line
breaks, and the command processor's pause in place of the program's own.
"""

import argparse
import os
import shlex
import shutil
import subprocess
import sys
import unittest

MENU_LINES = [
    "[INFO] 顺序栈操作\n",
    "\t======================\n",
    "\t请选择\n",
    "\t1：入栈\n",
    "\t2：出栈\n",
    "\t3：取栈项元素\n",
    "\t4：查看全部元素\n",
    "\t0：退出\n",
    "\t======================\n",
    "\t选择(0, 1, 2, 3, 4): ",
]
MENU = "".join(MENU_LINES)
INSERT = "[INSERT] 请输入要插入元素："
SUCCESS = "[SUCCESS] 入栈完成\n"
FAIL = "[FAIL] 入栈失败\n"
EMPTY_LISTING = "[WARNING] 栈表为为空\n"
NOT_NUMBER = "[WARNING] 请输入整数\n"
PAUSE = "请按任意键继续. . ."
EMPTY_VALUE = -99999


def popped(value):
    return f"[OUTPUT] 出栈数据：{value}\n"


def top(value):
    return f"[SELECT] 栈顶数据：{value}\n"


def listing(values_bottom_first):
    """GetAll's text for a stack holding these values (the last one on top)."""
    if not values_bottom_first:
        return EMPTY_LISTING + "\n"
    values = list(reversed(values_bottom_first))
    body = "".join(f"{v}, " for v in values[:-1]) + f"{values[-1]} ]\n"
    return "[SELECT] 输出全部数据：[ " + body + "\n"


# What follows the choice prompt for each kind of step, up to and including
# the next choice prompt (or the end of the run).
def push_step(stored=True):
    return "\n" + INSERT + (SUCCESS if stored else FAIL) + "\n" + MENU


def pop_step(value):
    return "\n" + popped(value) + "\n" + MENU


def top_step(value):
    return "\n" + top(value) + "\n" + MENU


def list_step(values_bottom_first):
    return "\n" + listing(values_bottom_first) + MENU


def bad_choice_step():
    return "\n" + NOT_NUMBER + "\n" + MENU


def bad_value_step():
    return "\n" + INSERT + NOT_NUMBER + "\n" + MENU


def quit_step():
    return "\n" + PAUSE + "\n"


def end_at_value_step():
    return "\n" + INSERT + "\n" + PAUSE + "\n"


def session(*steps):
    """The whole output of a run: the first menu, then each step's text."""
    return MENU + "".join(steps)


class Program:
    """How to start the program under test and what its output should be."""

    def __init__(self, command, charset, platform):
        self.command = command
        self.charset = charset
        self.platform = platform

    def encode(self, text):
        """The bytes the program should write for 'text'."""
        if self.platform == "windows":
            text = text.replace("\n", "\r\n")
        return text.encode(self.charset)

    def expected(self, text):
        """The expected output as bytes, and whether it is only a prefix: on
        Windows the pause is the command processor's, so only what comes
        before it is ours."""
        if self.platform == "windows" and text.endswith(PAUSE + "\n"):
            return self.encode(text[: -len(PAUSE + "\n")]), True
        return self.encode(text), False

    def run(self, stdin_bytes, timeout=20):
        return subprocess.run(self.command, input=stdin_bytes, capture_output=True,
                              timeout=timeout, check=False)


def check_run(test, program, stdin_text, expected_text, timeout=20):
    """Run the program on 'stdin_text' and check its output and exit status."""
    stdin_bytes = stdin_text if isinstance(stdin_text, bytes) else stdin_text.encode("ascii")
    result = program.run(stdin_bytes, timeout=timeout)
    expected, prefix_only = program.expected(expected_text)
    actual = result.stdout[: len(expected)] if prefix_only else result.stdout
    if actual != expected:
        test.fail(describe_difference(expected, actual))
    if prefix_only:
        test.assertGreater(len(result.stdout), len(expected), "the command processor's pause ran")
    test.assertEqual(0, result.returncode, "exit status")
    if program.platform != "windows":
        test.assertEqual(b"", result.stderr, "the error stream stays unused")
    return result


def describe_difference(expected, actual):
    at = next((i for i, (a, b) in enumerate(zip(expected, actual)) if a != b),
              min(len(expected), len(actual)))
    return (f"output differs at byte {at} (expected {len(expected)} bytes, got {len(actual)})\n"
            f"  expected: {expected[max(0, at - 40):at + 40]!r}\n"
            f"  actual:   {actual[max(0, at - 40):at + 40]!r}")


PROGRAM = None


def skip_unless(tool):
    """Skip a test that needs 'tool' when it is missing, unless every test
    must run (SQ_STACK_REQUIRE_ALL=1, as in CI), where a missing tool fails."""
    if shutil.which(tool):
        return None
    if os.environ.get("SQ_STACK_REQUIRE_ALL") == "1":
        raise AssertionError(f"{tool} is needed by this test but not installed")
    raise unittest.SkipTest(f"{tool} is not installed")


def main():
    """Parse the options that say which program to test, then run the tests."""
    global PROGRAM
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True,
                        help="command that starts the program, e.g. 'build/sq_stack'")
    parser.add_argument("--charset", default="GBK", choices=["GBK", "UTF-8"])
    parser.add_argument("--platform", default="linux", choices=["linux", "windows"])
    args, rest = parser.parse_known_args()
    PROGRAM = Program(shlex.split(args.program), args.charset, args.platform)
    unittest.main(module="__main__", argv=[sys.argv[0]] + rest, verbosity=2)
