"""The program under test, and the one comparison of its output with the
expected text. The Windows build is compared in its own form, with CRLF
line breaks; its error stream, on Wine, also carries Wine's own messages."""

import functools
import shlex
import subprocess

from sq_stack_testing.compare import describe_difference
from sq_stack_testing.settings import setting

CHARSETS = ("GBK", "UTF-8")
PLATFORMS = ("linux", "windows")
RUN_TIMEOUT = 20  # seconds for one run of the program; a hang fails the test


class Program:
    """How to start the program under test and what its output should be."""

    def __init__(self, command, charset, platform):
        """'command' is the list of words that starts the program; its texts
        are in 'charset' (GBK or UTF-8) on 'platform' (linux or windows)."""
        if charset not in CHARSETS or platform not in PLATFORMS:
            raise ValueError(f"charset {charset!r} or platform {platform!r} unknown")
        self.command = command
        self.charset = charset
        self.platform = platform

    def encode(self, text):
        """The bytes the program should write for 'text'."""
        if self.platform == "windows":
            text = text.replace("\n", "\r\n")
        return text.encode(self.charset)

    def run(self, stdin_bytes, timeout=RUN_TIMEOUT):
        """Run the program on 'stdin_bytes'; the finished run, or
        subprocess.TimeoutExpired after 'timeout' seconds."""
        return subprocess.run(self.command, input=stdin_bytes, capture_output=True,
                              timeout=timeout, check=False)


@functools.cache
def under_test():
    """The program that ctest names: SQ_STACK_PROGRAM, the command that starts
    it (shell-quoted); SQ_STACK_CHARSET, GBK or UTF-8; SQ_STACK_PLATFORM,
    linux or windows."""
    return Program(shlex.split(setting("SQ_STACK_PROGRAM")), setting("SQ_STACK_CHARSET", "GBK"),
                   setting("SQ_STACK_PLATFORM", "linux"))


def check_output(program, expected_text, output, note=""):
    """Fail unless 'output' is what 'program' should write for
    'expected_text', byte for byte. 'note' is added to the failure message."""
    expected = program.encode(expected_text)
    if output != expected:
        raise AssertionError(describe_difference(expected, output, program.charset) + note)


def check_result(program, expected_text, result):
    """check_output on a finished run, then exit status 0 and, except on
    Windows, an unused error stream."""
    check_output(program, expected_text, result.stdout, f"\n  exit status: {result.returncode}")
    assert result.returncode == 0, "exit status"
    if program.platform != "windows":
        assert result.stderr == b"", "the error stream stays unused"


def check_run(program, stdin_text, expected_text, timeout=RUN_TIMEOUT):
    """Run the program on 'stdin_text' (text or bytes) and check_result."""
    stdin_bytes = stdin_text if isinstance(stdin_text, bytes) else stdin_text.encode("ascii")
    result = program.run(stdin_bytes, timeout=timeout)
    check_result(program, expected_text, result)
    return result
