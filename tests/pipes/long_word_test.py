"""A 64 MiB word without white space: the program reads it as a stream, so it
finishes within the time limit with its peak memory under 8 MiB, as the
kernel counts it (/usr/bin/time -f %M), and writes what the model says.

Under the sanitizers the memory figure is the sanitizers', not the program's:
there ctest sets SQ_STACK_NO_MEMORY_LIMIT=1, and only the output and the time
are checked."""

import pytest

from sq_stack_testing.model import expected_output
from sq_stack_testing.program import check_output, run, under_test
from sq_stack_testing.settings import setting, skip_unless

WORD_SIZE = 64 * 1024 * 1024
PEAK_LIMIT_KIB = 8 * 1024

# Each case: the input before the word, the word, the input after it.
CASES = [
    pytest.param(b"1 5\n1 ", b"x" * WORD_SIZE, b"\n4\n0\n", id="letters at the value prompt"),
    pytest.param(b"1 5\n1 ", b"9" * WORD_SIZE, b"\n4\n0\n", id="digits at the value prompt"),
    pytest.param(b"1 5\n1 ", b"0" * WORD_SIZE + b"7", b" 4 0", id="zeros before a value"),
    pytest.param(b"1 5\n", b"1" * WORD_SIZE, b"\n4\n0\n", id="digits at the menu"),
]


@pytest.mark.parametrize("before, word, after", CASES)
def test_a_64_mib_word_is_read_in_bounded_memory(before, word, after, tmp_path):
    skip_unless("time")
    program = under_test()
    memory_limit = setting("SQ_STACK_NO_MEMORY_LIMIT", "", choices=("", "0", "1")) != "1"
    data = before + word + after
    stdin_path = tmp_path / "input"
    stdin_path.write_bytes(data)
    peak_path = tmp_path / "peak"
    with open(stdin_path, "rb") as stdin:
        result = run(["time", "-f", "%M", "-o", str(peak_path)] + program.command, stdin=stdin)
    assert result.returncode == 0, "exit status"
    check_output(program, expected_output(data), result.stdout)
    peak_kib = int(peak_path.read_text().split()[-1])
    if memory_limit:
        assert peak_kib < PEAK_LIMIT_KIB, f"peak memory {peak_kib} KiB"
