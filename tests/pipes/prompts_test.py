"""The program driven through pipes by a script that writes each answer only
after the prompt it answers has arrived, as a course grader or an expect
script does (pexpect, on pipes). A program that keeps a prompt in its output
buffer while it waits for input makes this test time out."""

import subprocess

import pexpect
import pytest
from pexpect.fdpexpect import fdspawn

from sq_stack_testing.program import (check_output, check_output_ends, run, running, seconds,
                                      under_test, wait_for_exit, wait_limit)
from sq_stack_testing.settings import skip_unless
from sq_stack_testing.steps import (end_at_value_step, list_step, pop_step, push_step, quit_step,
                                    session, top_step)
from sq_stack_testing.texts import INSERT, MENU, PAUSE


class Conversation:
    """A running program, driven through pipes, and everything it has
    written so far to its standard output."""

    def __init__(self, program, process):
        """Talk to 'program' running as 'process' (see running)."""
        self.program = program
        self.process = process
        self.reader = fdspawn(process.stdout)
        self.output = b""

    def wait_for(self, text):
        """Read output until 'text' (encoded) has come; fail after
        wait_limit()."""
        limit, why = wait_limit()
        try:
            self.reader.expect_exact(self.program.encode(text), timeout=limit)
        except pexpect.TIMEOUT:
            raise AssertionError(
                f"no prompt {text!r} within {seconds(limit)}{why}: nothing more came, as when "
                f"the program waits for input with the prompt still in its output buffer; "
                f"the output so far ends "
                f"{(self.output + self.reader.before)[-80:]!r}") from None
        except pexpect.EOF:
            raise AssertionError(f"output ended before the prompt {text!r}; it ends "
                                 f"{(self.output + self.reader.before)[-80:]!r}") from None
        self.output += self.reader.before + self.reader.after

    def answer(self, line):
        """Write 'line' to the program's standard input."""
        self.process.stdin.write(line.encode("ascii"))
        self.process.stdin.flush()

    def finish(self):
        """Close the input, collect the rest of the output and the status."""
        self.process.stdin.close()
        limit, why = wait_limit()
        try:
            self.reader.expect(pexpect.EOF, timeout=limit)
        except pexpect.TIMEOUT:
            raise AssertionError(f"the output did not end within {seconds(limit)}{why} after "
                                 f"the end of input; it ends {self.reader.before[-80:]!r}") \
                from None
        self.output += self.reader.before
        return wait_for_exit(self.process)


@pytest.fixture
def talk():
    """A conversation with the program under test, whose error stream is
    not read; the program is stopped at the test's end."""
    program = under_test()
    with running(program.command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                 stderr=subprocess.DEVNULL) as process:
        yield Conversation(program, process)


def test_each_prompt_arrives_before_the_program_waits(talk):
    # (prompt to wait for, answer to give once it is there)
    script = [(MENU, "1\n"), (INSERT, "10\n"), (MENU, "1\n"), (INSERT, "20\n"),
              (MENU, "3\n"), (MENU, "4\n"), (MENU, "2\n"), (MENU, "0\n")]
    for prompt, reply in script:
        talk.wait_for(prompt)
        talk.answer(reply)
    status = talk.finish()

    check_output(talk.program, session(
        push_step(), push_step(), top_step(20), list_step([10, 20]), pop_step(20),
        quit_step()), talk.output)
    assert status == 0, "exit status"


def test_end_of_input_while_waiting_at_the_value_prompt(talk):
    talk.wait_for(MENU)
    talk.answer("1\n")
    talk.wait_for(INSERT)
    status = talk.finish()
    assert status == 0, "exit status"
    check_output(talk.program, session(end_at_value_step()), talk.output)


@pytest.mark.linux
def test_waiting_input_costs_no_write_per_prompt(tmp_path):
    """When the answers are already waiting, the prompts are not flushed one
    by one: output leaves in a few large writes. Counts Linux system calls."""
    program = under_test()
    skip_unless("strace")
    pushes = 150
    stdin = ("1\n7\n" * pushes + "4\n2\n3\n" * 50 + "0\n").encode("ascii")
    prompts = 2 * pushes + 3 * 50 + 1
    trace = tmp_path / "trace"
    result = run(["strace", "-f", "-e", "trace=write", "-o", str(trace)] + program.command, stdin)
    with open(trace, encoding="latin-1") as f:
        writes = sum(1 for line in f if "write(1," in line)
    assert result.returncode == 0, "exit status"
    check_output_ends(program, PAUSE + "\n", result.stdout, "\n  the pause line last")
    assert writes <= 10, f"{writes} writes for {prompts} prompts"
