"""The output of each kind of step of a session, for the end-to-end tests:
what follows the choice prompt, up to and including the next choice prompt
(or the end of the run)."""

from sq_stack_testing.texts import (FAIL, INSERT, MENU, NOT_NUMBER, PAUSE, SUCCESS, listing,
                                    popped, top)


def push_step(stored=True):
    return "\n" + INSERT + (SUCCESS if stored else FAIL) + "\n" + MENU


def pop_step(value):
    return "\n" + popped(value) + "\n" + MENU


def top_step(value):
    return "\n" + top(value) + "\n" + MENU


def list_step(values_bottom_first):
    """A listing of a stack holding these values (the last one on top)."""
    return "\n" + listing(list(reversed(values_bottom_first))) + "\n" + MENU


def bad_choice_step():
    return "\n" + NOT_NUMBER + "\n" + MENU


def bad_value_step():
    return "\n" + INSERT + NOT_NUMBER + "\n" + MENU


def quit_step():
    return "\n" + PAUSE + "\n"


def end_at_value_step():
    return "\n" + INSERT + "\n" + PAUSE + "\n"


def session(*steps):
    """The whole output of a run: the first menu, then each step's text."""
    return MENU + "".join(steps)
