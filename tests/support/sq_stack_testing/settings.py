"""How a test script runs under ctest: its settings come from environment
variables that ctest sets on the test, a test that needs a missing tool skips
(or fails where every test must run), and the exit status tells ctest which
of passed, failed and skipped the script was."""

import os
import shutil
import sys
import unittest

# The exit status for "skipped"; each Python test has it as SKIP_RETURN_CODE.
SKIPPED = 77

# How a skip for a missing tool starts its reason, so that the runner can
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
    raise unittest.SkipTest(MISSING_TOOL + tool)


def main():
    """Run the calling script's tests; exit with 1 when one failed, else
    with SKIPPED when one skipped for a missing tool, else with 0."""
    result = unittest.main(module="__main__", exit=False, verbosity=2).result
    if not result.wasSuccessful():
        sys.exit(1)
    if any(reason.startswith(MISSING_TOOL) for _, reason in result.skipped):
        sys.exit(SKIPPED)
    sys.exit(0)
