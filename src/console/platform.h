/* platform.h -- what each platform file (platform_posix.cpp,
 * platform_windows.cpp) gives the shared console code: the one read of
 * standard input and the one write of standard output. Each platform file
 * also defines ConsolePause (input.h). Not part of the console's interface. */

#ifndef SQ_CONSOLE_PLATFORM_H
#define SQ_CONSOLE_PLATFORM_H

#include <stddef.h>

/* Set up standard input and output for the run, before anything is read or
 * written. */
void PlatformInit(void);

/* Wait for and read up to 'size' bytes of standard input into 'buf'.
 * Returns the number of bytes read, or 0 at the end of input (a read error
 * counts as the end). */
size_t PlatformRead(char *buf, size_t size);

/* Write all 'size' bytes at 'buf' to standard output. A write error (output
 * closed, say) drops the bytes: the program keeps no other record of them. */
void PlatformWrite(const char *buf, size_t size);

#endif
