"""Running the program on an input with its output capped, and checking that
output against the model's (model): for the tests of random sessions, every
byte of a session and the fuzzing corpus."""

import resource
import tempfile

from sq_stack_testing.model import expected_output
from sq_stack_testing.program import check_result, under_test


def run_capped(data, output_cap):
    """Run the program on 'data' with its output going to a file of at most
    'output_cap' bytes: a program that loops writing warnings is stopped by
    the kernel (SIGXFSZ) long before it fills the memory or the disk."""
    def limit_output():
        resource.setrlimit(resource.RLIMIT_FSIZE, (output_cap, output_cap))

    with tempfile.TemporaryFile() as out:
        result = under_test().run(data, stdout=out, preexec_fn=limit_output)
        out.seek(0)
        result.stdout = out.read()
    return result


def check_with_model(data):
    """Run the program on 'data' and check exit status 0, an unused error
    stream and output byte for byte as the model says; return the run."""
    program = under_test()
    expected_text = expected_output(data)
    result = run_capped(data, 2 * len(program.encode(expected_text)) + (1 << 20))
    check_result(program, expected_text, result)
    return result
