/* output.cpp -- the output buffer: texts collect here and leave through the
 * platform's write, when the buffer is full or when ConsoleFlush is called;
 * and the one line on the error stream that reports a failure. */

#include "console/output.h"

#include <errno.h>
#include <stdlib.h>

#include <charconv>

#include "console/platform.h"

/* ============================ Standard output =========================== */

/* The bytes added and not yet handed on. */
static struct {
    char bytes[ConsoleBufferSize];
    size_t len;
} output;

/* Hand 'size' bytes at 'bytes' to the platform; a failed write ends the run. */
static void WriteOut(const char *bytes, size_t size) {
    if (PlatformWrite(bytes, size)) return;
    ConsoleReportError("write error", errno);
    exit(1);
}

void ConsoleWrite(const char *text, size_t size) {
    if (size > sizeof output.bytes - output.len) {
        ConsoleFlush();
        /* A text larger than the whole buffer goes out directly. */
        if (size > sizeof output.bytes) {
            WriteOut(text, size);
            return;
        }
    }
    memcpy(output.bytes + output.len, text, size);
    output.len += size;
}

void ConsoleWriteInt(int value) {
    const size_t most = 11; /* a sign and ten digits */
    if (sizeof output.bytes - output.len < most) ConsoleFlush();
    char *start = output.bytes + output.len;
    output.len += (size_t)(std::to_chars(start, start + most, value).ptr - start);
}

void ConsoleFlush(void) {
    if (output.len == 0) return;
    /* Emptied first: whatever happens to the write, nothing is sent twice. */
    size_t len = output.len;
    output.len = 0;
    WriteOut(output.bytes, len);
}

/* ============================ The error stream ========================== */

void ConsoleReportError(const char *what, int error) {
    /* Built whole and written in one piece, so that it stays one line. No
     * system's text comes near the line's size; each part is bounded by the
     * room left all the same. */
    char line[256];
    size_t len = 0;
    const char *parts[] = {"sq_stack: ", what, ": ", strerror(error)};
    for (const char *part : parts) {
        size_t size = strnlen(part, sizeof line - 1 - len);
        memcpy(line + len, part, size);
        len += size;
    }
    line[len++] = '\n';
    PlatformWriteError(line, len);
}
