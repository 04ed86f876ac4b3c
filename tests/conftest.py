"""What every test file shares, loaded by pytest itself: the exit status
that tells ctest a file skipped for a missing tool, the markers of tests for
one platform, no test started past the file's deadline, a terminal of the
test's own, and a test file named as pytest finds one by default but this
suite does not."""

import fnmatch

import pytest

# The support package's own asserts report their values as the tests' do;
# this must come before it is imported.
pytest.register_assert_rewrite("sq_stack_testing")

from sq_stack_testing.program import (DEADLINE_SHARE, PLATFORMS, time_is_up, time_limit,
                                      under_test)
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


# ============================ The test file's time ===========================
# Past the file's deadline (program.py: the test file's time) no further test
# starts: pytest stops after the test in hand, saying why, and prints the
# failures so far while ctest's limit still leaves it time.

def pytest_sessionstart(session):
    """Read the file's time limit before any test: a wrong one stops the run
    at once (settings.bad_setting)."""
    time_limit()


def pytest_runtest_teardown(item, nextitem):
    """A test ends: stop the run here once the file's deadline has passed."""
    if nextitem is not None and time_is_up():
        limit = time_limit()
        items = item.session.items
        left = len(items) - items.index(item) - 1
        item.session.shouldstop = (
            f"the test file's deadline has passed ({DEADLINE_SHARE * limit:g} s into its "
            f"{limit:g} s time limit): {left} test{'s' if left > 1 else ''} after "
            f"{item.name} did not start")


# ============================ A test file's name =============================
# The suite runs FOLDER/NAME_test.py alone (pytest.ini; the folders'
# CMakeLists.txt, which refuse to configure with such a file there too): a
# file named test_NAME.py, as pytest finds test files by default, would be
# run by no one. It fails the run instead, saying what to rename it.

class MisnamedTestFile(pytest.File):
    """A test file that this suite would not run: its collection fails."""

    def collect(self):
        name = self.path.name
        raise self.CollectError(
            f"{self.path}: named as pytest finds test files by default, but this suite "
            f"runs only files named NAME_test.py: rename it "
            f"{name.removeprefix('test_').removesuffix('.py')}_test.py")


def pytest_collect_file(file_path, parent):
    """A test_NAME.py file, which pytest's own settings would collect."""
    if fnmatch.fnmatch(file_path.name, "test_*.py"):
        return MisnamedTestFile.from_parent(parent, path=file_path)
    return None


# ============================ A terminal =====================================

@pytest.fixture
def terminal():
    """A terminal of the test's own (terminal.Terminal) that reads the
    program under test's texts, closed at the test's end with whatever runs
    on it. The shell fixtures are the terminal tests' own
    (terminal/conftest.py)."""
    with Terminal(charset=under_test().terminal_charset) as terminal:
        yield terminal
