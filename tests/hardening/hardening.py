"""What the hardening tests share: running the program on an input and
comparing its output with the model's, and a main that takes a test's own
options besides the end-to-end tests' --program, --charset and --platform."""

import argparse
import os
import resource
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import sqstack  # noqa: E402
from model import expected_output  # noqa: E402

OPTIONS = argparse.Namespace()


def run_capped(data, output_cap, timeout):
    """Run the program on 'data' with its output going to a file of at most
    'output_cap' bytes: a program that loops writing warnings is stopped by
    the kernel (SIGXFSZ) long before it fills the memory or the disk."""
    def limit_output():
        resource.setrlimit(resource.RLIMIT_FSIZE, (output_cap, output_cap))

    with tempfile.TemporaryFile() as out:
        result = subprocess.run(sqstack.PROGRAM.command, input=data, stdout=out,
                                stderr=subprocess.PIPE, preexec_fn=limit_output,
                                timeout=timeout, check=False)
        out.seek(0)
        result.stdout = out.read()
    return result


def check_with_model(test, data, timeout=20):
    """Run the program on 'data' and check exit status 0, an unused error
    stream and output byte for byte as the model says."""
    expected, prefix_only = sqstack.PROGRAM.expected(expected_output(data))
    result = run_capped(data, 2 * len(expected) + (1 << 20), timeout)
    actual = result.stdout[: len(expected)] if prefix_only else result.stdout
    if actual != expected:
        test.fail(sqstack.describe_difference(expected, actual)
                  + f"\n  exit status: {result.returncode}")
    test.assertEqual(0, result.returncode, "exit status")
    test.assertEqual(b"", result.stderr, "the error stream stays unused")
    return result


def main(add_options=lambda parser: None):
    """Read this test's own options into OPTIONS, then run the tests."""
    parser = argparse.ArgumentParser(add_help=False)
    add_options(parser)
    args, rest = parser.parse_known_args()
    OPTIONS.__dict__.update(vars(args))
    sys.argv = [sys.argv[0]] + rest
    sqstack.main()
