"""End of input at every byte of a scripted session: for each prefix of the
script, the program exits with status 0 and writes what the model
(sq_stack_testing.model) says for that prefix, whether the input stops
between answers, inside a number, inside a word that is no number, or inside
the white space."""

import pytest

from sq_stack_testing.model_check import check_with_model

# A session that passes every kind of read: the parts are joined into one
# input, and that input is cut at every byte.
SCRIPT = b"".join([
    b"1 10\n",                   # a push, both answers on one line
    b"1\n-2147483648\r\n",       # a push answered on the next line, CR LF
    b"\t3 \v4\f\n",              # a look and a listing, odd white space
    b"abc 1 2\n",                # a word that is no number at the menu
    b"1 2147483648 junk\n",      # a number out of range at the value prompt
    b"+0001 +2147483647\n",      # signs and leading zeros
    b"1 x1\n",                   # a word at the value prompt
    b"99999999999\n",            # a number out of range at the menu
    b"2 2 2\n2\n4\n",            # pops past the bottom, an empty listing
    b"1\n\n  -0\n3\n",           # blank lines before a value
    b"-1\n",                     # a quit with a number other than 0
])


# Each case: where the input is cut, named by the bytes before the cut.
CUTS = [pytest.param(cut, id=f"{cut} bytes {SCRIPT[max(0, cut - 12):cut]!r}")
        for cut in range(len(SCRIPT) + 1)]


@pytest.mark.parametrize("cut", CUTS)
def test_end_of_input_at_every_byte(cut):
    check_with_model(SCRIPT[:cut])
