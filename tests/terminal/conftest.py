"""The terminal tests' shells: an interactive dash on a terminal of the
test's own (terminal.Shell) that reads the program under test's texts, for
a program started as its job."""

import pytest

from sq_stack_testing.program import under_test
from sq_stack_testing.settings import setting, skip_unless
from sq_stack_testing.terminal import Shell


def need_a_shell():
    """Skip without dash (fail in CI)."""
    skip_unless("dash")


@pytest.fixture
def shell(tmp_path):
    """A shell working in a folder of its own; gone at the test's end."""
    need_a_shell()
    with Shell(str(tmp_path), charset=under_test().terminal_charset) as shell:
        yield shell


@pytest.fixture(scope="module")
def module_shell(tmp_path_factory):
    """One shell for a whole table of runs, which would otherwise spend
    much of their time starting one."""
    need_a_shell()
    with Shell(str(tmp_path_factory.mktemp("shell")),
               charset=under_test().terminal_charset) as shell:
        yield shell


@pytest.fixture
def shared_shell(module_shell):
    """The module's shell; what a failed case leaves (the program running,
    the terminal raw) is mended after it."""
    yield module_shell
    module_shell.recover()


@pytest.fixture
def held_shell(tmp_path):
    """A shell that a test can hold at the instant it takes its terminal back
    from a stopped job (SQ_STACK_HOLD_LIBRARY, hold_the_foreground.cpp):
    the file 'hold' in its folder holds it, 'held' shows up once it is held,
    and the file 'go' lets it go on. Gone at the test's end."""
    need_a_shell()
    env = {"LD_PRELOAD": setting("SQ_STACK_HOLD_LIBRARY"), "SQ_STACK_HOLD": str(tmp_path)}
    with Shell(str(tmp_path), env=env, charset=under_test().terminal_charset) as shell:
        yield shell
