/* platform_windows.cpp -- the console's platform part on Windows, on the C
 * runtime in msvcrt.dll and the console functions of KERNEL32.dll: block
 * reads of standard input with _read, writes of standard output with _write,
 * and the wait for one key at the console with _getch.
 *
 * Standard input is read in binary mode, so the reader sees the same bytes as
 * on POSIX systems (a carriage return is white space to it, and a Ctrl-Z in a
 * pipe is an ordinary byte); at a console, Ctrl-Z at the start of a line
 * still ends the input, since the console then delivers no bytes. Standard
 * output stays in the runtime's text mode, so _write ends lines with CR LF.
 *
 * The pause needs no command processor: the program waits for the key
 * itself, so what runs at the end of the run is never chosen by the
 * environment (COMSPEC, PATH, the current folder). */

#include <conio.h>
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "console/platform.h"

/* ============================ Reading and writing ======================= */

/* Binary standard input; standard output as the runtime opened it. */
void PlatformInit(void) {
    _setmode(0, _O_BINARY);
}

/* msvcrt's _read already answers a pipe whose writer has gone with 0, the
 * end of input; -1 is a real failure. */
long PlatformRead(char *buf, size_t size) {
    return _read(0, buf, (unsigned)size);
}

/* Write all 'size' bytes at 'buf' to descriptor 'fd'. Returns false, with
 * errno set, when a write failed. */
static bool WriteAll(int fd, const char *buf, size_t size) {
    while (size > 0) {
        int n = _write(fd, buf, (unsigned)size);
        if (n < 0) return false;
        if (n == 0) {
            /* Nothing taken and no error: the device is full. */
            errno = ENOSPC;
            return false;
        }
        buf += n;
        size -= (size_t)n;
    }
    return true;
}

bool PlatformWrite(const char *buf, size_t size) {
    return WriteAll(1, buf, size);
}

void PlatformWriteError(const char *text, size_t size) {
    WriteAll(2, text, size);
}

/* ============================ The wait for a key ======================== */

/* A console, and not the NUL device, which _isatty also counts as a
 * character device: only a console has a console mode. */
bool PlatformAtConsole(void) {
    DWORD mode;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

/* _getch takes one key without echo and without waiting for Enter; the rest
 * of a paste, or the keys typed meanwhile, are dropped after it. _getch
 * reports no failure. A console program is never stopped and brought back,
 * so the line is never written again. */
void PlatformWaitForKey(const char *, size_t) {
    _getch();
    FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
}
