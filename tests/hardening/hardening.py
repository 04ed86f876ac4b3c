"""What the hardening tests share: running the program on an input and
comparing its output with the model's, and a main that takes a test's own
options besides the end-to-end tests' --program, --charset and --platform."""

import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import sqstack  # noqa: E402
from model import expected_output  # noqa: E402

OPTIONS = argparse.Namespace()


def check_with_model(test, data, timeout=20):
    """Run the program on 'data' and check exit status 0, an unused error
    stream and output byte for byte as the model says."""
    return sqstack.check_run(test, sqstack.PROGRAM, data, expected_output(data), timeout=timeout)


def main(add_options=lambda parser: None):
    """Read this test's own options into OPTIONS, then run the tests."""
    parser = argparse.ArgumentParser(add_help=False)
    add_options(parser)
    args, rest = parser.parse_known_args()
    OPTIONS.__dict__.update(vars(args))
    sys.argv = [sys.argv[0]] + rest
    sqstack.main()
