/* pause.h -- the end of the run: "press any key", and the wait for that key
 * when a person is at the console. */

#ifndef SQ_CONSOLE_PAUSE_H
#define SQ_CONSOLE_PAUSE_H

/* The text that asks for the key, as the command processor's "pause" words
 * it on a Chinese (code page 936) console; stored in the program's character
 * set like every other text. */
const char ConsolePauseText[] = "请按任意键继续. . .";

/* Write the pause text, wait for one key when standard input is a console
 * that a person types at (not a pipe, a file or a device), then end the line.
 * Everything written before it has left once the wait begins. */
void ConsolePause(void);

#endif
