"""What ctest tells a test, and the tools a test may lack: its settings come
from environment variables that ctest sets on the test, and a test that
needs a missing tool skips (or fails where every test must run). The suite's
conftest.py turns a skip for a missing tool into the exit status that ctest
reports as skipped."""

import os
import shutil

import pytest

# The exit status for "skipped"; each Python test has it as SKIP_RETURN_CODE.
SKIPPED = 77

# How a skip for a missing tool starts its reason, so that conftest.py can
# tell it from a skip of a test that does not apply (another platform).
MISSING_TOOL = "not installed: "


def setting(name, default=None, choices=None):
    """The value of the environment variable 'name', or 'default'; one of
    'choices', when given. Without either, or with another value, the test
    run stops with a message that names the variable (bad_setting)."""
    __tracebackhide__ = True
    value = os.environ.get(name, default)
    if value is None:
        bad_setting(name, "is not set (ctest sets it)")
    if choices is not None and value not in choices:
        bad_setting(name, f"is {value!r}; it may be {' or '.join(map(repr, choices))}")
    return value


def parsed_setting(name, parse, form, default=None):
    """parse(value) of the setting 'name' (see setting); a value that parse
    refuses (ValueError) stops the run, saying that the value must be
    'form'."""
    __tracebackhide__ = True
    value = setting(name, default)
    try:
        return parse(value)
    except ValueError:
        pass
    bad_setting(name, f"is {value!r}; it must be {form}")


def bad_setting(name, why):
    """Stop the whole test run: the setting 'name' 'why'."""
    __tracebackhide__ = True
    pytest.exit(f"the environment variable {name} {why}", returncode=pytest.ExitCode.USAGE_ERROR)


def skip_unless(tool):
    """Skip a test that needs 'tool' when it is missing, unless every test
    must run (SQ_STACK_REQUIRE_ALL=1, as in CI), where a missing tool fails."""
    skip_unless_found(tool, shutil.which(tool))


def skip_unless_found(what, found):
    """Skip a test that needs 'what' (a tool, or a package's files), which is
    there when 'found', as skip_unless does."""
    if found:
        return
    if setting("SQ_STACK_REQUIRE_ALL", "", choices=("", "0", "1")) == "1":
        raise AssertionError(f"{what} is needed by this test but not installed")
    pytest.skip(MISSING_TOOL + what)
