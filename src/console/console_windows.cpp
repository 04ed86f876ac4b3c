/* console_windows.cpp -- the console layer's platform part on Windows, on the
 * C runtime in msvcrt.dll: block reads of standard input with _read, and the
 * command processor's own "pause" at the end of the run.
 *
 * Standard input is read in binary mode, so the reader sees the same bytes as
 * on POSIX systems (a carriage return is white space to it, and a Ctrl-Z in a
 * pipe is an ordinary byte). At a console, Ctrl-Z at the start of a line
 * still ends the input: the console then delivers no bytes. Standard output
 * stays in the runtime's text mode and so ends its lines with CR LF. */

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>

#include "console/console.h"
#include "console/console_platform.h"

/* Standard output's buffer: large, so that a scripted session costs few
 * writes; it is flushed whenever the program is about to wait for input. */
static char output_buffer[1 << 16];

/* Binary standard input, and the large buffer for standard output. */
void PlatformInit(void) {
    _setmode(_fileno(stdin), _O_BINARY);
    setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
}

/* Flush, then wait for the next block of standard input; an error (a closed
 * pipe, say) counts as its end. */
size_t PlatformRead(char *buf, size_t size) {
    fflush(stdout);
    int n = _read(_fileno(stdin), buf, (unsigned)size);
    return n > 0 ? (size_t)n : 0;
}

/* Let the command processor ask for a key and wait for it, after everything
 * written so far has left, so that its text follows the program's own. */
void ConsolePause(void) {
    fflush(stdout);
    system("pause");
}
