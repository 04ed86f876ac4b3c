"""Whole sessions of the sq_stack program: scripted input, the whole output
compared byte for byte, and exit status 0."""

import heapq
import math
import re

import pytest

from sq_stack_testing import texts
from sq_stack_testing.program import buffer_size, check_result, check_run, run, under_test
from sq_stack_testing.steps import (bad_choice_step, bad_value_step, end_at_value_step, list_step,
                                    pop_step, push_step, quit_step, session, top_step)
from sq_stack_testing.texts import EMPTY_VALUE, MENU_LINES


# The texts these tests expect, checked against their known GBK sizes and a
# few spelled-out bytes, so that a typo here cannot hide a typo there.

def test_menu_lines_have_their_gbk_sizes():
    sizes = [len(line.encode("gbk")) for line in MENU_LINES]
    assert sizes == [18, 24, 8, 9, 9, 15, 17, 9, 24, 22]


def test_reports_have_their_gbk_sizes():
    reports = [texts.INSERT, texts.SUCCESS, texts.FAIL, texts.popped("%d"), texts.top("%d"),
               texts.LISTING, texts.EMPTY_LISTING]
    assert [len(t.encode("gbk")) for t in reports] == [27, 19, 16, 22, 22, 25, 21]


def test_full_width_colon_is_a3ba():
    assert MENU_LINES[3].encode("gbk") == b"\t1\xa3\xba\xc8\xeb\xd5\xbb\n"


# Each case: the input, and the output after the first menu.
CASES = [
    pytest.param("0\n", [quit_step()], id="quit at once"),
    pytest.param("5\n", [quit_step()], id="quit with 5"),
    pytest.param("7\n", [quit_step()], id="quit with 7"),
    pytest.param("-1\n", [quit_step()], id="quit with -1"),
    pytest.param("2147483647\n", [quit_step()], id="quit with the largest int"),
    pytest.param("2\n0\n", [pop_step(EMPTY_VALUE), quit_step()], id="pop an empty stack"),
    pytest.param("3\n0\n", [top_step(EMPTY_VALUE), quit_step()], id="top of an empty stack"),
    pytest.param("4\n0\n", [list_step([]), quit_step()], id="list an empty stack"),
    pytest.param("1\n42\n4\n0\n", [push_step(), list_step([42]), quit_step()],
                 id="push and list one"),
    pytest.param("1\n10\n1\n20\n4\n3\n2\n3\n0\n",
                 [push_step(), push_step(), list_step([10, 20]), top_step(20), pop_step(20),
                  top_step(10), quit_step()], id="last in, first out"),
    pytest.param("1\n5\n3\n4\n3\n4\n2\n2\n0\n",
                 [push_step(), top_step(5), list_step([5]), top_step(5), list_step([5]),
                  pop_step(5), pop_step(EMPTY_VALUE), quit_step()],
                 id="look and list leave the stack"),
    pytest.param("1\n-99999\n2\n2\n0\n",
                 [push_step(), pop_step(-99999), pop_step(EMPTY_VALUE), quit_step()],
                 id="-99999 pops like an empty stack"),
    pytest.param("1\n-2147483648\n1\n2147483647\n4\n0\n",
                 [push_step(), push_step(), list_step([-2147483648, 2147483647]), quit_step()],
                 id="int32 extremes"),
    pytest.param("1\n007\n1\n-0\n1\n+12\n4\n0\n",
                 [push_step(), push_step(), push_step(), list_step([7, 0, 12]), quit_step()],
                 id="leading zeros and signs"),
    pytest.param("1 42 1 43 4 0\n", [push_step(), push_step(), list_step([42, 43]), quit_step()],
                 id="several values on one line"),
    pytest.param(" \t1\r\n\v\f 9\r\n4\r\n0\r\n", [push_step(), list_step([9]), quit_step()],
                 id="white space of every kind"),
    pytest.param("1\n3\n4\n0", [push_step(), list_step([3]), quit_step()],
                 id="input without a final line break"),
    # The end of input: at the menu it ends the run as a quit does, at the
    # value prompt after the prompt's line.
    pytest.param("", [quit_step()], id="end of input at once"),
    pytest.param("\n\n  ", [quit_step()], id="end of input after white space at the menu"),
    pytest.param("1\n5\n", [push_step(), quit_step()],
                 id="end of input at the menu after a push"),
    pytest.param("1", [end_at_value_step()], id="end of input at the value prompt"),
    pytest.param("1\n", [end_at_value_step()],
                 id="end of input at the value prompt after a line break"),
    pytest.param("1 \n\t", [end_at_value_step()],
                 id="end of input at the value prompt after white space"),
]

# Words at the menu that are not a choice: each is answered with a warning
# and the menu, and the stack keeps its one element.
BAD_CHOICES = [pytest.param(word, id=ascii(word)) for word in [
    "abc", "1x", "3.5", "0x10", "+", "-", "99999999999", "2147483648", "-2147483649",
    "\xa3\xba",  # a full-width colon's GBK bytes
    "\x1a",  # Ctrl-Z: an ordinary byte in a pipe, not the end of input
]]

# Words at the value prompt that are not a 32-bit number.
BAD_VALUES = ["xyz", "3.5", "0x10", "2147483648", "-2147483649", "99999999999", "+", "1e3"]


@pytest.mark.parametrize("stdin, steps", CASES)
def test_main_paths(stdin, steps):
    check_run(under_test(), stdin, session(*steps))


@pytest.mark.parametrize("word", BAD_CHOICES)
def test_words_at_the_menu_that_are_not_numbers(word):
    stdin = f"1\n8\n{word} 2\n4\n0\n".encode("latin-1")
    check_run(under_test(), stdin,
              session(push_step(), bad_choice_step(), list_step([8]), quit_step()))


@pytest.mark.parametrize("word", BAD_VALUES)
def test_words_at_the_value_prompt_that_are_not_numbers(word):
    check_run(under_test(), f"1\n8\n1\n{word} 7\n4\n0\n",
              session(push_step(), bad_value_step(), list_step([8]), quit_step()))


def test_a_bad_word_drops_only_its_own_line():
    check_run(under_test(), "abc def 1 5\n1\n6\n4\n0\n",
              session(bad_choice_step(), push_step(), list_step([6]), quit_step()))


def test_a_bad_word_at_the_end_of_input():
    check_run(under_test(), "abc", session(bad_choice_step(), quit_step()))


def test_the_hundred_and_first_push_fails():
    stdin = "".join(f"1\n{i}\n" for i in range(1, 102)) + "3\n0\n"
    steps = [push_step() for _ in range(100)] + [push_step(False), top_step(100), quit_step()]
    check_run(under_test(), stdin, session(*steps))


def test_a_full_stack_lists_from_top_to_bottom_and_empties():
    values = [i * 1000003 - 50000000 for i in range(100)]
    stdin = "".join(f"1 {v}\n" for v in values) + "4\n" + "2\n" * 101 + "4\n0\n"
    steps = ([push_step() for _ in values] + [list_step(values)]
             + [pop_step(v) for v in reversed(values)] + [pop_step(EMPTY_VALUE)]
             + [list_step([]), quit_step()])
    check_run(under_test(), stdin, session(*steps))


# The room the longest number needs in the program's output buffer: a sign
# and ten digits.
LONGEST_NUMBER = -2147483648
LONGEST = len(str(LONGEST_NUMBER))
# A number of each length from one character to the longest's.
OF_EVERY_LENGTH = [7] + [-int("1" * digits) for digits in range(1, LONGEST)]


def filling_steps():
    """The steps that fill the output buffer before the number: (input,
    steps) each, every one starting and ending on an empty stack. A push
    and a pop of a number of each length give sizes one byte apart, so
    that whatever the sizes of the texts, some mix of them ends anywhere
    past a few kilobytes."""
    return ([("x\n", [bad_choice_step()]), ("1 x\n", [bad_value_step()]),
             ("2\n", [pop_step(EMPTY_VALUE)]), ("3\n", [top_step(EMPTY_VALUE)]),
             ("4\n", [list_step([])])]
            + [(f"1 {value}\n2\n", [push_step(), pop_step(value)])
               for value in OF_EVERY_LENGTH])


def a_mix_of_steps(sizes, look, total, what):
    """How many of each step, of these 'sizes' in bytes, and how many looks
    of 'look' bytes after them, come to exactly 'total' bytes: (the count of
    each step, the count of looks), with the fewest bytes of steps. The
    least sum of steps for each remainder that the looks leave is searched
    for (Dijkstra's search over the remainders modulo 'look'); the looks
    make up the rest. Fails, saying 'what' and why, when no mix does."""
    least = {0: (0, None, None)}  # remainder: (bytes of steps, step added last, remainder before)
    frontier = [(0, 0)]
    while frontier:
        reached, remainder = heapq.heappop(frontier)
        if reached > least[remainder][0]:
            continue
        for step, size in enumerate(sizes):
            after = (remainder + size) % look
            if after not in least or reached + size < least[after][0]:
                least[after] = (reached + size, step, remainder)
                heapq.heappush(frontier, (reached + size, after))
    remainder = total % look
    if remainder not in least:
        raise AssertionError(
            f"{what}: the steps' sizes ({', '.join(map(str, sizes))} bytes) and a look's "
            f"({look}) are all multiples of {math.gcd(look, *sizes)}, and the {total} bytes "
            f"to fill are not")
    if least[remainder][0] > total:
        raise AssertionError(
            f"{what}: the fewest bytes of steps that the looks can make up to {total} bytes "
            f"are {least[remainder][0]}, more than that")
    counts = [0] * len(sizes)
    while remainder:
        _, step, remainder = least[remainder]
        counts[step] += 1
    return counts, (total - sum(c * size for c, size in zip(counts, sizes))) // look


def the_mix_at_the_edge(size, room, longer=0):
    """a_mix_of_steps of filling_steps() and looks at LONGEST_NUMBER that
    puts the number where 'room' bytes of the output buffer are left, each
    text's size in bytes size(text), with the menu 'longer' bytes longer
    (each step ends with it)."""
    fillers = filling_steps()
    sizes = [size("".join(steps)) + longer * len(steps) for _, steps in fillers]
    look = size(top_step(LONGEST_NUMBER)) + longer
    # Before the number: the push, and the start of its look's report.
    total = buffer_size() - room - (size(push_step()) + longer) - size("\n" + texts.TOP)
    return a_mix_of_steps(sizes, look, total,
                          f"no session puts a number where {room} bytes are left")


def a_number_at_the_buffers_end(program, room):
    """A session whose output, after the first menu, collects in the buffer
    until a look at the top puts LONGEST_NUMBER where exactly 'room' bytes
    are left: (its input, the steps after the first menu). Steps that leave
    the stack empty fill the buffer first (filling_steps), a mix of them
    searched for (the_mix_at_the_edge); then a push of the number and looks
    at it. The buffer holds the texts as the program stores them, with LF
    line breaks; the first menu leaves at the first read, and the rest of
    the input is read at once, from a file."""
    counts, looks = the_mix_at_the_edge(lambda text: len(text.encode(program.charset)), room)
    stdin, steps = "", []
    for count, (filler_input, filler_steps) in zip(counts, filling_steps()):
        stdin += filler_input * count
        steps += filler_steps * count
    looks += 2  # the one at the edge, and one after it
    stdin += f"1 {LONGEST_NUMBER}\n" + "3\n" * looks + "0\n"
    steps += [push_step()] + [top_step(LONGEST_NUMBER)] * looks + [quit_step()]
    return stdin, steps


# Each case: the bytes left in the output buffer when the longest number
# comes, from none to just its own: a number that does not fit must go out
# whole after the buffer, one that fits whole in it.
ROOMS = [pytest.param(room, id="no room left" if room == 0 else
                      f"{room} byte{'s' if room > 1 else ''} left") for room in range(LONGEST + 1)]


@pytest.mark.parametrize("room", ROOMS)
def test_a_number_where_the_output_buffer_ends_arrives_whole(room, tmp_path):
    program = under_test()
    stdin, steps = a_number_at_the_buffers_end(program, room)
    path = tmp_path / "input"
    path.write_text(stdin)
    with open(path, "rb") as stdin_file:
        result = run(program.command, stdin=stdin_file)
    check_result(program, session(*steps), result,
                 f"\n  {LONGEST_NUMBER} came where the output buffer had {room} bytes left")


# A menu longer by up to this many bytes: the search finds these sessions
# whatever the texts' sizes, where steps of three fixed kinds missed about
# one menu length in five.
LONGER_MENUS = 60


def test_the_sessions_at_the_buffers_edge_are_found_for_a_menu_of_any_length():
    def gbk_size(text):
        return len(text.encode("gbk"))

    fillers = [gbk_size("".join(steps)) for _, steps in filling_steps()]
    menus = [len(steps) for _, steps in filling_steps()]
    look, push = gbk_size(top_step(LONGEST_NUMBER)), gbk_size(push_step())
    for longer in range(LONGER_MENUS + 1):
        for room in range(LONGEST + 1):
            counts, looks = the_mix_at_the_edge(gbk_size, room, longer)
            # Where the number starts: after the steps, the looks, the push
            # and the start of its look's report.
            start = (sum(count * (size + longer * menu)
                         for count, size, menu in zip(counts, fillers, menus))
                     + looks * (look + longer) + push + longer + gbk_size("\n" + texts.TOP))
            assert start == buffer_size() - room, f"a menu {longer} bytes longer, {room} left"


# Each case: steps that no mix makes up to the bytes to fill, and what the
# failure says of why.
NO_MIX = [
    pytest.param([40, 60], 100, 1030, "the steps' sizes (40, 60 bytes) and a look's (100) are all "
                 "multiples of 20, and the 1030 bytes to fill are not",
                 id="sizes that share a factor"),
    pytest.param([7], 5, 4, "the fewest bytes of steps that the looks can make up to 4 bytes "
                 "are 14, more than that", id="too few bytes to fill"),
]


@pytest.mark.parametrize("sizes, look, total, why", NO_MIX)
def test_a_mix_that_cannot_be_found_names_the_cause(sizes, look, total, why):
    with pytest.raises(AssertionError, match=f"^no mix here: {re.escape(why)}$"):
        a_mix_of_steps(sizes, look, total, "no mix here")
