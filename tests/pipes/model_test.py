"""Model-based random test: seeded random sessions of thousands of reads run
through the program and compared byte for byte with the model
(sq_stack_testing.model).

A session mixes pushes of random 32-bit values, pops, looks and listings with
words that are not numbers, numbers out of range, several answers on a line,
odd white space, and ends with a quit, with the end of input after a whole
answer, or with the end of input at a random byte. A failure names its seed;
SQ_STACK_SEEDS runs the seeds it lists (separated by spaces) instead of the
usual ones, e.g. seed 7 alone:

    SQ_STACK_SEEDS=7 ctest --preset default -R pipes.model
"""

import random

import pytest

from sq_stack_testing.model_check import check_with_model
from sq_stack_testing.settings import parsed_setting

SEEDS = list(range(1, 13))
STEPS = 2500  # steps of a session; a step is one or two reads

WHITE = [" ", " ", " ", "\t", "\r", "\v", "\f"]
NOT_NUMBERS = ["abc", "1x", "3.5", "0x10", "+", "-", "--1", "+-2", "1e3", "1,000", "x1",
               "\xa3\xba", "\xff", "\x00", "12\x007", "4-", "\xd9\xa3"]
OUT_OF_RANGE = ["2147483648", "-2147483649", "4294967296", "99999999999", "9" * 30,
                "-" + "9" * 20, "+2147483648", "00000000002147483648"]
SPECIAL_VALUES = [0, -1, 1, -99999, 2**31 - 1, -2**31, 100]


def separator(rng, line_break_likely):
    """White space between two words: one or more blanks of any kind, a line
    break when 'line_break_likely' says so, sometimes as CR LF."""
    text = "".join(rng.choice(WHITE) for _ in range(rng.choice([1, 1, 1, 2, 5])))
    if rng.random() < line_break_likely:
        text += rng.choice(["\n", "\n", "\r\n", "\n\n"])
    return text


def spelled(rng, value):
    """'value' as a word, sometimes with a + sign or leading zeros."""
    sign = "-" if value < 0 else rng.choice(["", "", "", "+"])
    zeros = "0" * rng.choice([0, 0, 0, 0, 1, 3, 12])
    return sign + zeros + str(abs(value))


def a_value(rng):
    """A value for a push: mostly random over the whole 32-bit range."""
    if rng.random() < 0.15:
        return rng.choice(SPECIAL_VALUES)
    return rng.randrange(-2**31, 2**31)


def a_bad_word(rng):
    """A word that is not a 32-bit number, and the junk after it on its line
    (the program drops the line, so the junk is never read)."""
    word = rng.choice(NOT_NUMBERS + OUT_OF_RANGE)
    junk = rng.choice(["", "", " 1 2 3", " 4 4", "\tabc 0"])
    return word + junk + rng.choice(["\n", "\r\n"])


def random_session(rng, steps):
    """The input of one random session, as bytes. The
    weights change every few hundred steps, so that the stack fills up to its
    limit at times and is emptied past its bottom at others."""
    parts = []
    weights = None
    for step in range(steps):
        if step % 300 == 0:
            weights = [rng.choice([1, 4, 12]), rng.choice([1, 3, 8]), 2, 2, 1, 1]
        kind = rng.choices(["push", "pop", "look", "list", "bad choice", "bad value"],
                           weights)[0]
        gap = separator(rng, 0.5)
        if kind == "push":
            parts.append(spelled(rng, 1) + separator(rng, 0.3) + spelled(rng, a_value(rng)) + gap)
        elif kind == "pop":
            parts.append(spelled(rng, 2) + gap)
        elif kind == "look":
            parts.append(spelled(rng, 3) + gap)
        elif kind == "list":
            parts.append(spelled(rng, 4) + gap)
        elif kind == "bad choice":
            parts.append(a_bad_word(rng))
        else:
            parts.append(spelled(rng, 1) + separator(rng, 0.3) + a_bad_word(rng))
    text = "".join(parts)
    ending = rng.choice(["quit", "end after an answer", "end at a random byte"])
    if ending == "quit":
        text += spelled(rng, rng.choice([0, 0, 5, -1, 7, 2**31 - 1, -2**31])) + "\n" + "1 5 4\n"
    elif ending == "end at a random byte":
        text = text[: rng.randrange(len(text) + 1)]
    return text.encode("latin-1")


def seeds():
    """The seeds to run: SQ_STACK_SEEDS's, or else SEEDS."""
    return parsed_setting("SQ_STACK_SEEDS", lambda value: [int(seed) for seed in value.split()],
                          "whole numbers separated by spaces, as in SQ_STACK_SEEDS='7 12'",
                          default="") or SEEDS


@pytest.mark.parametrize("seed", [
    pytest.param(seed, id=f"seed {seed}") for seed in seeds()])
def test_a_random_session_matches_the_model(seed):
    check_with_model(random_session(random.Random(seed), STEPS))
