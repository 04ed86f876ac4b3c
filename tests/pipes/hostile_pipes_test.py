"""The program on pipes as a careless parent may hand them over: standard
input left in non-blocking mode, with the answers arriving in pieces and the
pipe empty whenever the program reads it, and standard output whose reader
goes away before the program has written everything."""

import os
import signal
import subprocess
import time
import unittest

from sq_stack_testing.program import check_result, under_test
from sq_stack_testing.runner import main
from sq_stack_testing.texts import MENU
from steps import list_step, push_step, quit_step, session

# Seconds between two pieces of input: long enough that the program has read
# everything before and finds the pipe empty.
PIECE_GAP = 0.2
RUN_TIMEOUT = 20.0

# Each case: a name, the pieces of input in the order they arrive, and the
# output after the first menu.
PIECES = [
    ("the next choice later", ["1 5\n", "4\n0\n"], [push_step(), list_step([5]), quit_step()]),
    ("the value later", ["1\n", "5\n4\n0\n"], [push_step(), list_step([5]), quit_step()]),
    ("a choice in two pieces", ["1", "\n5\n4\n0\n"], [push_step(), list_step([5]), quit_step()]),
    ("a value in two pieces", ["1 12", "34\n4\n0\n"],
     [push_step(), list_step([1234]), quit_step()]),
]


def run_in_pieces(program, pieces):
    """Run 'program' on a non-blocking pipe that holds the first of 'pieces'
    from the start and gets each next one a short while after the one
    before, then its end; return the finished run. A program that ends
    early gets no more pieces."""
    read_end, write_end = os.pipe()
    os.set_blocking(read_end, False)
    os.write(write_end, pieces[0].encode("ascii"))
    try:
        process = subprocess.Popen(program.command, stdin=read_end, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
    finally:
        os.close(read_end)
    try:
        for piece in pieces[1:]:
            time.sleep(PIECE_GAP)
            try:
                os.write(write_end, piece.encode("ascii"))
            except BrokenPipeError:
                break  # the program has ended: its output tells what it did
        os.close(write_end)
        write_end = None
        stdout, stderr = process.communicate(timeout=RUN_TIMEOUT)
    finally:
        if write_end is not None:
            os.close(write_end)
        if process.poll() is None:
            process.kill()
            process.communicate()
    return subprocess.CompletedProcess(program.command, process.returncode, stdout, stderr)


class NonBlockingInput(unittest.TestCase):

    def test_answers_in_pieces(self):
        for name, pieces, steps in PIECES:
            with self.subTest(name):
                check_result(self, under_test(), session(*steps),
                             run_in_pieces(under_test(), pieces))


class ReaderGone(unittest.TestCase):
    """The reader of the output closes it after the first menu; the program's
    next write ends it with SIGPIPE, as it ends any filter in a pipeline."""

    def test_the_next_write_dies_of_sigpipe(self):
        program = under_test()
        if program.platform != "linux":
            self.skipTest("SIGPIPE is a POSIX signal")
        # What comes next: a report and the menu, the pause, the pause at the
        # end of input.
        for name, answers in [("a push", b"1 7\n"), ("a quit", b"0\n"), ("end of input", b"")]:
            with self.subTest(name):
                with subprocess.Popen(program.command, stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE) as process:
                    try:
                        menu = process.stdout.read(len(program.encode(MENU)))
                        process.stdout.close()
                        process.stdin.write(answers)
                        process.stdin.close()
                        status = process.wait(timeout=RUN_TIMEOUT)
                    finally:
                        if process.poll() is None:
                            process.kill()
                    self.assertEqual(program.encode(MENU), menu, "the first menu")
                    self.assertEqual(-signal.SIGPIPE, status, "ended by SIGPIPE")
                    self.assertEqual(b"", process.stderr.read(), "nothing on the error stream")


if __name__ == "__main__":
    main()
