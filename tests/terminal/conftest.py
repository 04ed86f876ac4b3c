"""The terminal tests' shells: an interactive dash on a terminal of the
test's own (terminal.Shell) that reads the program under test's texts, for
a program started as its job."""

import pytest

from sq_stack_testing.program import under_test
from sq_stack_testing.settings import skip_unless
from sq_stack_testing.terminal import Shell


def need_a_shell():
    """Skip without dash (fail in CI)."""
    skip_unless("dash")


@pytest.fixture
def shell(tmp_path):
    """A shell working in a folder of its own; gone at the test's end."""
    need_a_shell()
    with Shell(str(tmp_path), under_test().terminal_charset) as shell:
        yield shell


@pytest.fixture(scope="module")
def module_shell(tmp_path_factory):
    """One shell for a whole table of runs, which would otherwise spend
    much of their time starting one."""
    need_a_shell()
    with Shell(str(tmp_path_factory.mktemp("shell")), under_test().terminal_charset) as shell:
        yield shell


@pytest.fixture
def shared_shell(module_shell):
    """The module's shell; what a failed case leaves (the program running,
    the terminal raw) is mended after it."""
    yield module_shell
    module_shell.recover()
