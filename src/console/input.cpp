/* input.cpp -- the number reader, shared by every platform. Standard input
 * is read in blocks into one fixed buffer and scanned a byte at a time, so
 * memory stays the same however long a word or a line is. */

#include "console/input.h"

#include <errno.h>
#include <stdint.h>

#include "console/output.h"
#include "console/platform.h"

/* ============================ Input buffer ============================== */

/* The bytes read from standard input and not yet scanned. */
struct InputBuffer {
    char bytes[1 << 16];
    size_t pos; /* next byte to scan */
    size_t len; /* bytes held */
    bool ended; /* standard input has ended; no further reads */
    int error;  /* errno of the read that failed, or 0 */
};

static InputBuffer input;

/* Return the next byte without taking it, or -1 at the end of input. When
 * the buffer is used up, this is where the program waits: everything written
 * so far is handed on, then the next block is read. A failed read ends the
 * input as its end does, and is remembered for the exit status. */
static inline int PeekOrReadByte(void) {
    if (input.pos == input.len) {
        if (input.ended) return -1;
        ConsoleFlush();
        input.pos = 0;
        input.len = 0;
        long n = PlatformRead(input.bytes, sizeof input.bytes);
        if (n <= 0) {
            if (n < 0) input.error = errno;
            input.ended = true;
            return -1;
        }
        input.len = (size_t)n;
    }
    return (unsigned char)input.bytes[input.pos];
}

/* ============================ Scanning ================================== */

/* True for the six white-space bytes that separate words. */
static inline bool IsSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

/* Drop everything up to and including the next line feed, or to the end of
 * input when no line feed follows. */
static void DiscardLine(void) {
    int c;
    while ((c = PeekOrReadByte()) != -1) {
        input.pos++;
        if (c == '\n') return;
    }
}

/* Drop the rest of the line of a word that is not a number; returns the
 * result for that case. */
static ConsoleRead RejectWord(void) {
    DiscardLine();
    return ConsoleNotNumber;
}

void ConsoleInit(void) {
    input.pos = 0;
    input.len = 0;
    input.ended = false;
    input.error = 0;
    PlatformInit();
}

ConsoleRead ConsoleReadInt(int &value) {
    int c;
    while ((c = PeekOrReadByte()) != -1 && IsSpace(c)) input.pos++;
    if (c == -1) return ConsoleEnd;

    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        input.pos++;
        c = PeekOrReadByte();
    }

    /* Largest magnitude the sign allows: 2^31 for a negative number. The
     * magnitude is kept in 64 bits, so one more digit cannot overflow it. */
    const uint64_t limit = negative ? UINT64_C(2147483648) : UINT64_C(2147483647);
    uint64_t magnitude = 0;
    bool digits = false;
    while (c >= '0' && c <= '9') {
        magnitude = magnitude * 10 + (uint64_t)(c - '0');
        if (magnitude > limit) return RejectWord();
        digits = true;
        input.pos++;
        c = PeekOrReadByte();
    }
    /* The word must end here, with white space or the end of input; that
     * white space stays unread, so a rejected word's line is dropped up to
     * its own line break and no further. */
    if (!digits || (c != -1 && !IsSpace(c))) return RejectWord();

    value = negative ? (int)(-(int64_t)magnitude) : (int)magnitude;
    return ConsoleNumber;
}

int ConsoleExitStatus(void) {
    if (input.error == 0) return 0;
    ConsoleReportError("read error", input.error);
    return 1;
}
