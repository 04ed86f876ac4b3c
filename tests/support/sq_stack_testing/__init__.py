"""What the sq_stack tests share, one package for all of them:

  texts        every text the program writes
  program      the program under test, running a process with a deadline,
               its state, the size of its buffers, and the comparison of
               its output
  compare      how a failed comparison is shown
  steps        the output of each kind of step of a session
  model        a model of the program, for any input
  model_check  a run with its output capped, checked against the model
  terminal     a pseudo-terminal of the test's own, and the one way to
               start a program on it, beside it, or as a job of an
               interactive shell on it (dash, or another of SHELLS)
  start        the options a program starts with there (signals ignored
               or blocked, a session of its own, ...), checked before it
               starts, and the launcher that gives them to a shell's job
  modes        a terminal's settings compared by name (icanon, VMIN...)
  pause        the program's pause at a terminal, one function a step
  screen       what a person would read of the bytes a terminal gets
  settings     the settings ctest passes, and skips for a missing tool

pytest finds this package through tests/pytest.ini (pythonpath); ctest names
the program under test in SQ_STACK_PROGRAM, SQ_STACK_CHARSET and
SQ_STACK_PLATFORM. Only texts is used outside the tests (bench/bench.py): it
needs nothing but Python."""
