"""What sq_stack.exe takes from other DLLs, read from its import table with
mingw-w64's objdump: only Windows' own KERNEL32.dll and the C runtime
msvcrt.dll, so that the .exe runs on a plain Windows installation. The reads
of standard input, the writes of standard output and the pause's key are
msvcrt's _read, _write and _getch, the console's input is asked about and
emptied through KERNEL32, and no command processor is ever started: system
is not imported. ctest names objdump in SQ_STACK_OBJDUMP and the .exe in
SQ_STACK_EXE."""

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

    def test_the_reads_the_writes_and_the_pause_use_these_functions(self):
        table = dict(self.table)
        for dll, name in [("msvcrt.dll", "_read"), ("msvcrt.dll", "_write"),
                          ("msvcrt.dll", "_getch"), ("KERNEL32.dll", "GetConsoleMode"),
                          ("KERNEL32.dll", "FlushConsoleInputBuffer")]:
            with self.subTest(name):
                self.assertIn(name, table.get(dll, set()))

    def test_no_command_processor_is_started(self):
        functions = set().union(*(names for _, names in self.table))
        for name in ["system", "_popen", "_spawnl", "_execl", "CreateProcessA", "CreateProcessW",
                     "WinExec", "ShellExecuteA"]:
            with self.subTest(name):
                self.assertNotIn(name, functions)


if __name__ == "__main__":
    main()
