"""The libraries that terminal tests preload, as the variables a program
started with them gets: into the program, raise_in_call.cpp, which raises a
signal inside one of the pause's calls, takes the key before the pause can
read it, finds no name for the terminal, or no conversion; for a job of a shell that has a library of its own preloaded,
none."""

import os

from sq_stack_testing.settings import setting


def raising(sig, when, call, nth=1):
    """The variables that preload raise_in_call.cpp (SQ_STACK_RAISE_LIBRARY)
    into the program, to raise 'sig' 'when' ("before", "after") its 'nth'
    call 'call' ("raw" or "cooked", the changes of settings to raw mode and
    back; "tcflush"; "tcdrain"). AddressSanitizer, which wants its own
    library first, is told to let it be."""
    asan = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
    return {"LD_PRELOAD": setting("SQ_STACK_RAISE_LIBRARY"),
            "SQ_STACK_RAISE": f"{int(sig)} {when} {call} {nth}", "ASAN_OPTIONS": asan}


def taking_the_key(file):
    """The variables that preload raise_in_call.cpp into the program to take
    the first key it wakes for before it reads it, as another reader of its
    terminal would, and write it to 'file'."""
    return {**raising(0, "before", "none"), "SQ_STACK_TAKE": str(file)}


def no_terminal_name():
    """The variables that preload raise_in_call.cpp into the program to have
    it find no name for its terminal, as for one whose device is not in
    /dev."""
    return {**raising(0, "before", "none"), "SQ_STACK_NO_NAME": "1"}


def no_conversions():
    """The variables that preload raise_in_call.cpp into the program to have
    it find no conversion of character sets in the C library."""
    return {**raising(0, "before", "none"), "SQ_STACK_NO_ICONV": "1"}


# For a job of a shell with a library preloaded: none in the program.
NOTHING_PRELOADED = {"LD_PRELOAD": ""}
