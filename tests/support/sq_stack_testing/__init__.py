"""What the sq_stack tests share: the program's texts (texts), how to run the
program under test and compare its output (program), how a test script runs
under ctest (runner), and a real terminal in tmux (terminal). ctest puts
this folder's parent on PYTHONPATH and names the program under test in
SQ_STACK_PROGRAM, SQ_STACK_CHARSET and SQ_STACK_PLATFORM."""
