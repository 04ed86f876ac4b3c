"""The pause's key as its bytes reach the terminal: a key that sends
several (an escape sequence) may arrive in parts, as over a serial line or
a remote terminal, and every part that comes close behind the one before is
the key's, never the shell's; a lone ESC ends it once its rest has not
come; and a stream of bytes that never completes a key cannot hold the
pause. The program runs as a job of an interactive shell on a
terminal of the test's own (terminal.Shell): dash, which reads the bytes
left to it as they are, and bash, whose line editor reads an escape
sequence's tail as text."""

import time

import pytest

from sq_stack_testing.pause import quit_to_the_pause
from sq_stack_testing.program import RUN_TIMEOUT, under_test
from sq_stack_testing.terminal import ENTER

pytestmark = pytest.mark.linux

# How far apart the parts of a key come, in seconds: well inside the
# pause's bound for the bytes of one key (a tenth of a second).
APART = 0.001

# Each case: a key's bytes, in the parts that reach the terminal.
KEYS_IN_PARTS = [
    pytest.param(["\x1b", "[A"], id="Up as ESC, then [A"),
    pytest.param(["\x1b[", "A"], id="Up as ESC [, then A"),
    pytest.param(["\x1b", "[", "A"], id="Up in three parts"),
    pytest.param(["\x1b", "[15~"], id="F5 as ESC, then [15~"),
    pytest.param(["\x1bO", "P"], id="F1 as ESC O, then P"),
    pytest.param(["\x1b", "x"], id="Alt-x as ESC, then x"),
    pytest.param([b"\xe4", b"\xb8\xad"], id="a UTF-8 character in two parts"),
]


@pytest.mark.parametrize("any_shell", ["dash", "bash"], indirect=True)
@pytest.mark.parametrize("parts", KEYS_IN_PARTS)
def test_a_key_whose_bytes_come_in_parts_leaves_nothing_to_the_shell(any_shell, parts):
    shell = any_shell
    run = shell.start(under_test().command)
    quit_to_the_pause(run)
    for part in parts:
        shell.type(part)
        time.sleep(APART)
    run.wait_for_end()
    shell.command("echo typed for the shell")
    assert "typed for the shell" in shell.shown(), \
        f"the shell's line as it was typed: {shell.shown()[-3:]!r}"
    assert shell.status() == 0, "the shell ran its line alone"


@pytest.mark.parametrize("any_shell", ["dash", "bash"], indirect=True)
def test_a_lone_esc_ends_the_pause_once_its_rest_has_not_come(any_shell):
    """ESC begins an escape sequence, or is the Escape key alone: the pause
    waits for the rest a while, then takes it alone, leaving nothing to the
    shell."""
    shell = any_shell
    run = shell.start(under_test().command)
    quit_to_the_pause(run)
    shell.type("\x1b")
    run.wait_for_end()
    shell.command("echo typed for the shell")
    assert "typed for the shell" in shell.shown(), \
        f"the shell's line as it was typed: {shell.shown()[-3:]!r}"
    assert shell.status() == 0, "the shell ran its line alone"


# How often the stream's bytes come, in seconds: closer together than the
# bytes of one key may be.
STREAM_PACE = 0.02


def test_a_stream_of_bytes_that_never_ends_a_key_cannot_hold_the_pause(shell):
    """An escape sequence begun, then its parameter bytes every 20 ms,
    without end and without a final byte: the pause takes ten reads of
    them, about a second, then ends while the stream goes on, and what
    comes after reaches the shell (its line, after a final byte)."""
    run = shell.start(under_test().command)
    quit_to_the_pause(run)
    shell.type("\x1b[")
    deadline = time.monotonic() + RUN_TIMEOUT
    while run.running():
        assert time.monotonic() < deadline, f"the pause ended within {RUN_TIMEOUT} s"
        shell.type("1")
        time.sleep(STREAM_PACE)
    shell.type("~" + ENTER)
    shell.type("echo after the stream" + ENTER)
    shell.wait_for("the shell's line run", lambda: "after the stream" in shell.shown())
