"""The .exe's pause at Wine's console, which Wine gives a program started on
a terminal: here a pseudo-terminal that pexpect spawns, with the command
processor running the program and then something of its own on the same
console. The keys pending after the pause's key are dropped, so that none
reaches what runs next; and with the NUL device as standard input, a
character device but no console, the pause does not wait at all."""

import ntpath
import os

import pexpect
import pytest

from sq_stack_testing.program import RUN_TIMEOUT, under_test

WINE_TIMEOUT = 60.0  # seconds; Wine's start in a new prefix may take a while


def windows_path(path):
    """'path' as Wine's Windows programs see it, on its drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", ntpath.sep)


def at_the_console(command_line):
    """The command processor running 'command_line' at Wine's console on a
    pseudo-terminal; closed after the test."""
    program = under_test()
    if program.platform != "windows":
        pytest.skip("runs the .exe under Wine")
    *wine, exe = program.command
    line = command_line.replace("PROGRAM", windows_path(exe))
    return pexpect.spawn(wine[0], [*wine[1:], "cmd", "/v:on", "/c", line], timeout=WINE_TIMEOUT)


def test_the_keys_after_the_pause_key_do_not_reach_the_next_program():
    """Two keys at once at the pause: the first ends it, the second is
    dropped; the command processor's own `set /p` then reads only the line
    typed after the program has ended."""
    console = at_the_console("PROGRAM & set /p X=& echo X=[!X!]")
    try:
        console.expect_exact("4):")
        console.send("0\r")
        console.expect_exact(". . .")
        console.send("ab")
        console.expect(r"\n")  # the pause's line ends: the program is done with the console
        console.send("c\r")
        console.expect(r"X=\[([^!\]]*)\]")  # not the command line's own echo
        assert b"c" == console.match.group(1), "what reached the next program"
        console.expect(pexpect.EOF)
    finally:
        console.close(force=True)


def test_with_the_nul_device_as_input_the_pause_does_not_wait():
    console = at_the_console("PROGRAM < NUL")
    try:
        console.expect_exact(". . .")
        console.expect(pexpect.EOF, timeout=RUN_TIMEOUT)  # no key is ever typed
    finally:
        console.close(force=True)
    assert 0 == console.exitstatus, "exit status"
