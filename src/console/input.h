/* input.h -- reading the answers from standard input, and the pause that
 * ends the run.
 *
 * Input is a stream of words separated by white space. A word is a number
 * when it is an optional sign followed by one or more ASCII digits and fits
 * in 32 bits; anything else makes the reader drop the rest of its line. */

#ifndef SQ_CONSOLE_INPUT_H
#define SQ_CONSOLE_INPUT_H

/* What one ConsoleReadInt call found. */
enum ConsoleRead {
    ConsoleNumber,    /* a number; it was stored in 'value' */
    ConsoleNotNumber, /* a word that is no 32-bit number; its line was dropped */
    ConsoleEnd        /* standard input has ended */
};

/* Prepare standard input and output for the run. Call once, before anything
 * is read or written. */
void ConsoleInit(void);

/* Read the next word from standard input, skipping white space (space, tab,
 * line feed, carriage return, vertical tab, form feed) before it. Returns
 * ConsoleNumber and sets 'value' when the word is a 32-bit number;
 * ConsoleNotNumber when it is not, after dropping the rest of its line up to
 * and including the line break; ConsoleEnd at the end of input. 'value' is
 * changed only for ConsoleNumber. */
ConsoleRead ConsoleReadInt(int &value);

/* End the run the platform's way: ask for a key press and wait for it when a
 * person is at the console. */
void ConsolePause(void);

#endif
