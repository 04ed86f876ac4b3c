"""What every test file shares, loaded by pytest itself: the exit status
that tells ctest a file skipped for a missing tool, the markers of tests for
one platform, and the fixtures for tests at a terminal."""

import pytest

# The support package's own asserts report their values as the tests' do;
# this must come before it is imported.
pytest.register_assert_rewrite("sq_stack_testing")

from sq_stack_testing.program import PLATFORMS, under_test
from sq_stack_testing.settings import MISSING_TOOL, SKIPPED, skip_unless
from sq_stack_testing.terminal import Shell, Terminal

# ============================ The exit status for ctest =====================
# 77 (SKIPPED) when a test skipped for a missing tool and nothing failed; a
# skip of a test that does not apply here leaves it at 0.

missing_tools = []


def note_skip(report):
    """Remember a test (or file) that skipped for a missing tool."""
    if report.skipped and MISSING_TOOL in str(report.longrepr):
        missing_tools.append(report.nodeid)


def pytest_runtest_logreport(report):
    """A test's setup, call or teardown has ended."""
    note_skip(report)


def pytest_collectreport(report):
    """A test file has been collected."""
    note_skip(report)


def pytest_sessionfinish(session, exitstatus):
    """SKIPPED instead of 0 when a test skipped for a missing tool."""
    if exitstatus == pytest.ExitCode.OK and missing_tools:
        session.exitstatus = SKIPPED


# ============================ Platform markers ==============================
# @pytest.mark.linux or @pytest.mark.windows: the test applies only to the
# program built for that platform, and skips for the other one.

def pytest_runtest_setup(item):
    """Skip a test marked for a platform other than the program's."""
    platforms = [mark.name for mark in item.iter_markers() if mark.name in PLATFORMS]
    if platforms and under_test().platform not in platforms:
        pytest.skip(f"only for the {' or '.join(platforms)} program")


# ============================ Fixtures at a terminal =========================

def need_a_shell():
    """Skip without dash (fail in CI)."""
    skip_unless("dash")


@pytest.fixture
def shell(tmp_path):
    """An interactive dash on a terminal of the test's own, working in a
    folder of its own; gone at the test's end."""
    need_a_shell()
    with Shell(str(tmp_path)) as shell:
        yield shell


@pytest.fixture(scope="module")
def module_shell(tmp_path_factory):
    """One shell for a whole table of runs, which would otherwise spend
    much of their time starting one."""
    need_a_shell()
    with Shell(str(tmp_path_factory.mktemp("shell"))) as shell:
        yield shell


@pytest.fixture
def shared_shell(module_shell):
    """The module's shell; what a failed case leaves (the program running,
    the terminal raw) is mended after it."""
    yield module_shell
    module_shell.recover()


@pytest.fixture
def terminal():
    """Starts a Terminal (the same arguments); each goes at the test's end."""
    terminals = []

    def start(command, **options):
        terminals.append(Terminal(command, **options))
        return terminals[-1]

    yield start
    for started in terminals:
        started.close()
