"""The program on pipes as a careless parent may hand them over: standard
input left in non-blocking mode, with the answers arriving in pieces and the
pipe empty whenever the program reads it, also kept open by a driver that
waits for each prompt, and standard output whose reader goes away before
the program has written everything."""

import contextlib
import os
import signal
import subprocess
import time

import pytest

from sq_stack_testing.program import (check_result, finish, read_with_deadline, running,
                                      under_test, wait_for_exit)
from sq_stack_testing.steps import list_step, push_step, quit_step, session
from sq_stack_testing.texts import INSERT, MENU, PAUSE, SUCCESS

# Seconds between two pieces of input: long enough that the program has read
# everything before and finds the pipe empty.
PIECE_GAP = 0.2

# Each case: the pieces of input in the order they arrive, and the output
# after the first menu.
PIECES = [
    pytest.param(["1 5\n", "4\n0\n"], [push_step(), list_step([5]), quit_step()],
                 id="the next choice later"),
    pytest.param(["1\n", "5\n4\n0\n"], [push_step(), list_step([5]), quit_step()],
                 id="the value later"),
    pytest.param(["1", "\n5\n4\n0\n"], [push_step(), list_step([5]), quit_step()],
                 id="a choice in two pieces"),
    pytest.param(["1 12", "34\n4\n0\n"], [push_step(), list_step([1234]), quit_step()],
                 id="a value in two pieces"),
]


@contextlib.contextmanager
def on_a_non_blocking_pipe(program, first=b""):
    """Start 'program' (see running) on a pipe left in non-blocking mode
    that holds the bytes 'first' from the start, its output and error
    stream pipes of ours; give the pipe's write end, unbuffered, and the
    process."""
    read_end, write_end = os.pipe()
    os.set_blocking(read_end, False)
    os.write(write_end, first)
    with os.fdopen(write_end, "wb", buffering=0) as pipe:
        with running(program.command, stdin=read_end, stdout=subprocess.PIPE,
                     stderr=subprocess.PIPE) as process:
            os.close(read_end)
            yield pipe, process


def run_in_pieces(program, pieces):
    """Run 'program' on a non-blocking pipe that holds the first of 'pieces'
    from the start and gets each next one a short while after the one
    before, then its end; return the finished run. A program that ends
    early gets no more pieces."""
    with on_a_non_blocking_pipe(program, pieces[0].encode("ascii")) as (pipe, process):
        for piece in pieces[1:]:
            time.sleep(PIECE_GAP)
            try:
                pipe.write(piece.encode("ascii"))
            except BrokenPipeError:
                break  # the program has ended: its output tells what it did
        pipe.close()
        return finish(process)


@pytest.mark.parametrize("pieces, steps", PIECES)
def test_answers_in_pieces_on_a_non_blocking_pipe(pieces, steps):
    check_result(under_test(), session(*steps), run_in_pieces(under_test(), pieces))


def test_each_prompt_comes_before_its_answer_on_a_non_blocking_pipe_kept_open():
    """A driver that waits for each prompt before it answers, on a pipe left
    non-blocking that it keeps open to the end: each wait for an answer is
    a wait for input, and each prompt is out before it."""
    program = under_test()
    with on_a_non_blocking_pipe(program) as (pipe, process):
        # Each answer, and what must come before the next one.
        for answer, reply in [(b"", MENU), (b"1\n", "\n" + INSERT),
                              (b"5\n", SUCCESS + "\n" + MENU),
                              (b"0\n", "\n" + PAUSE + "\n")]:
            pipe.write(answer)
            expected = program.encode(reply)
            assert expected == read_with_deadline(process.stdout, len(expected)), \
                f"what comes after {answer!r}"
        # The pipe stays open: the run must end by itself.
        result = finish(process)
    assert (0, b"", b"") == (result.returncode, result.stdout, result.stderr), \
        "exit status, nothing more on the output, the error stream unused"


@pytest.mark.linux
@pytest.mark.parametrize("answers", [pytest.param(b"1 7\n", id="a push"),
                                     pytest.param(b"0\n", id="a quit"),
                                     pytest.param(b"", id="end of input")])
def test_the_next_write_after_the_reader_is_gone_dies_of_sigpipe(answers):
    """The reader of the output closes it after the first menu; the program's
    next write ends it with SIGPIPE, as it ends any filter in a pipeline
    (a POSIX signal). What comes next: a report and the menu, the pause,
    the pause at the end of input."""
    program = under_test()
    with running(program.command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                 stderr=subprocess.PIPE) as process:
        menu = read_with_deadline(process.stdout, len(program.encode(MENU)))
        process.stdout.close()
        process.stdin.write(answers)
        process.stdin.close()
        status = wait_for_exit(process)
        stderr = read_with_deadline(process.stderr)
    assert menu == program.encode(MENU), "the first menu"
    assert status == -signal.SIGPIPE, "ended by SIGPIPE"
    assert stderr == b"", "nothing on the error stream"
