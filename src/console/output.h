/* output.h -- the one route by which the program's bytes leave.
 *
 * Every text the program writes (the menu, the prompts, the reports and
 * their numbers, the listing, the pause) goes through these functions into
 * one fixed buffer, and from there to standard output in one platform write,
 * when the buffer is full or at ConsoleFlush (which the reader calls before
 * it waits, input.h).
 *
 * A write that fails ends the run at once: one line on the error stream and
 * exit status 1, as `cat` does, never output lost in silence. That same
 * error stream carries the reader's report of a failed read. */

#ifndef SQ_CONSOLE_OUTPUT_H
#define SQ_CONSOLE_OUTPUT_H

#include <stddef.h>
#include <string.h>

/* The size in bytes of the output buffer, and of the reader's buffer of
 * standard input (input.cpp): the most that one write hands on, and that one
 * read asks for. A text larger than it leaves in a write of its own. */
const size_t ConsoleBufferSize = 1 << 16;

/* Add the 'size' bytes at 'text' to the output, unchanged. */
void ConsoleWrite(const char *text, size_t size);

/* Add the zero-terminated 'text' to the output. */
inline void ConsoleWriteText(const char *text) {
    ConsoleWrite(text, strlen(text));
}

/* Add 'value' in decimal, as printf's "%d" writes it. */
void ConsoleWriteInt(int value);

/* Hand everything added so far to standard output. When the write fails,
 * report it (ConsoleReportError, "write error") and exit with status 1. */
void ConsoleFlush(void);

/* Write "sq_stack: WHAT: TEXT" and a line break to the error stream, where
 * TEXT is the system's description of 'error' (an errno value). */
void ConsoleReportError(const char *what, int error);

#endif
