"""What a running program is doing, for the tests that act on it at a given
moment (a signal at the pause, a hang-up while it waits): its state as
/proc shows it, and a wait, with a deadline, until a condition holds."""

import time

from sq_stack_testing.program import RUN_TIMEOUT


def process_state(pid):
    """The one-letter state of process 'pid' as /proc shows it ("S" asleep,
    waiting in a read or in poll; "T" stopped; "Z" ended but not yet waited
    for), or "" once it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except (FileNotFoundError, ProcessLookupError):
        return ""


def wait_for(what, condition, timeout=RUN_TIMEOUT):
    """Wait until condition() is true; fail, naming 'what', when it is not
    within 'timeout' seconds."""
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"{what}: not within {timeout} s")
        time.sleep(0.01)
