/* console_output.h -- the program's texts on their way to standard output.
 *
 * The menu writes its texts through ConsoleWrite, which collects them in one
 * fixed buffer: handing each short text to the C library costs more than
 * copying it. The buffer goes on to standard output when it is full and
 * right before the number reader waits for input, so a prompt is always out
 * before the program blocks, while a script whose answers are already
 * waiting costs no write per prompt. Code that writes to standard output in
 * any other way calls ConsoleFlushOutput first, so that the order holds. */

#ifndef SQ_CONSOLE_OUTPUT_H
#define SQ_CONSOLE_OUTPUT_H

#include <stddef.h>
#include <stdio.h>
#include <string.h>

/* The texts written and not yet handed on. ConsoleWrite is inline, so that
 * a text of known length is copied without a call; only console.cpp and
 * ConsoleWrite touch the buffer. */
struct OutputBuffer {
    char bytes[1 << 16];
    size_t len; /* bytes held */
};

extern OutputBuffer console_output;

/* Hand everything collected so far to standard output (the C library's
 * stream; the platform flushes that before each wait for input). */
void ConsoleFlushOutput(void);

/* Add 'size' bytes at 'text' to the output, unchanged. */
inline void ConsoleWrite(const char *text, size_t size) {
    if (size > sizeof console_output.bytes - console_output.len) {
        ConsoleFlushOutput();
        if (size > sizeof console_output.bytes) {
            fwrite(text, 1, size, stdout);
            return;
        }
    }
    memcpy(console_output.bytes + console_output.len, text, size);
    console_output.len += size;
}

#endif
