/* input.h -- reading the answers from standard input.
 *
 * Input is a stream of words separated by white space. A word is a number
 * when it is an optional sign followed by one or more ASCII digits and fits
 * in 32 bits; anything else makes the reader drop the rest of its line.
 * Everything written so far leaves before each read that may wait, so a
 * prompt is always out before the program waits for its answer. */

#ifndef SQ_CONSOLE_INPUT_H
#define SQ_CONSOLE_INPUT_H

/* What one ConsoleReadInt call found. */
enum ConsoleRead {
    ConsoleNumber,    /* a number; it was stored in 'value' */
    ConsoleNotNumber, /* a word that is no 32-bit number; its line was dropped */
    ConsoleEnd        /* standard input has ended, or a read of it failed */
};

/* Prepare standard input for the run: the reader's buffer, and what the
 * platform needs to know of it. Call once, before anything is read. */
void ConsoleInit(void);

/* Read the next word from standard input, skipping white space (space, tab,
 * line feed, carriage return, vertical tab, form feed) before it. Returns
 * ConsoleNumber and sets 'value' when the word is a 32-bit number;
 * ConsoleNotNumber when it is not, after dropping the rest of its line up to
 * and including the line break; ConsoleEnd at the end of input. 'value' is
 * changed only for ConsoleNumber. */
ConsoleRead ConsoleReadInt(int &value);

/* The exit status the run ends with, once the pause is over: 0 when standard
 * input was read without a failure; 1 when a read failed (standard input
 * then ended there, as at its end), which is first reported on the error
 * stream as "sq_stack: read error: " and the system's text. */
int ConsoleExitStatus(void);

#endif
