"""Replays the fuzzing seeds and corpus (fuzz/seeds, fuzz/corpus) and every
fuzzing find kept as a regression (fuzz/regressions) through the built
program: each input ends the run with exit status 0 within the time limit,
the output ends with the pause line, and the whole output is what the model
(sq_stack_testing.model) says. Needs no fuzzer. SQ_STACK_CORPUS lists the
folders to replay, separated by colons; a folder that is missing fails the
test."""

import os

import pytest

from sq_stack_testing.model_check import check_with_model
from sq_stack_testing.program import check_output_ends, under_test
from sq_stack_testing.settings import setting
from sq_stack_testing.texts import PAUSE


def folders():
    return setting("SQ_STACK_CORPUS").split(os.pathsep)


def inputs():
    """A case (path, named by its folder and name) for every file in the
    folders to replay, README files aside."""
    found = []
    for folder in folders():
        if not os.path.isdir(folder):
            raise FileNotFoundError(f"no folder of inputs to replay at {folder}")
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            if os.path.isfile(path) and not name.startswith("README"):
                found.append(pytest.param(path, id=os.path.join(os.path.basename(folder), name)))
    return found


def test_the_corpus_is_there():
    assert len(inputs()) > 0, f"no inputs in {folders()}"


@pytest.mark.parametrize("path", inputs())
def test_every_input_ends_the_run_as_it_should(path):
    with open(path, "rb") as f:
        data = f.read()
    result = check_with_model(data)
    check_output_ends(under_test(), PAUSE + "\n", result.stdout, "\n  the pause line last")
