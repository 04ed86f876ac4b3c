"""The program driven through pipes by a script that writes each answer only
after the prompt it answers has arrived, as a course grader or an expect
script does. A program that keeps a prompt in its output buffer while it
waits for input makes this test time out."""

import os
import selectors
import subprocess
import tempfile
import time
import unittest

from sq_stack_testing.program import check_output, under_test
from sq_stack_testing.runner import main, skip_unless
from sq_stack_testing.texts import INSERT, MENU, PAUSE
from steps import end_at_value_step, list_step, pop_step, push_step, quit_step, session, top_step

PROMPT_TIMEOUT = 10.0  # seconds to wait for one prompt


class Conversation:
    """A running program and everything it has written so far."""

    def __init__(self, program):
        self.program = program
        self.process = subprocess.Popen(program.command, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        os.set_blocking(self.process.stdout.fileno(), False)
        self.selector = selectors.DefaultSelector()
        self.selector.register(self.process.stdout, selectors.EVENT_READ)
        self.output = b""

    def wait_for(self, text):
        """Read output until it ends with 'text' (encoded); fail on time-out."""
        wanted = self.program.encode(text)
        deadline = time.monotonic() + PROMPT_TIMEOUT
        while not self.output.endswith(wanted):
            left = deadline - time.monotonic()
            if left <= 0 or not self.selector.select(left):
                raise AssertionError(f"no prompt {text!r} within {PROMPT_TIMEOUT} s; "
                                     f"output so far ends {self.output[-80:]!r}")
            chunk = self.process.stdout.read()
            if not chunk:
                raise AssertionError(f"output ended before the prompt {text!r}")
            self.output += chunk

    def answer(self, line):
        self.process.stdin.write(line.encode("ascii"))
        self.process.stdin.flush()

    def finish(self):
        """Close the input, collect the rest of the output and the status."""
        self.process.stdin.close()
        os.set_blocking(self.process.stdout.fileno(), True)
        self.output += self.process.stdout.read()
        return self.process.wait(timeout=PROMPT_TIMEOUT)

    def kill(self):
        """Stop the program if it still runs, and close its pipes."""
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        for pipe in (self.process.stdin, self.process.stdout, self.process.stderr):
            pipe.close()
        self.selector.close()


class PipeDriven(unittest.TestCase):

    def test_each_prompt_arrives_before_the_program_waits(self):
        talk = Conversation(under_test())
        self.addCleanup(talk.kill)
        # (prompt to wait for, answer to give once it is there)
        script = [(MENU, "1\n"), (INSERT, "10\n"), (MENU, "1\n"), (INSERT, "20\n"),
                  (MENU, "3\n"), (MENU, "4\n"), (MENU, "2\n"), (MENU, "0\n")]
        for prompt, reply in script:
            talk.wait_for(prompt)
            talk.answer(reply)
        status = talk.finish()

        check_output(self, talk.program, session(
            push_step(), push_step(), top_step(20), list_step([10, 20]), pop_step(20),
            quit_step()), talk.output)
        self.assertEqual(0, status)

    def test_end_of_input_while_waiting_at_the_value_prompt(self):
        talk = Conversation(under_test())
        self.addCleanup(talk.kill)
        talk.wait_for(MENU)
        talk.answer("1\n")
        talk.wait_for(INSERT)
        self.assertEqual(0, talk.finish())
        check_output(self, talk.program, session(end_at_value_step()), talk.output)


class ScriptedInput(unittest.TestCase):
    """When the answers are already waiting, the prompts are not flushed one
    by one: output leaves in a few large writes."""

    def test_waiting_input_costs_no_write_per_prompt(self):
        program = under_test()
        if program.platform != "linux":
            self.skipTest("counts Linux system calls")
        skip_unless("strace")
        pushes = 150
        stdin = ("1\n7\n" * pushes + "4\n2\n3\n" * 50 + "0\n").encode("ascii")
        prompts = 2 * pushes + 3 * 50 + 1
        with tempfile.TemporaryDirectory() as folder:
            trace = os.path.join(folder, "trace")
            result = subprocess.run(["strace", "-f", "-e", "trace=write", "-o", trace]
                                    + program.command,
                                    input=stdin, capture_output=True, timeout=60, check=False)
            with open(trace, encoding="latin-1") as f:
                writes = sum(1 for line in f if "write(1," in line)
        self.assertEqual(0, result.returncode)
        self.assertTrue(result.stdout.endswith(program.encode(PAUSE + "\n")))
        self.assertLessEqual(writes, 10, f"{writes} writes for {prompts} prompts")


if __name__ == "__main__":
    main()
