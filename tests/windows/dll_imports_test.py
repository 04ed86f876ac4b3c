"""What sq_stack.exe takes from other DLLs, read from its import table with
mingw-w64's objdump: only Windows' own KERNEL32.dll and the C runtime
msvcrt.dll, so that the .exe runs on a plain Windows installation; the
pause and the reads of standard input are msvcrt's system and _read."""

import argparse
import re
import subprocess
import sys
import unittest

OBJDUMP = None
EXE = None

# A function line under a "DLL Name:" line: address, hint, name.
FUNCTION_LINE = re.compile(r"^\s+[0-9a-fA-F]+\s+\d+\s+(\S+)\s*$")


def imports(objdump, exe):
    """The imported DLLs in the order listed, each with its function names."""
    dump = subprocess.run([objdump, "-p", exe], capture_output=True, text=True, check=True).stdout
    table = []
    for line in dump.splitlines():
        if line.strip().startswith("DLL Name:"):
            table.append((line.split(":", 1)[1].strip(), set()))
        elif table and (match := FUNCTION_LINE.match(line)):
            table[-1][1].add(match.group(1))
    return table


class Imports(unittest.TestCase):

    def setUp(self):
        self.table = imports(OBJDUMP, EXE)

    def test_only_kernel32_and_msvcrt(self):
        self.assertEqual(["KERNEL32.dll", "msvcrt.dll"], sorted(name for name, _ in self.table))

    def test_the_pause_and_the_reads_go_through_msvcrt(self):
        functions = dict(self.table).get("msvcrt.dll", set())
        for name in ["system", "_read"]:
            with self.subTest(name):
                self.assertIn(name, functions)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--objdump", required=True, help="x86_64-w64-mingw32-objdump")
    parser.add_argument("--exe", required=True, help="the built sq_stack.exe")
    args, rest = parser.parse_known_args()
    OBJDUMP, EXE = args.objdump, args.exe
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
