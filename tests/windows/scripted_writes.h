// scripted_writes.h -- put before everything in the write loop test's build
// of platform_windows.cpp: each _write there is the test's ScriptedWrite,
// which takes as many bytes as the test's script says; each WriteConsoleW is
// ScriptedWriteConsole, which takes as many UTF-16 units or fails with the
// error the script names; and GetConsoleMode is ScriptedConsoleMode, whose
// answer makes standard output a console or not, as the test chooses.

#ifndef SQ_TESTS_SCRIPTED_WRITES_H
#define SQ_TESTS_SCRIPTED_WRITES_H

#include <io.h>
#include <windows.h>

int ScriptedWrite(int fd, const void *buf, unsigned size);
BOOL WINAPI ScriptedWriteConsole(HANDLE console, const VOID *buf, DWORD size, LPDWORD written,
                                 LPVOID reserved);
BOOL WINAPI ScriptedConsoleMode(HANDLE handle, LPDWORD mode);

#define _write ScriptedWrite
#define WriteConsoleW ScriptedWriteConsole
#define GetConsoleMode ScriptedConsoleMode

#endif
