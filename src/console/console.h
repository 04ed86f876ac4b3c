/* console.h -- reading numbers from standard input and ending the run.
 *
 * The menu reads every choice and every value through ConsoleReadInt and
 * ends the run with ConsolePause. The same functions exist on every
 * platform; only their input source and the pause differ underneath.
 *
 * Input is read as a stream of words separated by white space. A word is a
 * number when it is an optional sign followed by one or more ASCII digits and
 * fits in 32 bits; anything else makes the reader drop the rest of its line.
 * Standard output is flushed only when the reader has to wait for more
 * input, so prompts are always visible before the program blocks, while a
 * script whose answers are already waiting costs no write per prompt. */

#ifndef SQ_CONSOLE_H
#define SQ_CONSOLE_H

/* What one ConsoleReadInt call found. */
enum ConsoleRead {
    ConsoleNumber,    /* a number; it was stored in 'value' */
    ConsoleNotNumber, /* a word that is no 32-bit number; its line was dropped */
    ConsoleEnd        /* standard input has ended */
};

/* Prepare standard input and output for the run. Call once, before anything
 * is written. */
void ConsoleInit(void);

/* Read the next word from standard input. Leading white space (space, tab,
 * line feed, carriage return, vertical tab, form feed) is skipped. Returns
 * ConsoleNumber and sets 'value' when the word is a 32-bit number;
 * ConsoleNotNumber when it is not, after discarding the rest of its line up
 * to and including the line break; ConsoleEnd at the end of input. 'value'
 * is changed only for ConsoleNumber. */
ConsoleRead ConsoleReadInt(int &value);

/* End the run the platform's way: ask for a key press and wait for it when a
 * person is at the console. */
void ConsolePause(void);

#endif
