"""Replays the fuzzing seeds and corpus (fuzz/seeds, fuzz/corpus) and every
fuzzing find kept as a regression (fuzz/regressions) through the built
program: each input ends the run with exit status 0 within the time limit,
the output ends with the pause line, and the whole output is what the model
(model.py) says. Needs no fuzzer."""

import os
import unittest

import hardening
import sqstack

TIMEOUT = 10  # seconds for one input; a hang fails the test


def inputs():
    """(name, path) of every file in the folders given with --inputs."""
    found = []
    for folder in hardening.OPTIONS.inputs:
        if os.path.isdir(folder):
            for name in sorted(os.listdir(folder)):
                path = os.path.join(folder, name)
                if os.path.isfile(path) and not name.startswith("README"):
                    found.append((os.path.join(os.path.basename(folder), name), path))
    return found


class CorpusReplay(unittest.TestCase):

    def test_the_corpus_is_there(self):
        self.assertGreater(len(inputs()), 0, f"no inputs in {hardening.OPTIONS.inputs}")

    def test_every_input_ends_the_run_as_it_should(self):
        pause = sqstack.PROGRAM.encode(sqstack.PAUSE + "\n")
        for name, path in inputs():
            with self.subTest(name):
                with open(path, "rb") as f:
                    data = f.read()
                result = hardening.check_with_model(self, data, timeout=TIMEOUT)
                self.assertTrue(result.stdout.endswith(pause), "ends with the pause line")


def add_options(parser):
    """This test's own option: where the inputs are."""
    parser.add_argument("--inputs", nargs="+", required=True,
                        help="folders of inputs to replay")


if __name__ == "__main__":
    hardening.main(add_options)
