/* console_windows.cpp -- the console layer's platform part on Windows, on the
 * C runtime in msvcrt.dll: block reads of standard input with _read, and the
 * command processor's own "pause" at the end of the run. */

#include <io.h>
#include <stdio.h>
#include <stdlib.h>

#include "console/console.h"
#include "console/console_platform.h"

/* Standard output's buffer: large, so that a scripted session costs few
 * writes; it is flushed whenever the program is about to wait for input. */
static char output_buffer[1 << 16];

void PlatformInit(void) {
    setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
}

size_t PlatformRead(char *buf, size_t size) {
    fflush(stdout);
    int n = _read(0, buf, (unsigned)size);
    return n > 0 ? (size_t)n : 0;
}

void ConsolePause(void) {
    fflush(stdout);
    system("pause");
}
