"""The support package's own rules: how an output is compared with the
expected text on each platform, and which exit status a test script ends
with, which ctest reads as passed, failed or skipped."""

import os
import subprocess
import sys
import tempfile
import unittest

from sq_stack_testing.program import Program, check_output
from sq_stack_testing.runner import SKIPPED, main
from sq_stack_testing.texts import MENU, PAUSE

LINUX = Program(["sq_stack"], "GBK", "linux")
WINDOWS = Program(["sq_stack.exe"], "GBK", "windows")
RUN = MENU + "\n" + PAUSE + "\n"
MENU_CRLF = MENU.replace("\n", "\r\n").encode("gbk")
CMD_PAUSE = "Press any key to continue . . .\r\n".encode("gbk")

# Each case: a name, the program, its output, and whether it is what the
# program should write for RUN.
OUTPUTS = [
    ("the same bytes", LINUX, RUN.encode("gbk"), True),
    ("a byte more", LINUX, RUN.encode("gbk") + b"\n", False),
    ("a byte less", LINUX, RUN.encode("gbk")[:-1], False),
    ("another character set", LINUX, RUN.encode("utf-8"), False),
    ("Windows: ours, then the command processor's pause", WINDOWS,
     MENU_CRLF + b"\r\n" + CMD_PAUSE, True),
    ("Windows: nothing after ours", WINDOWS, MENU_CRLF + b"\r\n", False),
    ("Windows: LF line breaks", WINDOWS, MENU.encode("gbk") + b"\n" + CMD_PAUSE, False),
]


class Compare(unittest.TestCase):

    def test_outputs(self):
        for name, program, output, right in OUTPUTS:
            with self.subTest(name):
                if right:
                    check_output(self, program, RUN, output)
                else:
                    with self.assertRaises(AssertionError):
                        check_output(self, program, RUN, output)

    def test_a_difference_names_its_byte(self):
        with self.assertRaisesRegex(AssertionError, "differs at byte 2 "):
            check_output(self, LINUX, "abcd", b"abXd")


# Each case: a name, the bodies of a script's tests, the environment it runs
# in, and the exit status it must end with.
SCRIPTS = [
    ("all pass", ["pass", "pass"], {}, 0),
    ("a tool is missing", ["pass", "skip_unless('sq-stack-no-such-tool')"], {}, SKIPPED),
    ("a test that does not apply here", ["self.skipTest('another platform')"], {}, 0),
    ("a tool is missing where every test must run", ["skip_unless('sq-stack-no-such-tool')"],
     {"SQ_STACK_REQUIRE_ALL": "1"}, 1),
    ("a failure beside a missing tool", ["self.fail()", "skip_unless('sq-stack-no-such-tool')"],
     {}, 1),
    ("an error", ["raise RuntimeError()"], {}, 1),
]


class ExitStatus(unittest.TestCase):

    def test_scripts(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        for name, bodies, env, status in SCRIPTS:
            with self.subTest(name):
                script = os.path.join(folder.name, "script_test.py")
                with open(script, "w") as f:
                    f.write("import unittest\n"
                            "from sq_stack_testing.runner import main, skip_unless\n"
                            "class Script(unittest.TestCase):\n")
                    for i, body in enumerate(bodies):
                        f.write(f"    def test_{i}(self):\n        {body}\n")
                    f.write("main()\n")
                environment = {k: v for k, v in os.environ.items() if k != "SQ_STACK_REQUIRE_ALL"}
                result = subprocess.run([sys.executable, script], env={**environment, **env},
                                        capture_output=True, timeout=60, check=False)
                self.assertEqual(status, result.returncode, result.stderr.decode())


if __name__ == "__main__":
    main()
