/* platform.h -- the little the console needs of the system it runs on: one
 * read of standard input, one write of standard output, a line on the error
 * stream, and the wait for a key at the end of the run.
 *
 * Each platform file (platform_posix.cpp, platform_windows.cpp) defines
 * these and includes no other header of the program's but its own layer's
 * (charset_posix.h, behind the POSIX one): the console's shared code
 * (output, input, pause) stands on them, never the other way round. Not
 * part of the console's interface. */

#ifndef SQ_CONSOLE_PLATFORM_H
#define SQ_CONSOLE_PLATFORM_H

#include <stddef.h>

/* Set up standard input and output for the run, before anything is read or
 * written: what each is (a console, a terminal, a pipe, a file) is decided
 * here, once. */
void PlatformInit(void);

/* Wait for and read up to 'size' bytes of standard input into 'buf'. Returns
 * the number of bytes read; 0 at the end of input; -1 when the read failed,
 * with errno saying why. A read that would have had to wait on a descriptor
 * left in non-blocking mode is waited out and tried again: it is no
 * failure. */
long PlatformRead(char *buf, size_t size);

/* Write all 'size' bytes at 'buf' to standard output, waiting out a full
 * non-blocking pipe as PlatformRead does. Returns
 * false when the write failed, with errno saying why; some of the bytes may
 * have left. */
bool PlatformWrite(const char *buf, size_t size);

/* Write the 'size' bytes at 'text' to the error stream, as well as it can:
 * there is nowhere left to report a failure of this write. */
void PlatformWriteError(const char *text, size_t size);

/* True when standard input is a console that a person types at, so that the
 * pause should wait for a key; false for a pipe, a file or a device. */
bool PlatformAtConsole(void);

/* Wait for one key press at the console and discard what else is pending
 * there then (the rest of a paste, as far as it has arrived); leave the
 * console's settings as they were. Where the wait is stopped and brought
 * back (a POSIX job), it writes 'line' ('size' bytes, the text that asks
 * for the key) again once it is back, when standard output is a terminal.
 * Returns once the key has come, or once no key can come (the console has
 * hung up, say). */
void PlatformWaitForKey(const char *line, size_t size);

#endif
