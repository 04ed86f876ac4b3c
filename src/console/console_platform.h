/* console_platform.h -- what each platform gives the shared console reader.
 *
 * console.cpp turns bytes into numbers; each platform file provides the bytes
 * through these two functions, and defines ConsolePause. Not part of the
 * console's public interface. */

#ifndef SQ_CONSOLE_PLATFORM_H
#define SQ_CONSOLE_PLATFORM_H

#include <stddef.h>

/* Flush standard output, then wait for and read up to 'size' bytes of
 * standard input into 'buf'. Returns the number of bytes read, or 0 at the
 * end of input (a read error counts as the end). */
size_t PlatformRead(char *buf, size_t size);

/* Set up standard input and output for the run, before anything is written. */
void PlatformInit(void);

#endif
