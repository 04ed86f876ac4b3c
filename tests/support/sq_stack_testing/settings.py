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


def setting(name, default=None):
    """The value of the environment variable 'name', or 'default'; without
    either, the test cannot run and fails naming the variable."""
    value = os.environ.get(name, default)
    if value is None:
        raise RuntimeError(f"the environment variable {name} is not set (ctest sets it)")
    return value


def skip_unless(tool):
    """Skip a test that needs 'tool' when it is missing, unless every test
    must run (SQ_STACK_REQUIRE_ALL=1, as in CI), where a missing tool fails."""
    if shutil.which(tool):
        return
    if setting("SQ_STACK_REQUIRE_ALL", "") == "1":
        raise AssertionError(f"{tool} is needed by this test but not installed")
    pytest.skip(MISSING_TOOL + tool)

