"""A small model of the sq_stack program, written apart from the program and
from the other tests' expected-output builders (steps): it reads any input
the way the program must and gives the text the program must write for it.

Tests run the real program on long random sessions, on every prefix of a
session, on fuzzing finds and on huge words, and compare its output byte for
byte with what this model says (model_check). Only the texts themselves are
shared with the other tests (sq_stack_testing.texts)."""

import re

from sq_stack_testing.texts import (FAIL, INSERT, MENU, NOT_NUMBER, PAUSE, SUCCESS, listing,
                                    popped, top)

CAPACITY = 100
EMPTY = -99999
SMALLEST, LARGEST = -2**31, 2**31 - 1

WHITE_SPACE = re.compile(rb"[ \t\n\r\v\f]*")
WORD = re.compile(rb"[^ \t\n\r\v\f]*")
NUMBER = re.compile(rb"([+-]?)([0-9]+)\Z")

# What one read finds.
END, NOT_A_NUMBER, A_NUMBER = "end", "not a number", "number"


def number_of(word):
    """The value of 'word' when it is a 32-bit number, else None. Leading
    zeros are dropped before the digits are counted, so a word of millions of
    zeros is still read without building a huge integer."""
    match = NUMBER.match(word)
    if not match:
        return None
    digits = match.group(2).lstrip(b"0") or b"0"
    if len(digits) > 10:
        return None
    value = int(digits) * (-1 if match.group(1) == b"-" else 1)
    return value if SMALLEST <= value <= LARGEST else None


class Reader:
    """Reads words from the whole input, as the program's number reader."""

    def __init__(self, data):
        """Start at the first byte of 'data', the whole input as bytes."""
        self.data = data
        self.pos = 0

    def read(self):
        """Return (END, None), (NOT_A_NUMBER, None) or (A_NUMBER, value). A
        word that is no number takes the rest of its line with it, line break
        included."""
        self.pos = WHITE_SPACE.match(self.data, self.pos).end()
        if self.pos == len(self.data):
            return END, None
        end = WORD.match(self.data, self.pos).end()
        value = number_of(self.data[self.pos:end])
        if value is not None:
            self.pos = end
            return A_NUMBER, value
        line_break = self.data.find(b"\n", end)
        self.pos = len(self.data) if line_break == -1 else line_break + 1
        return NOT_A_NUMBER, None


def expected_output(data):
    """Everything the program writes when 'data' (bytes) is its whole input."""
    reader = Reader(data)
    stack = []
    out = []
    while True:
        out.append(MENU)
        kind, choice = reader.read()
        out.append("\n")
        if kind == END:
            break
        if kind == NOT_A_NUMBER:
            out.append(NOT_NUMBER + "\n")
            continue
        if choice == 1:
            out.append(INSERT)
            kind, value = reader.read()
            if kind == END:
                out.append("\n")
                break
            if kind == NOT_A_NUMBER:
                out.append(NOT_NUMBER + "\n")
                continue
            if len(stack) < CAPACITY:
                stack.append(value)
                out.append(SUCCESS + "\n")
            else:
                out.append(FAIL + "\n")
        elif choice == 2:
            out.append(popped(stack.pop() if stack else EMPTY) + "\n")
        elif choice == 3:
            out.append(top(stack[-1] if stack else EMPTY) + "\n")
        elif choice == 4:
            out.append(listing(stack[::-1]) + "\n")
        else:
            break
    out.append(PAUSE + "\n")
    return "".join(out)
