"""What sq_stack.exe takes from other DLLs, read from its import table with
mingw-w64's objdump: only Windows' own KERNEL32.dll and the C runtime
msvcrt.dll, so that the .exe runs on a plain Windows installation; the
pause, the reads of standard input and the writes of standard output are
msvcrt's system, _read and _write. ctest names objdump in SQ_STACK_OBJDUMP
and the .exe in SQ_STACK_EXE."""

import functools
import re
import subprocess

import pytest

from sq_stack_testing.settings import setting

# A function line under a "DLL Name:" line: address, hint, name.
FUNCTION_LINE = re.compile(r"^\s+[0-9a-fA-F]+\s+\d+\s+(\S+)\s*$")


@functools.cache
def imports():
    """The imported DLLs in the order listed, each with its function names."""
    dump = subprocess.run([setting("SQ_STACK_OBJDUMP"), "-p", setting("SQ_STACK_EXE")],
                          capture_output=True, text=True, check=True, timeout=60).stdout
    table = []
    for line in dump.splitlines():
        if line.strip().startswith("DLL Name:"):
            table.append((line.split(":", 1)[1].strip(), set()))
        elif table and (match := FUNCTION_LINE.match(line)):
            table[-1][1].add(match.group(1))
    return table


def test_only_kernel32_and_msvcrt():
    assert sorted(name for name, _ in imports()) == ["KERNEL32.dll", "msvcrt.dll"]


@pytest.mark.parametrize("name", ["system", "_read", "_write"])
def test_the_pause_the_reads_and_the_writes_go_through_msvcrt(name):
    assert name in dict(imports()).get("msvcrt.dll", set())
