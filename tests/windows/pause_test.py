"""The .exe's pause when standard input is a pipe, under Wine: the program's
own pause text and CR LF end the output, it does not wait for a byte more
(a driver that keeps the pipe open is not left hanging), and no command
processor is started, whatever COMSPEC names."""

import os
import subprocess

import pytest

from sq_stack_testing.program import (check_output, run, running, under_test, wait_for,
                                      windows_path)
from sq_stack_testing.steps import push_step, quit_step, session

pytestmark = pytest.mark.windows


def test_the_run_ends_while_the_input_pipe_stays_open():
    program = under_test()
    with running(program.command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                 stderr=subprocess.DEVNULL) as process:
        process.stdin.write(b"1 5\n0\n")
        process.stdin.flush()
        # The pipe stays open: the run must end by itself.
        wait_for("the end of the run, its input pipe open", lambda: process.poll() is not None)
        stdout = process.stdout.read()
    assert 0 == process.returncode, "exit status"
    check_output(program, session(push_step(), quit_step()), stdout,
                 "\n  the program's own pause text and CR LF last")


def test_comspec_naming_another_program_does_not_run_it():
    program = under_test()
    *wine, exe = program.command
    marker = os.environ["SQ_STACK_PROCESSOR_MARKER"]
    # COMSPEC as a Windows parent sets it: Wine takes its own value from its
    # registry at the start of each process, so the command processor sets
    # it and starts the program.
    command = [*wine, "cmd", "/c",
               f"set COMSPEC={windows_path(marker)}&& {windows_path(exe)}"]
    result = run(command, b"0\n")
    assert 0 == result.returncode, "exit status"
    check_output(program, session(quit_step()), result.stdout)
