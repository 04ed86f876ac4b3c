"""The output of each kind of step of a session, for the tests that build
the expected output step by step: what follows the choice prompt, up to and
including the next choice prompt (or the end of the run)."""

from sq_stack_testing.texts import (FAIL, INSERT, MENU, NOT_NUMBER, PAUSE, SUCCESS, listing,
                                    popped, top)


def push_step(stored=True):
    """A push: the value prompt, then success or, on a full stack, failure."""
    return "\n" + INSERT + (SUCCESS if stored else FAIL) + "\n" + MENU


def pop_step(value):
    """A pop that gave 'value'."""
    return "\n" + popped(value) + "\n" + MENU


def top_step(value):
    """A look at the top that found 'value'."""
    return "\n" + top(value) + "\n" + MENU


def list_step(values_bottom_first):
    """A listing of a stack holding these values (the last one on top)."""
    return "\n" + listing(list(reversed(values_bottom_first))) + "\n" + MENU


def bad_choice_step():
    """A word at the menu that is not a number."""
    return "\n" + NOT_NUMBER + "\n" + MENU


def bad_value_step():
    """A push answered with a word that is not a 32-bit number."""
    return "\n" + INSERT + NOT_NUMBER + "\n" + MENU


def quit_step():
    """A quit, or the end of input at the menu: the pause."""
    return "\n" + PAUSE + "\n"


def end_at_value_step():
    """The end of input at the value prompt: the pause."""
    return "\n" + INSERT + "\n" + PAUSE + "\n"


def session(*steps):
    """The whole output of a run: the first menu, then each step's text."""
    return MENU + "".join(steps)
