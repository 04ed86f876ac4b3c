"""The pytest plugin of the sq_stack tests (tests/pytest.ini loads it):

- the exit status tells ctest which of passed, failed and skipped a test
  file was: 77 (SKIPPED) when a test skipped for a missing tool and nothing
  failed; a skip of a test that does not apply here leaves it at 0;
- the run gets a temporary folder of its own as TMPDIR, for every temporary
  file and folder of its tests, deleted at the end;
- the test process leads a process group of its own, so that whatever it
  starts is in that group, whose other members it ends at the end;
- the reaper (reaper) ends that group, the tmux servers and terminal
  sessions recorded, and the folder, when the test process is killed;
- SIGTERM and SIGHUP end the run as Ctrl-C does, so that its cleanup runs.
"""

import os
import pkgutil
import signal
import sys
import tempfile

import pytest

import sq_stack_testing

# The helpers' own asserts report their values as the tests' do (this
# module and the package itself are imported already).
pytest.register_assert_rewrite(*(f"sq_stack_testing.{module.name}" for module in
                                 pkgutil.iter_modules(sq_stack_testing.__path__)
                                 if f"sq_stack_testing.{module.name}" not in sys.modules))

# Imported only now, so that they are rewritten too.
from sq_stack_testing.reaper import LEFTOVERS, processes
from sq_stack_testing.settings import MISSING_TOOL, SKIPPED

# Signals that end the run as Ctrl-C does.
ENDING_SIGNALS = (signal.SIGTERM, signal.SIGHUP)

# Names of the tests that skipped for a missing tool.
missing_tools = []


def in_the_foreground():
    """Whether this process is in the foreground job of its terminal, where
    Ctrl-C must still reach it."""
    try:
        tty = os.open("/dev/tty", os.O_RDONLY)
    except OSError:
        return False
    try:
        return os.tcgetpgrp(tty) == os.getpgrp()
    except OSError:
        return False
    finally:
        os.close(tty)


def own_group():
    """Make this process the leader of a new process group, unless it is a
    terminal's foreground job; whether the group now holds this process
    alone, so that all its other members will be what the tests start."""
    if in_the_foreground():
        return False
    if os.getpgrp() != os.getpid():
        try:
            os.setpgid(0, 0)
        except OSError:
            return False
    return [pid for pid, group, _, _ in processes() if group == os.getpgrp()] == [os.getpid()]


def interrupt(signum, frame):
    """End the run as Ctrl-C does: pytest tears the tests down, then
    pytest_unconfigure ends what is left. Further such signals are ignored
    so that the cleanup can finish."""
    for sig in ENDING_SIGNALS:
        signal.signal(sig, signal.SIG_IGN)
    raise KeyboardInterrupt(f"ended by {signal.Signals(signum).name}")


def pytest_configure(config):
    """The run's folder, process group, reaper and signal handlers."""
    sys.dont_write_bytecode = True
    folder = tempfile.mkdtemp(prefix="sq-stack-tests-")
    os.environ["TMPDIR"] = folder
    tempfile.tempdir = folder
    LEFTOVERS.add("folder", folder)
    if own_group():
        LEFTOVERS.add("group", os.getpgrp())
    LEFTOVERS.start_reaper()
    for sig in ENDING_SIGNALS:
        signal.signal(sig, interrupt)


def pytest_unconfigure(config):
    """End whatever is left, then let the reaper go."""
    for sig in ENDING_SIGNALS:
        signal.signal(sig, signal.SIG_IGN)
    LEFTOVERS.end_all()
    LEFTOVERS.stop_reaper()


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


def pytest_report_header(config):
    """Where the run's temporary files go, for whoever reads its output."""
    return f"temporary folder (deleted at the end): {tempfile.gettempdir()}"
