/* input.cpp -- the number reader, shared by every platform. Standard input
 * is read in blocks into one fixed buffer and scanned a byte at a time, so
 * memory stays the same however long a word or a line is. */

#include "console/input.h"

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
};

static InputBuffer input;

/* Return the next byte without taking it, or -1 at the end of input. Reads a
 * new block when the buffer is used up. */
static inline int PeekByte(void) {
    if (input.pos == input.len) {
        if (input.ended) return -1;
        ConsoleFlush(); /* the next read may wait */
        input.pos = 0;
        input.len = PlatformRead(input.bytes, sizeof input.bytes);
        if (input.len == 0) {
            input.ended = true;
            return -1;
        }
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
    while ((c = PeekByte()) != -1) {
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
    PlatformInit();
}

ConsoleRead ConsoleReadInt(int &value) {
    int c;
    while ((c = PeekByte()) != -1 && IsSpace(c)) input.pos++;
    if (c == -1) return ConsoleEnd;

    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        input.pos++;
        c = PeekByte();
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
        c = PeekByte();
    }
    /* The word must end here, with white space or the end of input; that
     * white space stays unread, so a rejected word's line is dropped up to
     * its own line break and no further. */
    if (!digits || (c != -1 && !IsSpace(c))) return RejectWord();

    value = negative ? (int)(-(int64_t)magnitude) : (int)magnitude;
    return ConsoleNumber;
}
