"""What sq_stack.exe takes from other DLLs, read from its import table with
mingw-w64's objdump: only Windows' own KERNEL32.dll and the C runtime
msvcrt.dll, so that the .exe runs on a plain Windows installation; the
pause, the reads of standard input and the writes of standard output are
msvcrt's system, _read and _write. ctest names objdump in SQ_STACK_OBJDUMP
and the .exe in SQ_STACK_EXE."""

import re
import subprocess
import unittest

from sq_stack_testing.runner import main, setting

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
        self.table = imports(setting("SQ_STACK_OBJDUMP"), setting("SQ_STACK_EXE"))

    def test_only_kernel32_and_msvcrt(self):
        self.assertEqual(["KERNEL32.dll", "msvcrt.dll"], sorted(name for name, _ in self.table))

    def test_the_pause_the_reads_and_the_writes_go_through_msvcrt(self):
        functions = dict(self.table).get("msvcrt.dll", set())
        for name in ["system", "_read", "_write"]:
            with self.subTest(name):
                self.assertIn(name, functions)


if __name__ == "__main__":
    main()
