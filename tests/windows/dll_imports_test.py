"""What sq_stack.exe takes from other DLLs, read from its import table with
mingw-w64's objdump: only Windows' own KERNEL32.dll and the C runtime
msvcrt.dll, so that the .exe runs on a plain Windows installation. The reads
of standard input, the writes of standard output to a file or a pipe and the
pause's key are msvcrt's _read, _write and _getch; the writes to a console
are KERNEL32's, converted there from code page 936, and the console's input
is asked about and emptied through KERNEL32. The console's code page is
neither set nor asked, and no command processor is ever started: system is
not imported. ctest names objdump in SQ_STACK_OBJDUMP and the .exe in
SQ_STACK_EXE."""

import functools
import re

import pytest

from sq_stack_testing.program import run
from sq_stack_testing.settings import setting

# A function line under a "DLL Name:" line: address, hint, name.
FUNCTION_LINE = re.compile(r"^\s+[0-9a-fA-F]+\s+\d+\s+(\S+)\s*$")


@functools.cache
def imports():
    """The imported DLLs in the order listed, each with its function names."""
    dumped = run([setting("SQ_STACK_OBJDUMP"), "-p", setting("SQ_STACK_EXE")])
    assert dumped.returncode == 0, f"objdump: {dumped.stderr.decode(errors='replace')}"
    dump = dumped.stdout.decode()
    table = []
    for line in dump.splitlines():
        if line.strip().startswith("DLL Name:"):
            table.append((line.split(":", 1)[1].strip(), set()))
        elif table and (match := FUNCTION_LINE.match(line)):
            table[-1][1].add(match.group(1))
    return table


def test_only_kernel32_and_msvcrt():
    assert sorted(name for name, _ in imports()) == ["KERNEL32.dll", "msvcrt.dll"]


# Each case: the DLL, and a function the program takes from it.
FUNCTIONS = [pytest.param(dll, name, id=f"{dll} {name}") for dll, name in [
    ("msvcrt.dll", "_read"), ("msvcrt.dll", "_write"), ("msvcrt.dll", "_getch"),
    ("KERNEL32.dll", "GetConsoleMode"), ("KERNEL32.dll", "FlushConsoleInputBuffer"),
    ("KERNEL32.dll", "MultiByteToWideChar"), ("KERNEL32.dll", "WriteConsoleW")]]


@pytest.mark.parametrize("dll, name", FUNCTIONS)
def test_the_reads_the_writes_and_the_pause_use_these_functions(dll, name):
    assert name in dict(imports()).get(dll, set())


# Functions that start another program: none is imported, so the pause can
# never run what the environment names.
STARTERS = ["system", "_popen", "_wpopen", "_spawnl", "_spawnv", "_execl", "_execv",
            "CreateProcessA", "CreateProcessW", "WinExec", "ShellExecuteA", "ShellExecuteW"]


@pytest.mark.parametrize("name", STARTERS)
def test_no_command_processor_is_started(name):
    assert name not in set().union(*(names for _, names in imports()))


# Functions that set or ask a console's code page: none is imported, so the
# texts read right at a console of any code page, and the program leaves the
# console's as it found it.
CODE_PAGE_FUNCTIONS = ["SetConsoleOutputCP", "SetConsoleCP", "GetConsoleOutputCP",
                       "GetConsoleCP"]


@pytest.mark.parametrize("name", CODE_PAGE_FUNCTIONS)
def test_the_console_code_page_is_neither_set_nor_asked(name):
    assert name not in set().union(*(names for _, names in imports()))
