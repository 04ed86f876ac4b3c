/* output.h -- the one route by which the program's bytes leave.
 *
 * Every text the program writes (the menu, the prompts, the reports and
 * their numbers, the listing, the pause) goes through these functions into
 * one fixed buffer, and from there to standard output in one platform write.
 *
 * The rule that makes this safe for a person and cheap for a script: the
 * buffer is handed on when it is full, and right before the program waits
 * for input. So a prompt is always out before the program blocks on its
 * answer, while a script whose answers are already waiting costs no write
 * per prompt. The reader and the pause call ConsoleFlush before they wait;
 * nothing else needs to. */

#ifndef SQ_CONSOLE_OUTPUT_H
#define SQ_CONSOLE_OUTPUT_H

#include <stddef.h>
#include <string.h>

/* Add the 'size' bytes at 'text' to the output, unchanged. */
void ConsoleWrite(const char *text, size_t size);

/* Add the zero-terminated 'text' to the output. */
inline void ConsoleWriteText(const char *text) {
    ConsoleWrite(text, strlen(text));
}

/* Add 'value' in decimal, as printf's "%d" writes it. */
void ConsoleWriteInt(int value);

/* Hand everything added so far to standard output. */
void ConsoleFlush(void);

#endif
