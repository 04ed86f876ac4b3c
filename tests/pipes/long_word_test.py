"""A 64 MiB word without white space: the program reads it as a stream, so it
finishes within the time limit with its peak memory under 8 MiB, as the
kernel counts it (/usr/bin/time -f %M), and writes what the model says.

Under the sanitizers the memory figure is the sanitizers', not the program's:
there ctest sets SQ_STACK_NO_MEMORY_LIMIT=1, and only the output and the time
are checked."""

import os
import subprocess
import tempfile

import pytest

from sq_stack_testing.model import expected_output
from sq_stack_testing.program import check_output, under_test
from sq_stack_testing.settings import setting, skip_unless

WORD_SIZE = 64 * 1024 * 1024
PEAK_LIMIT_KIB = 8 * 1024
TIMEOUT = 60  # seconds; a run takes well under one

# Each case: a name, the input before the word, the word, the input after it.
CASES = [
    ("letters at the value prompt", b"1 5\n1 ", b"x" * WORD_SIZE, b"\n4\n0\n"),
    ("digits at the value prompt", b"1 5\n1 ", b"9" * WORD_SIZE, b"\n4\n0\n"),
    ("zeros before a value", b"1 5\n1 ", b"0" * WORD_SIZE + b"7", b" 4 0"),
    ("digits at the menu", b"1 5\n", b"1" * WORD_SIZE, b"\n4\n0\n"),
]


@pytest.mark.parametrize("before, word, after", [case[1:] for case in CASES],
                         ids=[case[0] for case in CASES])
def test_a_64_mib_word_is_read_in_bounded_memory(before, word, after):
    skip_unless("time")
    program = under_test()
    memory_limit = setting("SQ_STACK_NO_MEMORY_LIMIT", "") != "1"
    with tempfile.TemporaryDirectory() as folder:
        data = before + word + after
        stdin_path = os.path.join(folder, "input")
        with open(stdin_path, "wb") as f:
            f.write(data)
        peak_path = os.path.join(folder, "peak")
        with open(stdin_path, "rb") as stdin:
            result = subprocess.run(["time", "-f", "%M", "-o", peak_path] + program.command,
                                    stdin=stdin, capture_output=True, timeout=TIMEOUT,
                                    check=False)
        assert result.returncode == 0, "exit status"
        check_output(program, expected_output(data), result.stdout)
        with open(peak_path) as f:
            peak_kib = int(f.read().split()[-1])
    if memory_limit:
        assert peak_kib < PEAK_LIMIT_KIB, f"peak memory {peak_kib} KiB"
