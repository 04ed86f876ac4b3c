"""What every test file shares, loaded by pytest itself: the exit status
that tells ctest a file skipped for a missing tool, the markers of tests for
one platform, and a terminal of the test's own."""

import pytest

# The support package's own asserts report their values as the tests' do;
# this must come before it is imported.
pytest.register_assert_rewrite("sq_stack_testing")

from sq_stack_testing.program import PLATFORMS, under_test
from sq_stack_testing.settings import MISSING_TOOL, SKIPPED
from sq_stack_testing.terminal import Terminal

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


# ============================ A terminal =====================================

@pytest.fixture
def terminal():
    """A terminal of the test's own (terminal.Terminal) that reads the
    program under test's texts, closed at the test's end with whatever runs
    on it. The shell fixtures are the terminal tests' own
    (terminal/conftest.py)."""
    with Terminal(charset=under_test().terminal_charset) as terminal:
        yield terminal
