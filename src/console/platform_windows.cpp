/* platform_windows.cpp -- the console's platform part on Windows, on the C
 * runtime in msvcrt.dll: block reads of standard input with _read, writes of
 * standard output with _write, and the command processor's own "pause" at
 * the end of the run.
 *
 * Standard input is read in binary mode, so the reader sees the same bytes as
 * on POSIX systems (a carriage return is white space to it, and a Ctrl-Z in a
 * pipe is an ordinary byte); at a console, Ctrl-Z at the start of a line
 * still ends the input, since the console then delivers no bytes. Standard
 * output stays in the runtime's text mode, so _write ends lines with CR LF. */

#include <fcntl.h>
#include <io.h>
#include <stdlib.h>

#include "console/input.h"
#include "console/output.h"
#include "console/platform.h"

/* Binary standard input; standard output as the runtime opened it. */
void PlatformInit(void) {
    _setmode(0, _O_BINARY);
}

size_t PlatformRead(char *buf, size_t size) {
    int n = _read(0, buf, (unsigned)size);
    return n > 0 ? (size_t)n : 0;
}

void PlatformWrite(const char *buf, size_t size) {
    while (size > 0) {
        int n = _write(1, buf, (unsigned)size);
        if (n <= 0) return;
        buf += n;
        size -= (size_t)n;
    }
}

/* Let the command processor ask for a key and wait for it, once everything
 * written so far has left, so that its text follows the program's own. */
void ConsolePause(void) {
    ConsoleFlush();
    system("pause");
}
